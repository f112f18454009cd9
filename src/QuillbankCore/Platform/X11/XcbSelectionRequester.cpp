#include "XcbSelectionRequester.h"

#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The most asked for in one GetProperty, in 32-bit units (4 MB).
constexpr uint32_t propertyPieceUnits = 1u << 20;

template <typename Reply> struct ReplyDeleter {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, ReplyDeleter<Reply>>;

uint8_t eventType(const xcb_generic_event_t& event) {
    return event.response_type & 0x7f;
}

} // namespace

void XcbSelectionRequester::EventDeleter::operator()(xcb_generic_event_t* event) const {
    std::free(event);
}

std::unique_ptr<XcbSelectionRequester> XcbSelectionRequester::connect() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<XcbSelectionRequester>(
        new XcbSelectionRequester(connection, screenNumber));
}

XcbSelectionRequester::XcbSelectionRequester(xcb_connection_t* connection, int screenNumber)
    : m_connection(connection)
    , m_wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    m_clipboard = atom("CLIPBOARD");
    m_property = atom("QUILLBANK_CLIPBOARD");
    m_incr = atom("INCR");

    // Never mapped; it only receives the content as properties, and their change notices.
    m_window = xcb_generate_id(m_connection);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &eventMask);

    // Told when the clipboard changes hands, a read in progress gives up at once: what it would
    // bring is no longer on the clipboard.
    const xcb_query_extension_reply_t* xfixes =
        xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        ReplyPtr<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 1, 0), nullptr));
        if (version) {
            xcb_xfixes_select_selection_input(
                m_connection, m_window, m_clipboard,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            m_ownerChangeEvent = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        }
    }
    xcb_flush(m_connection);
}

XcbSelectionRequester::~XcbSelectionRequester() {
    xcb_disconnect(m_connection);
    if (m_wakeUp >= 0)
        ::close(m_wakeUp);
}

void XcbSelectionRequester::setBudget(qint64 maxBytes, Clock::time_point deadline) {
    m_bytesLeft = maxBytes;
    m_budgetDeadline = deadline;
}

bool XcbSelectionRequester::spend(qint64 bytes) {
    if (bytes > m_bytesLeft) {
        m_overBudget = Conversion::Status::tooLarge;
        return false;
    }
    m_bytesLeft -= bytes;
    return true;
}

XcbSelectionRequester::Conversion::Status XcbSelectionRequester::failureStatus() const {
    if (m_overBudget)
        return *m_overBudget;
    if (!m_interrupted && Clock::now() >= m_budgetDeadline)
        return Conversion::Status::tooSlow;
    return Conversion::Status::unanswered;
}

void XcbSelectionRequester::interrupt() {
    m_interrupted = true;
    if (m_wakeUp >= 0)
        ::eventfd_write(m_wakeUp, 1);
}

xcb_atom_t XcbSelectionRequester::atom(const QByteArray& name) {
    if (const auto found = m_atoms.constFind(name); found != m_atoms.constEnd())
        return *found;
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()),
        nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    m_atoms.insert(name, reply->atom);
    m_atomNames.insert(reply->atom, name);
    return reply->atom;
}

QList<QByteArray> XcbSelectionRequester::atomNames(const QList<xcb_atom_t>& atoms) {
    // All unknown names asked for at once: one round trip, not one per atom.
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (const xcb_atom_t atom : atoms)
        cookies << (m_atomNames.contains(atom) ? xcb_get_atom_name_cookie_t{0}
                                               : xcb_get_atom_name(m_connection, atom));
    QList<QByteArray> names;
    for (qsizetype i = 0; i < atoms.size(); ++i) {
        if (cookies[i].sequence) {
            xcb_generic_error_t* error = nullptr;
            ReplyPtr<xcb_get_atom_name_reply_t> reply(
                xcb_get_atom_name_reply(m_connection, cookies[i], &error));
            std::free(error);
            if (reply)
                m_atomNames.insert(atoms[i],
                                   QByteArray(xcb_get_atom_name_name(reply.get()),
                                              xcb_get_atom_name_name_length(reply.get())));
        }
        names << m_atomNames.value(atoms[i]);
    }
    return names;
}

xcb_window_t XcbSelectionRequester::currentOwner() {
    // Whatever has come so far, late answers to a read given up included, is about the past.
    while (Event event{xcb_poll_for_event(m_connection)}) {
    }
    ReplyPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    // Every event queued now came before the answer.
    while (Event event{xcb_poll_for_queued_event(m_connection)}) {
    }
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

XcbSelectionRequester::Event XcbSelectionRequester::nextEvent(Clock::time_point deadline) {
    deadline = std::min(deadline, m_budgetDeadline);
    for (;;) {
        if (m_interrupted)
            return nullptr;
        if (Event event{xcb_poll_for_event(m_connection)})
            return event;
        if (xcb_connection_has_error(m_connection))
            return nullptr;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return nullptr;
        pollfd descriptors[] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                                {m_wakeUp, POLLIN, 0}};
        ::poll(descriptors, 2, int(left));
    }
}

bool XcbSelectionRequester::isOwnerChange(const xcb_generic_event_t& event) const {
    if (!m_ownerChangeEvent || eventType(event) != m_ownerChangeEvent)
        return false;
    return reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event).selection ==
           m_clipboard;
}

void XcbSelectionRequester::deleteProperty() {
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_flush(m_connection);
}

std::optional<XcbSelectionRequester::Property> XcbSelectionRequester::readProperty() {
    Property property;
    uint32_t offset = 0;
    for (;;) {
        xcb_generic_error_t* error = nullptr;
        ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY,
                             offset, propertyPieceUnits),
            &error));
        if (error || !reply) {
            std::free(error);
            return std::nullopt;
        }
        property.type = reply->type;
        property.format = reply->format ? reply->format : 8;
        const int length = xcb_get_property_value_length(reply.get());
        if (!spend(length))
            return std::nullopt;
        property.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                              length);
        if (reply->bytes_after == 0)
            return property;
        offset += uint32_t(length) / 4;
    }
}

XcbSelectionRequester::Conversion
XcbSelectionRequester::convert(xcb_atom_t target, std::chrono::milliseconds timeout) {
    Conversion conversion;
    m_overBudget.reset();
    deleteProperty();
    xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);

    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const Event event = nextEvent(deadline);
        if (!event || isOwnerChange(*event)) {
            conversion.status = event ? Conversion::Status::unanswered : failureStatus();
            return conversion;
        }
        if (eventType(*event) != XCB_SELECTION_NOTIFY)
            continue;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
        if (notify.requestor != m_window || notify.selection != m_clipboard ||
            notify.target != target)
            continue;
        if (notify.property == XCB_ATOM_NONE)
            return conversion;
        break;
    }

    std::optional<Property> property = readProperty();
    if (!property) {
        conversion.status = failureStatus();
        return conversion;
    }
    if (property->type == m_incr) {
        // Its value is the owner's lower bound of the content's size.
        quint32 size = 0;
        if (property->format == 32 && property->bytes.size() >= qsizetype(sizeof(size)))
            std::memcpy(&size, property->bytes.constData(), sizeof(size));
        return receiveIncrementally(timeout, size);
    }
    deleteProperty();
    if (property->type == XCB_ATOM_NONE)
        return conversion; // told of a property that it never set
    conversion.status = Conversion::Status::converted;
    conversion.bytes = std::move(property->bytes);
    conversion.type = property->type;
    conversion.format = property->format;
    return conversion;
}

XcbSelectionRequester::Conversion
XcbSelectionRequester::receiveIncrementally(std::chrono::milliseconds timeout, qint64 sizeHint) {
    Conversion conversion;
    conversion.status = Conversion::Status::unanswered;
    // Room for the whole content at once: grown piece by piece, a large one would be copied
    // whole at each growth, with the old and the new buffer held together. Pages never written
    // cost nothing, so an owner that announces more than it sends wastes no memory; it cannot
    // announce more than the budget allows.
    conversion.bytes.reserve(qsizetype(std::min(sizeHint, m_bytesLeft)));
    // Deleting the INCR property asks for the first piece; deleting each piece, for the next.
    deleteProperty();
    for (;;) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            const Event event = nextEvent(deadline);
            if (!event || isOwnerChange(*event)) {
                conversion.status = event ? Conversion::Status::unanswered : failureStatus();
                conversion.bytes.clear();
                return conversion;
            }
            if (eventType(*event) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
            if (notify.window == m_window && notify.atom == m_property &&
                notify.state == XCB_PROPERTY_NEW_VALUE)
                break;
        }
        std::optional<Property> piece = readProperty();
        if (!piece) {
            conversion.status = failureStatus();
            conversion.bytes.clear();
            return conversion;
        }
        deleteProperty();
        // A piece of no bytes ends the transfer.
        if (piece->bytes.isEmpty()) {
            conversion.status = Conversion::Status::converted;
            return conversion;
        }
        conversion.bytes.append(piece->bytes);
        conversion.type = piece->type;
        conversion.format = piece->format;
    }
}
