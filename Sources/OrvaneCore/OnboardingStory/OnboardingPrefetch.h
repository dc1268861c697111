#pragma once

#include "EngineOnboarding/OnboardingEngine.h"
#include "EngineOnboarding/OnboardingModels.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

// Gathers the first-run story of one app: many engine calls at once, each under a time-out,
// every change handed to the listeners as a whole new snapshot. Lives on the main thread; its
// work runs as coroutines there. Each start or cancel begins a new story number, and the calls
// and late answers of an abandoned story are withdrawn and dropped.
class OnboardingPrefetch final : public QObject {
    Q_OBJECT

public:
    static constexpr double defaultTimeout = 20;
    // A slow call (keyword discovery, the rewrite) gets this many times the time-out.
    static constexpr double slowFactor = 4;
    // The longest time-out taken; a day is far beyond any call.
    static constexpr double maxTimeout = 86400;

    // The engine is shared with the calls still running. `timeout` is the seconds one call may
    // take; it is clamped into 0 to `maxTimeout`, and one that is not a number is the default.
    OnboardingPrefetch(std::shared_ptr<OnboardingEngine> engine, double timeout,
                       QObject *parent = nullptr);
    // Abandons a running story: its calls are withdrawn and its coroutines end on their own.
    ~OnboardingPrefetch() override;

    static double clampedTimeout(double seconds);

    double timeout() const { return m_timeout; }
    std::int64_t generation() const { return m_generation; }
    // The snapshot published last.
    const OnboardingSnapshot &snapshot() const { return m_snapshot; }
    // The app of the current story.
    const std::optional<OnboardingApp> &app() const { return m_app; }
    // The tools called for the current story, in the order the calls were issued.
    const QStringList &callLog() const { return m_callLog; }
    // Whether a story is running (started, not cancelled, not yet settled).
    bool isRunning() const;

    // Hands `listener` the current snapshot now, then every published one in order, until
    // `context` is destroyed or the connection is disconnected.
    QMetaObject::Connection listen(QObject *context,
                                   std::function<void(const OnboardingSnapshot &)> listener);

    // Begins a new story and abandons the running one. Listeners get an all-loading snapshot
    // first; a sample app then gets the built-in story at once, with no engine call.
    void start(const OnboardingApp &app);
    // Abandons the running story without beginning another; the snapshot stays as it is.
    void cancel();
    // Ends when the current story has published its last snapshot; at once when none runs.
    QCoro::Task<> waitUntilSettled();

signals:
    void published(const Orvane::OnboardingSnapshot &snapshot);

private:
    // One story: its number, the token that abandons it, its app, and the prefetch running it
    // (gone once the prefetch is: a call answered later must not touch it).
    struct Run {
        std::int64_t generation = 0;
        CancellationToken token;
        OnboardingApp app;
        QPointer<const OnboardingPrefetch> owner;
    };
    using Answer = std::optional<JSONValue>;

    void publish(OnboardingSnapshot snapshot);
    // Whether results gathered for `run` may still change anything: never once its prefetch
    // is gone or the story was abandoned. Static, so it can be asked after the prefetch is gone.
    static bool live(const Run &run);
    void abandon();

    QCoro::Task<> story(Run run, Completion<> settled);
    QCoro::Task<> runStory(Run run);
    QCoro::Task<Answer> fetch(Run run, QString tool, JSONValue::Object arguments, bool slow);
    void addRanks(const Run &run, const std::vector<RankStory::Item> &items);

    // The app's details with its page data, read as a profile (none when the call failed).
    QCoro::Task<std::optional<AppProfile>> fetchProfile(Run run);
    QCoro::Task<> profileBranch(Run run);
    QCoro::Task<> ranksBranch(Run run);
    QCoro::Task<> searchChild(Run run, QString seed,
                              std::shared_ptr<std::vector<RankStory::Item>> found);
    QCoro::Task<> listingBranch(Run run);
    QCoro::Task<> reviewsBranch(Run run);
    QCoro::Task<> competitorsBranch(Run run);
    QCoro::Task<> overlapChild(Run run, QList<std::int64_t> ids);
    QCoro::Task<> discoveryChild(Run run, QList<std::int64_t> ids);
    QCoro::Task<> rewriteChild(Run run, QList<std::int64_t> ids);

    std::shared_ptr<OnboardingEngine> m_engine;
    double m_timeout = defaultTimeout;
    std::int64_t m_generation = 0;
    CancellationToken m_token;
    std::optional<Completion<>> m_settled;
    OnboardingSnapshot m_snapshot;
    std::deque<OnboardingSnapshot> m_undelivered;
    bool m_delivering = false;
    std::optional<OnboardingApp> m_app;
    QStringList m_callLog;
    std::vector<RankStory::Item> m_rankItems;
    std::int64_t m_rankPending = 0;
};

} // namespace Orvane
