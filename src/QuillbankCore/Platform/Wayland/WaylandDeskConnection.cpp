#include "WaylandDeskConnection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <wayland-client.h>

#include <cstring>
#include <ctime>
#include <utility>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Measured on sway: a key sent right after an upload was lost 4 times in 5, after 10 ms never.
constexpr qint64 settleMs = 20;
constexpr uint32_t toplevelActivated = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;

uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A file of the map's bytes for the compositor to read; -1 when none can be made.
int keymapFile(const QByteArray& text) {
    const int fd = memfd_create("quillbank-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.constData() + written, size_t(text.size() - written));
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += n;
    }
    return fd;
}

void ignoreKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void ignoreKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void ignoreKeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void ignoreKeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t) {}
void ignoreKeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
void ignoreSeatName(void*, wl_seat*, const char*) {}
void ignoreToplevelsFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
void ignoreTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void ignoreOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void ignoreParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

} // namespace

std::shared_ptr<WaylandDeskConnection> WaylandDeskConnection::open() {
    // Without it, the library would try "wayland-0" on its own.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::shared_ptr<WaylandDeskConnection> connection(new WaylandDeskConnection(display));
    if (!connection->start())
        return nullptr;
    return connection;
}

WaylandDeskConnection::WaylandDeskConnection(wl_display* display)
    : m_display(display) {}

WaylandDeskConnection::~WaylandDeskConnection() {
    m_notifier.reset();
    for (const auto& [handle, _] : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (m_toplevelManager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_toplevelManager);
    if (m_virtualKeyboard)
        zwp_virtual_keyboard_v1_destroy(m_virtualKeyboard);
    if (m_keyboardManager)
        zwp_virtual_keyboard_manager_v1_destroy(m_keyboardManager);
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool WaylandDeskConnection::start() {
    m_registry = wl_display_get_registry(m_display);
    static const wl_registry_listener registryListener{&onGlobal, &onGlobalRemove};
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip(m_display) < 0)
        return false;
    if (m_seat) {
        static const wl_seat_listener seatListener{&onSeatCapabilities, &ignoreSeatName};
        wl_seat_add_listener(m_seat, &seatListener, this);
    }
    // The seat's keyboard, the toplevels open now, then the keyboard's map come before these
    // round trips end.
    if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0)
        return false;
    if (m_keyboardManager && m_seat) {
        m_virtualKeyboard =
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_keyboardManager, m_seat);
        // A seat without a keyboard of its own (a desk with no devices) gives no map: the one the
        // environment names stands in.
        uploadKeymap(m_seatKeymap.isEmpty() ? XkbKeymapKeys::textFor()
                                            : std::exchange(m_seatKeymap, QByteArray()));
        if (wl_display_roundtrip(m_display) < 0)
            return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display),
                                                   QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { pump(); });
    return true;
}

void WaylandDeskConnection::pump() {
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
    pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN))
        wl_display_read_events(m_display);
    else
        wl_display_cancel_read(m_display);
    wl_display_dispatch_pending(m_display);
    // The seat's map is our own keyboard's whenever ours typed last, written out anew by the
    // compositor: only another map is uploaded, or each upload would bring the next.
    if (m_virtualKeyboard && !m_seatKeymap.isEmpty()) {
        const QByteArray seatKeymap = std::exchange(m_seatKeymap, QByteArray());
        const std::optional<XkbKeymapKeys> seatKeys = XkbKeymapKeys::fromText(seatKeymap);
        if (seatKeys && (!m_keys || seatKeys->text() != m_keys->text()))
            uploadKeymap(seatKeymap);
    }
}

void WaylandDeskConnection::uploadKeymap(const QByteArray& text) {
    std::optional<XkbKeymapKeys> keys = XkbKeymapKeys::fromText(text);
    if (!keys)
        return;
    const int fd = keymapFile(text);
    if (fd < 0)
        return;
    zwp_virtual_keyboard_v1_keymap(m_virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   uint32_t(text.size()));
    close(fd);
    wl_display_flush(m_display);
    m_keys = std::move(keys);
    m_sinceUpload.start();
}

std::optional<WaylandDeskConnection::Toplevel> WaylandDeskConnection::activatedToplevel() {
    pump();
    for (const auto& [_, state] : m_toplevels) {
        if (state.activated)
            return Toplevel{state.id, state.appId};
    }
    return std::nullopt;
}

std::optional<QString> WaylandDeskConnection::appIdOf(quint64 id) {
    pump();
    for (const auto& [_, state] : m_toplevels) {
        if (state.id == id)
            return state.appId;
    }
    return std::nullopt;
}

void WaylandDeskConnection::activate(quint64 id) {
    if (!m_seat)
        return;
    for (const auto& [handle, state] : m_toplevels) {
        if (state.id == id) {
            zwlr_foreign_toplevel_handle_v1_activate(handle, m_seat);
            wl_display_flush(m_display);
            m_awaitedActivation = id;
            return;
        }
    }
}

bool WaylandDeskConnection::awaitsActivation() {
    pump();
    if (!m_awaitedActivation)
        return false;
    for (const auto& [_, state] : m_toplevels) {
        if (state.id == *m_awaitedActivation && !state.activated)
            return true;
    }
    m_awaitedActivation.reset();
    return false;
}

void WaylandDeskConnection::setActivationHandler(std::function<void()> handler) {
    m_activationHandler = std::move(handler);
}

qint64 WaylandDeskConnection::msUntilSettled() const {
    if (!m_sinceUpload.isValid())
        return 0;
    return qMax<qint64>(0, settleMs - m_sinceUpload.elapsed());
}

void WaylandDeskConnection::sendKey(uint32_t keycode, bool pressed, uint32_t modifiers) {
    if (!m_virtualKeyboard)
        return;
    zwp_virtual_keyboard_v1_key(m_virtualKeyboard, nowMs(), keycode,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                        : WL_KEYBOARD_KEY_STATE_RELEASED);
    // A virtual keyboard's keys change no modifier state on the compositor's side: it takes the
    // masks as told.
    zwp_virtual_keyboard_v1_modifiers(m_virtualKeyboard, modifiers, 0, 0, 0);
}

void WaylandDeskConnection::flush() {
    wl_display_flush(m_display);
}

void WaylandDeskConnection::onGlobal(void* data, wl_registry* registry, uint32_t name,
                                     const char* interface, uint32_t version) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
        self->m_seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        self->m_keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        self->m_toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, qMin(version, 3u)));
        static const zwlr_foreign_toplevel_manager_v1_listener listener{&onToplevel,
                                                                        &ignoreToplevelsFinished};
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_toplevelManager, &listener, self);
    }
}

void WaylandDeskConnection::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void WaylandDeskConnection::onSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    // A keyboard may be asked for only once the seat has had one: a seat with no keyboard device
    // gains one with our virtual keyboard.
    if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) || self->m_keyboard)
        return;
    self->m_keyboard = wl_seat_get_keyboard(seat);
    static const wl_keyboard_listener keyboardListener{
        &onKeymap,          &ignoreKeyboardEnter,     &ignoreKeyboardLeave,
        &ignoreKeyboardKey, &ignoreKeyboardModifiers, &ignoreKeyboardRepeat};
    wl_keyboard_add_listener(self->m_keyboard, &keyboardListener, self);
}

void WaylandDeskConnection::onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd,
                                     uint32_t size) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            self->m_seatKeymap = QByteArray(static_cast<const char*>(map), qsizetype(size));
            munmap(map, size);
        }
    }
    close(fd);
}

void WaylandDeskConnection::onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                       zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    static const zwlr_foreign_toplevel_handle_v1_listener listener{
        &ignoreTitle,     &onToplevelAppId,  &ignoreOutput, &ignoreOutput,
        &onToplevelState, &onToplevelDone,   &onToplevelClosed, &ignoreParent};
    self->m_toplevels[handle].id = self->m_nextToplevelId++;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, self);
}

void WaylandDeskConnection::onToplevelAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                            const char* appId) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    self->m_toplevels[handle].pendingAppId = QString::fromUtf8(appId);
}

void WaylandDeskConnection::onToplevelState(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                            wl_array* state) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    bool activated = false;
    const auto* values = static_cast<const uint32_t*>(state->data);
    for (size_t index = 0; index < state->size / sizeof(uint32_t); ++index)
        activated = activated || values[index] == toplevelActivated;
    self->m_toplevels[handle].pendingActivated = activated;
}

void WaylandDeskConnection::onToplevelDone(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    ToplevelState& toplevel = self->m_toplevels[handle];
    toplevel.appId = toplevel.pendingAppId;
    const bool changed = toplevel.activated != toplevel.pendingActivated;
    toplevel.activated = toplevel.pendingActivated;
    if (changed && self->m_activationHandler)
        self->m_activationHandler();
}

void WaylandDeskConnection::onToplevelClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WaylandDeskConnection*>(data);
    self->m_toplevels.erase(handle);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (self->m_activationHandler)
        self->m_activationHandler();
}
