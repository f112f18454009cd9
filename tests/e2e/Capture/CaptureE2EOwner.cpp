// A clipboard owner for the end-to-end tests that answers only when it is told to:
//   capture_e2e_owner <text>
// takes the clipboard with <text> as UTF8_STRING and prints "OWNED". On the first request for
// its content it prints "ASKED" and holds every request until a line arrives on stdin; from then
// on it answers them all. Never told, it is an owner that never answers.
//   capture_e2e_owner --endless <text>
// answers at once, but hands its text over in INCR pieces that never end (<text> again with every
// piece), and prints "SENDING" with the first piece. Runs until killed.
#include "XcbSelectionOwner.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const bool endless = argc == 3 && std::strcmp(argv[1], "--endless") == 0;
    if (argc != 2 && !endless) {
        std::fputs("usage: capture_e2e_owner [--endless] <text>\n", stderr);
        return 2;
    }
    const std::string text = argv[argc - 1];
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t clipboard = xcbAtom(connection, "CLIPBOARD");
    const xcb_atom_t targets = xcbAtom(connection, "TARGETS");
    const xcb_atom_t utf8 = xcbAtom(connection, "UTF8_STRING");
    const xcb_atom_t incr = xcbAtom(connection, "INCR");
    // The transfer in progress in endless mode: the window and property its pieces go to.
    xcb_window_t pieceWindow = XCB_NONE;
    xcb_atom_t pieceProperty = XCB_ATOM_NONE;
    bool sending = false;

    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    if (!owner || owner->owner != window)
        return 1;
    std::free(owner);
    say("OWNED");

    const auto answer = [&](const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property ? request.property : request.target;
        if (request.target == targets) {
            const xcb_atom_t offered[] = {targets, utf8};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, 2, offered);
        } else if (request.target == utf8 && endless) {
            // Told of each deletion of the property, which asks for the next piece.
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
            const uint32_t size = 1u << 30;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                incr, 32, 1, &size);
            pieceWindow = request.requestor;
            pieceProperty = property;
        } else if (request.target == utf8) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                utf8, 8, uint32_t(text.size()), text.data());
        } else {
            property = XCB_ATOM_NONE;
        }
        sendSelectionNotify(connection, request, property);
        xcb_flush(connection);
    };

    bool told = endless;
    bool asked = false;
    std::vector<xcb_selection_request_event_t> held;
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto& notify = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify.window == pieceWindow && notify.atom == pieceProperty &&
                    notify.state == XCB_PROPERTY_DELETE) {
                    // Slowly enough to leave the machine to the others, never the last piece.
                    usleep(20000);
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, pieceWindow,
                                        pieceProperty, utf8, 8, uint32_t(text.size()), text.data());
                    xcb_flush(connection);
                    if (!sending)
                        say("SENDING");
                    sending = true;
                }
            }
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (told) {
                    answer(request);
                } else {
                    held.push_back(request);
                    if (!asked)
                        say("ASKED");
                    asked = true;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 1;
        if (poll(fds, told ? 1 : 2, -1) < 0)
            continue;
        if (!told && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[64];
            if (read(0, buffer, sizeof buffer) <= 0) {
                // Nobody will tell it any more: it stays silent.
                fds[1].fd = -1;
                continue;
            }
            told = true;
            for (const auto& request : held)
                answer(request);
            held.clear();
        }
    }
}
