#pragma once

#include "XkbKeymapKeys.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
struct wl_array;
struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

// The desk of a wlroots-like compositor on a Wayland connection of our own, on the main thread:
// which toplevel window is activated and what its app id is (foreign toplevel management), and a
// virtual keyboard that types with the user's own keyboard map (the one the compositor gives our
// own keyboard on this connection).
//
// Nothing here waits on the compositor after open(): events are read as they come, and once more,
// without waiting, before each answer.
class WaylandDeskConnection final {
public:
    struct Toplevel {
        // Ours, unique for the program's life; never 0.
        quint64 id = 0;
        QString appId;
    };

    // The connection of the session the program runs in; none when WAYLAND_DISPLAY names no
    // compositor that answers. Needs the QCoreApplication.
    static std::shared_ptr<WaylandDeskConnection> open();
    ~WaylandDeskConnection();

    bool hasToplevels() const { return m_toplevelManager != nullptr; }
    bool hasVirtualKeyboard() const { return m_virtualKeyboard != nullptr; }

    // The toplevel the compositor shows as activated (it has the keyboard), or none.
    std::optional<Toplevel> activatedToplevel();
    // The app id of a toplevel still open, or none.
    std::optional<QString> appIdOf(quint64 id);
    // Asks the compositor to activate the toplevel; returns at once.
    void activate(quint64 id);
    // Whether a toplevel asked to be activated is still open and not activated yet.
    bool awaitsActivation();
    // What runs each time the activated toplevel changes (or a toplevel closes), on the main
    // thread, while the events are handled: it must not ask this connection anything then.
    void setActivationHandler(std::function<void()> handler);

    // The keyboard map the virtual keyboard types with, or none before it has one.
    const std::optional<XkbKeymapKeys>& keys() const { return m_keys; }
    // Milliseconds until a key is safe to send: a key sent right after a map is uploaded may be
    // lost before the compositor has taken the map in.
    qint64 msUntilSettled() const;
    // Sends one key press or release (`keycode` an evdev code), then the modifier masks that hold
    // after it; returns at once.
    void sendKey(uint32_t keycode, bool pressed, uint32_t modifiers);
    void flush();

private:
    struct ToplevelState {
        quint64 id = 0;
        QString appId;
        bool activated = false;
        // What the compositor is telling, in force once it says "done".
        QString pendingAppId;
        bool pendingActivated = false;
    };

    explicit WaylandDeskConnection(wl_display* display);
    bool start();
    // Reads and handles whatever events have come, without waiting for more.
    void pump();
    void uploadKeymap(const QByteArray& text);

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void onKeymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd,
                         uint32_t size);
    static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager,
                           zwlr_foreign_toplevel_handle_v1* handle);
    static void onToplevelAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                const char* appId);
    static void onToplevelState(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                wl_array* state);
    static void onToplevelDone(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void onToplevelClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle);

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* m_virtualKeyboard = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_toplevelManager = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;

    // The map the compositor gave our keyboard last, until it is looked at.
    QByteArray m_seatKeymap;
    std::optional<XkbKeymapKeys> m_keys;
    QElapsedTimer m_sinceUpload;

    std::map<zwlr_foreign_toplevel_handle_v1*, ToplevelState> m_toplevels;
    std::optional<quint64> m_awaitedActivation;
    std::function<void()> m_activationHandler;
    quint64 m_nextToplevelId = 1;
};
