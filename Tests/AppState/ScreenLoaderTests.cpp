// The one way a store loads its screen: the newest load for a key writes, an older or cancelled
// one writes nothing, and the loading and error fields always tell how the newest one ended.
#include "Kit/ErrorToastCenter.h"
#include "State/ScreenLoader.h"
#include "Support/Completion.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Equality takes both fields, so the same app in two storefronts makes two different keys.
struct ProbeKey {
    std::int64_t appID = 0;
    QString storefront;
    bool operator==(const ProbeKey &) const = default;
};

// A store whose loads answer when the test says so.
class Probe : public QObject {
public:
    // The notifier stands before the loader because the loader is built with a reference to it,
    // and members are constructed in the order they are declared.
    ChangeNotifier notifier{this, [this] { ++changes; }};
    ScreenLoader<ProbeKey> loader{this, notifier};
    QStringList applied;
    QStringList failedTexts;
    // One entry per load, in call order: answers[0] belongs to the first load and answers[1] to
    // the second, whichever of them is settled first.
    QList<Completion<QString>> answers;
    int changes = 0;

    // The list and the fetch lambda hold copies of one completion, so settling the copy in the
    // list resumes the coroutine waiting on the other. The returned completion ends with the load
    // itself, which comes later than the answer.
    Completion<> load(ProbeKey key)
    {
        Completion<QString> answer;
        answers.append(answer);
        return loader.run(
            key, [answer](ProbeKey, CancellationToken) -> QCoro::Task<QString> { co_return co_await answer; },
            [this](QString rows) { applied.append(rows); },
            [this](const QString &text) { failedTexts.append(text); });
    }
};

void waitFor(Completion<> ended)
{
    await(ended);
}

// Until every answer given so far has been taken in.
void settle()
{
    // Posts a turn behind the work already queued and waits for it. Cases use this where no
    // completion tells that a superseded or cancelled load has taken its answer.
    Completion<> turn;
    Async::post([turn]() mutable { turn.resolve(); });
    waitFor(turn);
}

const ProbeKey us{7, "US"};
const ProbeKey gb{7, "GB"};

// The expected end state after the steps have run. The applied list is compared whole, so one
// write too many fails as well as a missing one. The key needs naming just where the last load was
// for gb.
struct Case {
    const char *name;
    std::function<void(Probe &)> steps;
    QStringList applied;
    std::optional<QString> error;
    ProbeKey key = us;
};

TEST(ScreenLoader, OnlyTheNewestLoadWritesAndLoadingAlwaysEnds)
{
    const QList<Case> cases{
        {"an answer is applied",
         [](Probe &probe) {
             const Completion<> ended = probe.load(us);
             // Checked before the event loop has turned, so the loading flag must be set within
             // the call to load.
             EXPECT_TRUE(probe.loader.loading());
             probe.answers[0].resolve(QString("us rows"));
             waitFor(ended);
         },
         {"us rows"}, std::nullopt},
        {"a superseded answer is dropped, even when it comes first",
         [](Probe &probe) {
             // The completion of this first load is dropped on purpose: the second load replaces
             // it, and the case waits for the second one.
             probe.load(us);
             const Completion<> ended = probe.load(gb);
             probe.answers[0].resolve(QString("us rows"));
             settle();
             EXPECT_TRUE(probe.loader.loading()) << "the newer load is still under way";
             probe.answers[1].resolve(QString("gb rows"));
             waitFor(ended);
         },
         {"gb rows"}, std::nullopt, gb},
        {"a superseded answer coming last changes nothing",
         [](Probe &probe) {
             probe.load(us);
             const Completion<> ended = probe.load(gb);
             probe.answers[1].resolve(QString("gb rows"));
             waitFor(ended);
             probe.answers[0].resolve(QString("us rows"));
             settle();
         },
         {"gb rows"}, std::nullopt, gb},
        {"a superseded failure shows no error",
         [](Probe &probe) {
             probe.load(us);
             // Both loads have the same key, so it is the order of the loads, not a difference in
             // keys, that makes the first one outdated.
             const Completion<> ended = probe.load(us);
             probe.answers[0].fail(std::runtime_error("The App Store is busy."));
             probe.answers[1].resolve(QString("refreshed"));
             waitFor(ended);
         },
         {"refreshed"}, std::nullopt},
        {"a cancelled load writes nothing and is no longer loading at once",
         [](Probe &probe) {
             // The answer arrives after the cancel and is still resolved, to show that a fetch
             // finishing late finds nobody to write for.
             probe.load(us);
             probe.loader.cancel();
             EXPECT_FALSE(probe.loader.loading());
             probe.answers[0].resolve(QString("late rows"));
             settle();
         },
         {}, std::nullopt},
        {"a failure is the error",
         [](Probe &probe) {
             const Completion<> ended = probe.load(us);
             probe.answers[0].fail(std::runtime_error("The App Store is busy."));
             waitFor(ended);
             EXPECT_EQ(probe.failedTexts, QStringList{"The App Store is busy."});
         },
         {}, QString("The App Store is busy.")},
        {"a new load clears the last error while it runs",
         [](Probe &probe) {
             Completion<> ended = probe.load(us);
             probe.answers[0].fail(std::runtime_error("The App Store is busy."));
             waitFor(ended);
             // The error is read right after the call, with no turn of the event loop between, so
             // the clearing may not wait for the answer.
             ended = probe.load(us);
             EXPECT_EQ(probe.loader.error(), std::nullopt);
             probe.answers[1].resolve(QString("us rows"));
             waitFor(ended);
         },
         {"us rows"}, std::nullopt},
        {"a load that gave up by itself ends without an error",
         [](Probe &probe) {
             const Completion<> ended = probe.load(us);
             // The fetch itself throws the cancellation while its load is still the newest one, so
             // loading must end although there are neither rows nor an error to show.
             probe.answers[0].fail(CancellationError());
             waitFor(ended);
         },
         {}, std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Probe probe;
        test.steps(probe);
        EXPECT_FALSE(probe.loader.loading());
        EXPECT_EQ(probe.applied, test.applied);
        EXPECT_EQ(errorText(probe.loader.error()), test.error);
        EXPECT_EQ(probe.loader.key(), test.key) << "the newest key stays readable";
    }
}

// The same failure twice is two failures: the banner posts twice, so the toast shows again
// after the first was closed.
TEST(ScreenLoader, ARetryFailingWithTheSameTextShowsItsToastAgain)
{
    Probe probe;
    ErrorToastCenter center;
    ErrorBanner banner(center);
    // Plays the part of a view drawing itself: it posts whatever error is there at the moment,
    // with the occurrence by which the banner can tell a new failure from a redraw.
    const auto render = [&] {
        if (const std::optional<ScreenError> &error = probe.loader.error())
            banner.post(error->text, error->occurrence);
    };

    Completion<> ended = probe.load(us);
    probe.answers[0].fail(std::runtime_error("The App Store is busy."));
    waitFor(ended);
    render();
    ASSERT_TRUE(waitUntil([&] { return center.toast().has_value(); }));
    // Copied, because the next load clears the error inside the loader.
    const ScreenError first = *probe.loader.error();
    center.dismiss();

    ended = probe.load(us);
    // Drawn while the retry runs and no error is set, so nothing is posted here.
    render();
    probe.answers[1].fail(std::runtime_error("The App Store is busy."));
    waitFor(ended);
    render();
    ASSERT_TRUE(probe.loader.error().has_value());
    EXPECT_EQ(probe.loader.error()->text, first.text);
    EXPECT_NE(probe.loader.error()->occurrence, first.occurrence);
    EXPECT_TRUE(waitUntil([&] { return center.toast().has_value(); })) << "the second failure is news";
    EXPECT_EQ(center.toast()->source, "The App Store is busy.");

    // A render without a new failure posts nothing.
    center.dismiss();
    // The same occurrence is offered again. Settling afterwards gives a toast posted by mistake
    // the time to appear before the check.
    render();
    settle();
    EXPECT_FALSE(center.toast().has_value());
}

// A load may capture what owns its loader (a store's memory shared with the app state): once the
// load has ended nothing of it stays with the loader, so the owner goes when its last user lets go.
TEST(ScreenLoader, AnEndedLoadKeepsNothingItCaptured)
{
    struct Owner {
        QObject context;
        ChangeNotifier notifier{&context, [] {}};
        ScreenLoader<ProbeKey> loader{&context, notifier};
    };
    // The hooks below hold the owner strongly, and the owner holds the loader. If the loader kept
    // either hook after the end, this circle would keep the owner alive and the weak pointer would
    // not expire.
    auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> watched = owner;
    Completion<> ended = owner->loader.run(
        us, [owner](ProbeKey, CancellationToken) -> QCoro::Task<QString> { co_return QStringLiteral("rows"); },
        [owner](QString) {});
    waitFor(ended);
    settle();
    owner.reset();
    EXPECT_TRUE(watched.expired()) << "the ended load still holds its owner";
}

} // namespace
