#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

struct _XDisplay;

// Another X client, on a connection and a thread of its own: it presses the hot key through XTEST
// and records when the panel's window is mapped and first exposed, then closes the panel with
// Escape, as many times as asked. The program under test tells it when its first frame with rows
// has reached the X server.
class ShowWatcher final {
public:
    using Clock = std::chrono::steady_clock;

    struct Showing {
        Clock::time_point keyPressed;
        Clock::time_point mapped;
        Clock::time_point exposed;
        Clock::time_point framePainted;
    };

    ShowWatcher();
    ~ShowWatcher();
    ShowWatcher(const ShowWatcher&) = delete;
    ShowWatcher& operator=(const ShowWatcher&) = delete;

    bool connected() const { return m_display != nullptr; }

    // Starts `count` showings of the panel window `window`; `done` is set when they are over.
    // Without `waitForFrame` (a program that cannot report its frames) a showing ends at the
    // first Expose.
    void start(unsigned long window, int count, bool waitForFrame = true);
    bool finished() const { return m_finished.load(); }
    const std::vector<Showing>& showings() const { return m_showings; }

    // Called by the program under test, from its own thread, once a frame with rows is on the
    // server.
    void framePainted() { m_frame.store(Clock::now().time_since_epoch().count()); }

    // One press and release of the hot key (Super+Shift+V) or of Escape.
    void pressHotkey();
    void pressEscape();

private:
    void run(unsigned long window, int count, bool waitForFrame);
    // Waits for an event of `type` on the watched window; false after a few seconds without it.
    bool waitFor(int type, unsigned long window, Clock::time_point& at);

    _XDisplay* m_display;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<Clock::rep> m_frame{0};
    std::vector<Showing> m_showings;
};
