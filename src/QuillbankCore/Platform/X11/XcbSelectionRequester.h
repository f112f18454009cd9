#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

// One xcb connection of our own that asks the owner of the CLIPBOARD selection for its content,
// the ICCCM way: ConvertSelection to a property of a window of ours, then the property, or its
// INCR pieces for large data. xcb rather than Xlib because the requests run on a worker thread
// and their errors come back with each reply, not through Xlib's process-wide handler. Used from
// one thread at a time.
class XcbSelectionRequester final {
public:
    struct Conversion {
        enum class Status {
            converted,
            // The owner has no such representation.
            refused,
            // The owner did not answer within the wait, the clipboard changed hands meanwhile,
            // or the connection broke.
            unanswered,
            // The read's budget of bytes or of time ran out (see setBudget()).
            tooLarge,
            tooSlow,
        };
        Status status = Status::refused;
        QByteArray bytes{};
        // The type and format (8, 16 or 32 bits a unit) that the owner gave the bytes.
        xcb_atom_t type = XCB_ATOM_NONE;
        uint8_t format = 8;
    };

    // Connects to $DISPLAY; none when there is no X display.
    static std::unique_ptr<XcbSelectionRequester> connect();
    ~XcbSelectionRequester();
    XcbSelectionRequester(const XcbSelectionRequester&) = delete;
    XcbSelectionRequester& operator=(const XcbSelectionRequester&) = delete;

    // The window that owns the clipboard now; XCB_NONE when nobody does. Notices of owner
    // changes that came before the answer are dropped: conversions after this call give up only
    // on a change that follows it.
    xcb_window_t currentOwner();

    // Asks the owner for `target`; each wait for it lasts at most `timeout` and begins anew
    // whenever a piece of the content arrives.
    Conversion convert(xcb_atom_t target, std::chrono::milliseconds timeout);

    // What the conversions from now on may take together: `maxBytes` of content and the time
    // until `deadline`. A conversion that would pass either ends there, its bytes dropped.
    void setBudget(qint64 maxBytes, std::chrono::steady_clock::time_point deadline);

    // Ends the wait of a conversion in progress at once, and every later wait before it begins:
    // they give unanswered. The one call that may come from any thread.
    void interrupt();

    xcb_atom_t atom(const QByteArray& name);
    // The names of the atoms, in the same order; an empty name for an atom the server does not
    // know.
    QList<QByteArray> atomNames(const QList<xcb_atom_t>& atoms);

private:
    using Clock = std::chrono::steady_clock;
    struct EventDeleter {
        void operator()(xcb_generic_event_t* event) const;
    };
    using Event = std::unique_ptr<xcb_generic_event_t, EventDeleter>;
    struct Property {
        QByteArray bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        uint8_t format = 8;
    };

    explicit XcbSelectionRequester(xcb_connection_t* connection, int screenNumber);
    // The next event, or none once the deadline has passed, the connection broke or a wait was
    // interrupted.
    Event nextEvent(Clock::time_point deadline);
    bool isOwnerChange(const xcb_generic_event_t& event) const;
    // The whole value of our transfer property, read in pieces; none after an X error or once
    // the budget's bytes ran out (m_overBudget says which).
    std::optional<Property> readProperty();
    // Takes `bytes` from the budget; false, with m_overBudget set, when there were not as many.
    bool spend(qint64 bytes);
    // The status of a conversion that ended without an answer: the budget's, when it ran out.
    Conversion::Status failureStatus() const;
    void deleteProperty();
    // `sizeHint`: the size that the owner announced.
    Conversion receiveIncrementally(std::chrono::milliseconds timeout, qint64 sizeHint);

    xcb_connection_t* m_connection;
    // Wakes a wait for the next event when interrupt() is called; -1 when none could be made,
    // and the wait then sees the interruption only at its deadline.
    int m_wakeUp = -1;
    std::atomic<bool> m_interrupted = false;
    qint64 m_bytesLeft = std::numeric_limits<qint64>::max();
    Clock::time_point m_budgetDeadline = Clock::time_point::max();
    // Why the last conversion gave up, when it was the budget.
    std::optional<Conversion::Status> m_overBudget;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    // The XFixes SelectionNotify event code; 0 without XFixes.
    uint8_t m_ownerChangeEvent = 0;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_atomNames;
};
