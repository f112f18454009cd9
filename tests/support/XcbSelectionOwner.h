#pragma once

// What another X client needs to own a selection in the tests and benchmarks, written once: an
// atom by name, and the notify that closes the answer to each request.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The atom named `name`; XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t xcbAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Tells the requestor that its request is answered in `property`, or refused with
// XCB_ATOM_NONE. Queued only: the caller flushes.
inline void sendSelectionNotify(xcb_connection_t* connection,
                                const xcb_selection_request_event_t& request,
                                xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}
