#include "WaylandClipboardConnection.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

// The two data-control protocols have the same requests and events, in the same order and with
// the same arguments; only the names of their interfaces differ. One set of calls serves both.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
                  ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE &&
              EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE &&
              EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION &&
              EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION ==
                  ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION &&
              EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY &&
              EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER &&
              EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY &&
              EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE &&
              EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

struct WaylandClipboardConnection::Interfaces {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;
};

namespace {

const WaylandClipboardConnection::Interfaces extInterfaces{
    &ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
    &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
const WaylandClipboardConnection::Interfaces wlrInterfaces{
    &zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
    &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};

// The events of each interface, in protocol order; the objects come as plain proxies.
struct DeviceListener {
    void (*dataOffer)(void*, void*, void*);
    void (*selection)(void*, void*, void*);
    void (*finished)(void*, void*);
    void (*primarySelection)(void*, void*, void*);
};
struct OfferListener {
    void (*offer)(void*, void*, const char*);
};
struct SourceListener {
    void (*send)(void*, void*, const char*, int32_t);
    void (*cancelled)(void*, void*);
};
static_assert(sizeof(DeviceListener) == sizeof(zwlr_data_control_device_v1_listener) &&
              sizeof(DeviceListener) == sizeof(ext_data_control_device_v1_listener) &&
              sizeof(OfferListener) == sizeof(zwlr_data_control_offer_v1_listener) &&
              sizeof(SourceListener) == sizeof(zwlr_data_control_source_v1_listener));

// A reader that takes nothing for this long is given up.
constexpr int writeStallTimeoutMs = 60000;

void addListener(wl_proxy* proxy, const void* listener, void* data) {
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<void*>(listener)),
                          data);
}

void destroyProxy(wl_proxy* proxy, uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
}

// Writes `bytes` to one reader of our content, on a thread of its own: a reader may take its
// time, or never read at all.
void serve(std::shared_ptr<const WaylandClipboardConnection::Content> content, qsizetype index,
           int fd) {
    std::thread([content = std::move(content), index, fd] {
        // A reader that goes away would end the process with SIGPIPE; the write fails instead.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        const QByteArray& bytes = content->at(index).bytes;
        qsizetype written = 0;
        while (written < bytes.size()) {
            pollfd ready{fd, POLLOUT, 0};
            const int polled = poll(&ready, 1, writeStallTimeoutMs);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0 || (ready.revents & (POLLERR | POLLHUP)))
                break;
            const ssize_t n = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        close(fd);
    }).detach();
}

} // namespace

std::shared_ptr<WaylandClipboardConnection> WaylandClipboardConnection::open() {
    // Without it, the library would try "wayland-0" on its own.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::shared_ptr<WaylandClipboardConnection> connection(new WaylandClipboardConnection(display));
    if (!connection->start())
        return nullptr;
    return connection;
}

WaylandClipboardConnection::WaylandClipboardConnection(wl_display* display)
    : m_display(display) {}

bool WaylandClipboardConnection::start() {
    m_registry = wl_display_get_registry(m_display);
    static const wl_registry_listener registryListener{&WaylandClipboardConnection::onGlobal,
                                                       &WaylandClipboardConnection::onGlobalRemove};
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip(m_display) < 0)
        return false;
    const std::optional<DataControlGlobals::Binding> binding = m_globals.dataControl();
    const std::optional<uint32_t> seat = m_globals.seatName();
    if (!binding || !seat)
        return false;
    m_binding = *binding;
    m_interfaces =
        m_binding.protocol == DataControlGlobals::Protocol::ext ? &extInterfaces : &wlrInterfaces;
    m_seat = static_cast<wl_proxy*>(wl_registry_bind(m_registry, *seat, &wl_seat_interface, 1));
    m_manager = static_cast<wl_proxy*>(
        wl_registry_bind(m_registry, m_binding.name, m_interfaces->manager, m_binding.version));
    m_device = wl_proxy_marshal_flags(m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                                      m_interfaces->device, wl_proxy_get_version(m_manager), 0,
                                      nullptr, m_seat);
    static const DeviceListener deviceListener{&onDataOffer, &onSelection, &onFinished,
                                               &onPrimarySelection};
    addListener(m_device, &deviceListener, this);
    // The selection present now comes before this round trip ends, before anyone listens.
    if (wl_display_roundtrip(m_display) < 0 || !m_device)
        return false;
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

WaylandClipboardConnection::~WaylandClipboardConnection() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (const auto& [source, _] : m_sources)
        destroyProxy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
    for (const auto& [offer, _] : m_announcedTypes)
        destroyProxy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
    if (m_selectionOffer)
        destroyProxy(m_selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
    if (m_device)
        destroyProxy(m_device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
    if (m_manager)
        destroyProxy(m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
    if (m_seat)
        wl_proxy_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void WaylandClipboardConnection::setSelectionHandler(std::function<void()> handler) {
    const std::lock_guard lock(m_mutex);
    m_selectionHandler = std::move(handler);
}

WaylandClipboardConnection::Selection WaylandClipboardConnection::selection() const {
    const std::lock_guard lock(m_mutex);
    return m_selection;
}

bool WaylandClipboardConnection::hasPrimarySelection() const {
    return m_binding.protocol == DataControlGlobals::Protocol::ext || m_binding.version >= 2;
}

int WaylandClipboardConnection::receive(quint64 generation, const QByteArray& type) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return -1;
    {
        const std::lock_guard lock(m_mutex);
        if (generation != m_selection.generation || !m_selectionOffer) {
            close(pipe[0]);
            close(pipe[1]);
            return -1;
        }
        // The library sends a copy of the descriptor.
        wl_proxy_marshal_flags(m_selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                               wl_proxy_get_version(m_selectionOffer), 0, type.constData(),
                               pipe[1]);
    }
    close(pipe[1]);
    wake();
    return pipe[0];
}

void WaylandClipboardConnection::offer(std::shared_ptr<const Content> content, bool primary) {
    if (primary && !hasPrimarySelection())
        return;
    post([this, content = std::move(content), primary] { setSelectionNow(content, primary); });
}

void WaylandClipboardConnection::setSelectionNow(const std::shared_ptr<const Content>& content,
                                                 bool primary) {
    // The seat is gone: there is no clipboard to set.
    if (!m_device)
        return;
    wl_proxy* source = wl_proxy_marshal_flags(
        m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, m_interfaces->source,
        wl_proxy_get_version(m_manager), 0, nullptr);
    static const SourceListener sourceListener{&onSend, &onCancelled};
    addListener(source, &sourceListener, this);
    QList<QByteArray> types;
    for (const Representation& representation : *content) {
        types.append(representation.type);
        wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr,
                               wl_proxy_get_version(source), 0, representation.type.constData());
    }
    m_sources[source] = Source{content, primary};
    if (!primary) {
        const std::lock_guard lock(m_mutex);
        m_clipboardSource = source;
        std::sort(types.begin(), types.end());
        m_clipboardTypes = types;
    }
    wl_proxy_marshal_flags(m_device,
                           primary ? ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION
                                   : ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION,
                           nullptr, wl_proxy_get_version(m_device), 0, source);
}

void WaylandClipboardConnection::post(std::function<void()> task) {
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    wake();
}

void WaylandClipboardConnection::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
}

void WaylandClipboardConnection::run() {
    const int displayFd = wl_display_get_fd(m_display);
    for (;;) {
        std::vector<std::function<void()>> tasks;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            tasks.swap(m_tasks);
        }
        for (const auto& task : tasks)
            task();

        while (wl_display_prepare_read(m_display) != 0)
            wl_display_dispatch_pending(m_display);
        short displayEvents = POLLIN;
        if (wl_display_flush(m_display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(m_display);
                break;
            }
            // The compositor's end is full: go on once it takes more.
            displayEvents |= POLLOUT;
        }
        pollfd fds[2] = {{displayFd, displayEvents, 0}, {m_wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(m_display);
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(m_display) < 0)
                break;
        } else {
            wl_display_cancel_read(m_display);
        }
        if (wl_display_dispatch_pending(m_display) < 0)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
        }
    }
    // The compositor went away or ended the connection: nothing more can be read or served.
    const std::lock_guard lock(m_mutex);
    m_selection = Selection{m_selection.generation + 1, false, false, {}};
}

void WaylandClipboardConnection::destroyOffer(wl_proxy* offer) {
    m_announcedTypes.erase(offer);
    destroyProxy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
}

void WaylandClipboardConnection::onGlobal(void* data, wl_registry*, uint32_t name,
                                          const char* interface, uint32_t version) {
    static_cast<WaylandClipboardConnection*>(data)->m_globals.announce(interface, name, version);
}

void WaylandClipboardConnection::onGlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<WaylandClipboardConnection*>(data)->m_globals.remove(name);
}

void WaylandClipboardConnection::onDataOffer(void* data, void*, void* offer) {
    auto* self = static_cast<WaylandClipboardConnection*>(data);
    auto* proxy = static_cast<wl_proxy*>(offer);
    static const OfferListener offerListener{&onOfferType};
    addListener(proxy, &offerListener, self);
    self->m_announcedTypes[proxy];
}

void WaylandClipboardConnection::onOfferType(void* data, void* offer, const char* type) {
    auto* self = static_cast<WaylandClipboardConnection*>(data);
    const auto found = self->m_announcedTypes.find(static_cast<wl_proxy*>(offer));
    if (found != self->m_announcedTypes.end())
        found->second.append(QByteArray(type));
}

void WaylandClipboardConnection::onSelection(void* data, void*, void* offer) {
    auto* self = static_cast<WaylandClipboardConnection*>(data);
    auto* proxy = static_cast<wl_proxy*>(offer);
    QList<QByteArray> types;
    if (proxy) {
        types = self->m_announcedTypes[proxy];
        self->m_announcedTypes.erase(proxy);
    }
    // The handler runs under the lock: whoever replaces it waits until it has returned.
    const std::lock_guard lock(self->m_mutex);
    if (self->m_selectionOffer && self->m_selectionOffer != proxy)
        destroyProxy(self->m_selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
    self->m_selectionOffer = proxy;
    QList<QByteArray> sorted = types;
    std::sort(sorted.begin(), sorted.end());
    // Our source is replaced only after its cancel, which comes before the next selection: while
    // it lives, a selection with its very types is the one it made.
    const bool ours = proxy && self->m_clipboardSource && sorted == self->m_clipboardTypes;
    self->m_selection =
        Selection{self->m_selection.generation + 1, proxy != nullptr, ours, std::move(types)};
    if (!ours && self->m_selectionHandler)
        self->m_selectionHandler();
}

void WaylandClipboardConnection::onPrimarySelection(void* data, void*, void* offer) {
    // Only the clipboard is recorded.
    if (offer)
        static_cast<WaylandClipboardConnection*>(data)->destroyOffer(static_cast<wl_proxy*>(offer));
}

void WaylandClipboardConnection::onFinished(void* data, void*) {
    auto* self = static_cast<WaylandClipboardConnection*>(data);
    const std::lock_guard lock(self->m_mutex);
    if (self->m_selectionOffer)
        destroyProxy(self->m_selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
    self->m_selectionOffer = nullptr;
    self->m_selection = Selection{self->m_selection.generation + 1, false, false, {}};
    destroyProxy(self->m_device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
    self->m_device = nullptr;
}

void WaylandClipboardConnection::onSend(void* data, void* source, const char* type, int32_t fd) {
    auto* self = static_cast<WaylandClipboardConnection*>(data);
    const auto found = self->m_sources.find(static_cast<wl_proxy*>(source));
    if (found != self->m_sources.end()) {
        const Content& content = *found->second.content;
        for (qsizetype i = 0; i < content.size(); ++i) {
            if (content[i].type == type) {
                serve(found->second.content, i, fd);
                return;
            }
        }
    }
    close(fd);
}

void WaylandClipboardConnection::onCancelled(void* data, void* source) {
    auto* self = static_cast<WaylandClipboardConnection*>(data);
    auto* proxy = static_cast<wl_proxy*>(source);
    self->m_sources.erase(proxy);
    {
        const std::lock_guard lock(self->m_mutex);
        if (self->m_clipboardSource == proxy)
            self->m_clipboardSource = nullptr;
    }
    destroyProxy(proxy, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
}
