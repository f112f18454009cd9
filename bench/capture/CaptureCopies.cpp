// Copies made the way other programs make them, against a Quillbank that runs on the same display
// with its history at <database>, measured from outside. Each copy is a new X client window that
// takes the clipboard and offers "copy N" as UTF8_STRING and "{\rtf1 copy N}" as text/rtf; its
// entry is found in the database by its hash (an RTF entry: the hash of the RTF, the text of the
// plain string), so an entry with pieces of two copies shows as a hash that does not fit its text.
//   capture_copies <database> latency <count>      copy -> row committed, median and max, of
//                                                  plain texts (no RTF) as xclip copies them
//   capture_copies <database> stream <count> <ms>  <count> copies <ms> apart (0: back to back):
//                                                  how many recorded, in order, mixed, the last
#include "Capture/PasteboardClassifier.h"
#include "XcbSelectionOwner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <QFileInfo>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QByteArray rtfOf(const QByteArray& text) {
    return "{\\rtf1\\ansi " + text + "}";
}

// One X connection that owns the clipboard on behalf of one window per copy and answers every
// request for any of them with that copy's content, as each copying program would.
class Copier final {
public:
    Copier() {
        m_connection = xcb_connect(nullptr, nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_utf8 = atom("UTF8_STRING");
        m_rtf = atom("text/rtf");
    }
    ~Copier() { xcb_disconnect(m_connection); }

    // Takes the clipboard for a new window holding `text`, with its RTF form unless `plain`;
    // returns once the server has done so.
    void copy(const QByteArray& text, bool plain = false) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
        m_contents.insert(window, text);
        if (plain)
            m_plain.insert(window);
        xcb_set_selection_owner(m_connection, window, m_clipboard, XCB_CURRENT_TIME);
        std::free(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    }

    // Answers requests until `deadline`.
    void serveUntil(Clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                std::free(event);
            }
            xcb_flush(m_connection);
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left, 1)));
        }
    }

private:
    xcb_atom_t atom(const char* name) { return xcbAtom(m_connection, name); }

    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property ? request.property : request.target;
        const auto content = m_contents.constFind(request.owner);
        if (content == m_contents.constEnd()) {
            property = XCB_ATOM_NONE;
        } else if (request.target == m_targets) {
            const xcb_atom_t offered[] = {m_targets, m_utf8, m_rtf};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, m_plain.contains(request.owner) ? 2 : 3,
                                offered);
        } else if (request.target == m_utf8 || request.target == m_rtf) {
            const QByteArray bytes = request.target == m_rtf ? rtfOf(*content) : *content;
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, uint32_t(bytes.size()), bytes.constData());
        } else {
            property = XCB_ATOM_NONE;
        }
        sendSelectionNotify(m_connection, request, property);
    }

    xcb_connection_t* m_connection;
    const xcb_screen_t* m_screen;
    xcb_atom_t m_clipboard, m_targets, m_utf8, m_rtf;
    QHash<xcb_window_t, QByteArray> m_contents;
    QSet<xcb_window_t> m_plain;
};

class History final {
public:
    explicit History(const char* path) {
        sqlite3_open_v2(path, &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(m_db, 1);
        // Told of each commit (the log is written, or the rollback journal goes), so that the
        // database is read only then: a reader that asks all the time holds up the very commit
        // (or the clearing of the log) it waits for.
        m_commits = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(m_commits, QFileInfo(path).absolutePath().toUtf8().constData(),
                            IN_DELETE | IN_MODIFY);
    }
    ~History() {
        sqlite3_close(m_db);
        ::close(m_commits);
    }

    // Whether a commit may have come since the last call; now and then true anyway. The log is
    // written before its commit is complete: for a while after a write, every call says yes.
    bool mayHaveCommitted() {
        alignas(inotify_event) char buffer[4096];
        while (::read(m_commits, buffer, sizeof buffer) > 0)
            m_lastWrite = Clock::now();
        if (msSince(m_lastWrite) < 200 || msSince(m_lastLook) > 100) {
            m_lastLook = Clock::now();
            return true;
        }
        return false;
    }

    bool hasHash(const QString& hash) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT 1 FROM clipboardItem WHERE contentHash = ?", -1,
                           &statement, nullptr);
        const QByteArray utf8 = hash.toUtf8();
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
        return found;
    }

    struct Entry {
        QByteArray text;
        QString hash;
    };
    // Oldest first.
    std::vector<Entry> entries() {
        std::vector<Entry> result;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db,
                           "SELECT textContent, contentHash FROM clipboardItem "
                           "ORDER BY createdAt, rowid",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const auto* hash = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            result.push_back({QByteArray(text ? text : ""), QString::fromUtf8(hash)});
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
    int m_commits = -1;
    Clock::time_point m_lastLook = Clock::now();
    Clock::time_point m_lastWrite;
};

QByteArray copyText(const char* run, int number) {
    return QByteArray("copy ") + run + " " + QByteArray::number(number);
}

int latency(History& history, int count) {
    Copier copier;
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = copyText("latency", i) + " " + QByteArray::number(std::rand());
        const QString hash = PasteboardClassifier::sha256Hex(text);
        const Clock::time_point start = Clock::now();
        // Plain text, as xclip copies it.
        copier.copy(text, true);
        bool found = false;
        while (!found && msSince(start) < 5000) {
            copier.serveUntil(Clock::now() + std::chrono::microseconds(200));
            found = history.mayHaveCommitted() && history.hasHash(hash);
        }
        times.push_back(found ? msSince(start) : -1);
        // Apart, as a person copies.
        copier.serveUntil(Clock::now() + std::chrono::milliseconds(200));
    }
    const int lost = int(std::count(times.begin(), times.end(), -1.0));
    std::sort(times.begin(), times.end());
    std::printf("copy -> recorded over %d copies: median %.1f ms, max %.1f ms, %d not recorded "
                "within 5 s\n",
                count, times[times.size() / 2], times.back(), lost);
    return 0;
}

int stream(History& history, int count, int apartMs, const char* run) {
    Copier copier;
    Clock::time_point next = Clock::now();
    for (int i = 0; i < count; ++i) {
        copier.copy(copyText(run, i));
        next += std::chrono::milliseconds(apartMs);
        copier.serveUntil(next);
    }
    // The last copy stays on the clipboard; the program has time to catch up.
    const QString lastHash = PasteboardClassifier::sha256Hex(rtfOf(copyText(run, count - 1)));
    const Clock::time_point settle = Clock::now();
    while (!(history.mayHaveCommitted() && history.hasHash(lastHash)) && msSince(settle) < 10000)
        copier.serveUntil(Clock::now() + std::chrono::milliseconds(1));
    copier.serveUntil(Clock::now() + std::chrono::milliseconds(500));

    const QByteArray prefix = QByteArray("copy ") + run + " ";
    int recorded = 0, mixed = 0, outOfOrder = 0, previous = -1;
    for (const History::Entry& entry : history.entries()) {
        if (!entry.text.startsWith(prefix))
            continue;
        ++recorded;
        if (PasteboardClassifier::sha256Hex(rtfOf(entry.text)) != entry.hash)
            ++mixed;
        const int number = entry.text.mid(prefix.size()).toInt();
        if (number <= previous)
            ++outOfOrder;
        previous = number;
    }
    std::printf("%d copies %d ms apart: %d recorded, %d out of order, %d mixed, last %s\n", count,
                apartMs, recorded, outOfOrder, mixed,
                history.hasHash(lastHash) ? "recorded" : "NOT recorded");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: capture_copies <database> latency <count> | stream <count> "
                             "<ms apart>\n");
        return 2;
    }
    std::srand(unsigned(std::chrono::system_clock::now().time_since_epoch().count()));
    History history(argv[1]);
    const QByteArray mode = argv[2];
    if (mode == "latency")
        return latency(history, std::atoi(argv[3]));
    if (mode == "stream" && argc == 5) {
        const QByteArray run = "run" + QByteArray::number(std::rand() % 100000);
        return stream(history, std::atoi(argv[3]), std::atoi(argv[4]), run.constData());
    }
    return 2;
}
