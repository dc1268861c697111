#pragma once

#include "State/ScreenLoader.h"
#include "Support/Completion.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Orvane {

// Keeps a shown screen current: its loader's reload on a timer. start() reloads at once, then
// again one interval after each reload has ended, so reloads never overlap. A tick that finds a
// load of the screen under way (an action's own reload, a new key) lets it be and waits for the
// next. stop(), and the poller's end with its store, stop the ticks; a reload under way is the
// loader's to finish or drop.
//
//     m_poller(m_loader, std::chrono::seconds(3))      // reloads the loader's current key
//
// Confined to the store's thread.
class ScreenPoller final {
public:
    // What waits between reloads: a single-shot QTimer unless a test gives one it fires itself.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Calls `fire` once, `interval` from now; a start while waiting starts the wait again.
        virtual void start(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
        virtual void stop() = 0;
    };

    // Starts a reload and returns its end.
    using Reload = std::function<Completion<>()>;

    template <typename Key>
    ScreenPoller(ScreenLoader<Key> &loader, std::chrono::milliseconds interval, std::unique_ptr<Timer> timer = {})
        : ScreenPoller([&loader] { return loader.loading(); }, [&loader] { return loader.reload(); }, interval,
                       std::move(timer))
    {
        loader.keepForReload();
    }
    // For a screen whose reload is more than one load: `loading` tells that one of them runs.
    ScreenPoller(std::function<bool()> loading, Reload reload, std::chrono::milliseconds interval,
                 std::unique_ptr<Timer> timer = {})
        : m_loading(std::move(loading)), m_reload(std::move(reload)), m_interval(interval),
          m_timer(timer ? std::move(timer) : std::make_unique<QtTimer>())
    {
    }
    ScreenPoller(const ScreenPoller &) = delete;
    ScreenPoller &operator=(const ScreenPoller &) = delete;
    ~ScreenPoller()
    {
        m_timer->stop();
        *m_alive = false;
    }

    bool polling() const { return m_polling; }

    void start()
    {
        if (m_polling)
            return;
        m_polling = true;
        ++m_round;
        tick();
    }

    void stop()
    {
        if (!m_polling)
            return;
        m_polling = false;
        ++m_round;
        m_timer->stop();
    }

private:
    class QtTimer final : public Timer {
    public:
        QtTimer()
        {
            m_timer.setSingleShot(true);
            QObject::connect(&m_timer, &QTimer::timeout, [this] {
                if (m_fire)
                    m_fire();
            });
        }
        void start(std::chrono::milliseconds interval, std::function<void()> fire) override
        {
            m_fire = std::move(fire);
            m_timer.start(interval);
        }
        void stop() override { m_timer.stop(); }

    private:
        QTimer m_timer;
        std::function<void()> m_fire;
    };

    void tick()
    {
        if (!m_polling)
            return;
        if (m_loading()) {
            arm();
            return;
        }
        const Completion<> ended = m_reload();
        Async::detach(armAfter(ended, m_alive, this, m_round));
    }

    void arm()
    {
        m_timer->start(m_interval, [this, round = m_round] {
            if (round == m_round)
                tick();
        });
    }

    // The next wait begins when the reload has ended, unless the poller was stopped (or ended)
    // meanwhile.
    static QCoro::Task<> armAfter(Completion<> ended, std::shared_ptr<bool> alive, ScreenPoller *poller,
                                  std::uint64_t round)
    {
        co_await ended;
        if (*alive && poller->m_polling && poller->m_round == round)
            poller->arm();
    }

    std::function<bool()> m_loading;
    Reload m_reload;
    std::chrono::milliseconds m_interval;
    std::unique_ptr<Timer> m_timer;
    bool m_polling = false;
    // Each start() and stop() begins a new round; what an older round waits for arms nothing.
    std::uint64_t m_round = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Orvane
