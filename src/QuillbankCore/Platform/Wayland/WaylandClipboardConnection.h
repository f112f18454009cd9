#pragma once

#include "DataControlGlobals.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct wl_display;
struct wl_proxy;
struct wl_registry;

// The seat's clipboard through the data-control protocol, on a Wayland connection and a thread of
// its own with its own poll loop, apart from whatever the toolkit's platform does: it sees every
// new selection of any window, whatever has the keyboard, and it can set the selection without
// the keyboard focus.
//
// The thread only dispatches: it never waits on another program. The bytes of an offer are read
// by whoever asked for them, from the pipe that receive() gives (a read on this thread would
// deadlock on a selection that is our own, which this same thread must serve), and the bytes of
// our own content are written to each reader by a thread of their own.
class WaylandClipboardConnection final {
public:
    struct Representation {
        QByteArray type;
        QByteArray bytes;
    };
    // What we offer: each representation's MIME type and bytes, in the order offered.
    using Content = QList<Representation>;

    // The clipboard's selection as last announced.
    struct Selection {
        // Rises with every announcement, so that a read can tell that the content it began with
        // is gone.
        quint64 generation = 0;
        // False while the clipboard is empty (its owner went away, or it was cleared).
        bool present = false;
        // Whether it is a content that we offered ourselves.
        bool ours = false;
        QList<QByteArray> types;
    };

    // The connection of the session the program runs in; none when WAYLAND_DISPLAY names no
    // compositor that answers, or that compositor offers no data-control manager or no seat.
    static std::shared_ptr<WaylandClipboardConnection> open();
    ~WaylandClipboardConnection();

    // What runs, on the connection's thread, each time another program's selection (or an empty
    // clipboard) is announced; never for our own. The selection present at open() is not
    // announced. It must return at once and call nothing of the connection. Any thread; once this
    // returns, the handler replaced runs no more.
    void setSelectionHandler(std::function<void()> handler);

    // Any thread.
    Selection selection() const;

    // Asks the owner of the selection `generation` for its `type`; gives the pipe to read the
    // bytes from until its end, or -1 when that selection is gone. Any thread; the caller closes
    // the pipe.
    int receive(quint64 generation, const QByteArray& type);

    // Makes `content` the clipboard (or the primary selection), served for as long as no other
    // program replaces it. Returns at once; the connection's thread sets it. Any thread.
    void offer(std::shared_ptr<const Content> content, bool primary);
    bool hasPrimarySelection() const;

    DataControlGlobals::Protocol protocol() const { return m_binding.protocol; }

    // The interfaces of the protocol bound.
    struct Interfaces;

private:
    struct Source {
        std::shared_ptr<const Content> content;
        bool primary;
    };

    explicit WaylandClipboardConnection(wl_display* display);
    // Binds the manager and the seat and learns the selection present now; false when the
    // compositor lacks either.
    bool start();
    void run();
    void post(std::function<void()> task);
    void wake();
    void setSelectionNow(const std::shared_ptr<const Content>& content, bool primary);
    void destroyOffer(wl_proxy* offer);

    // The protocol's events, on the connection's thread.
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onDataOffer(void* data, void* device, void* offer);
    static void onSelection(void* data, void* device, void* offer);
    static void onFinished(void* data, void* device);
    static void onPrimarySelection(void* data, void* device, void* offer);
    static void onOfferType(void* data, void* offer, const char* type);
    static void onSend(void* data, void* source, const char* type, int32_t fd);
    static void onCancelled(void* data, void* source);

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    DataControlGlobals m_globals;
    DataControlGlobals::Binding m_binding{};
    const Interfaces* m_interfaces = nullptr;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_proxy* m_device = nullptr;
    int m_wakeFd = -1;

    // The connection's thread only.
    std::map<wl_proxy*, QList<QByteArray>> m_announcedTypes;
    std::map<wl_proxy*, Source> m_sources;

    // Shared with the callers of the public functions.
    mutable std::mutex m_mutex;
    Selection m_selection;
    wl_proxy* m_selectionOffer = nullptr;
    // Our newest clipboard source while the clipboard has not been taken from it.
    wl_proxy* m_clipboardSource = nullptr;
    QList<QByteArray> m_clipboardTypes;
    std::function<void()> m_selectionHandler;
    std::vector<std::function<void()>> m_tasks;
    bool m_stopping = false;

    std::thread m_thread;
};
