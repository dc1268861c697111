// The change store against the project's engine and the App Store Connect stand-in: every road a
// proposal takes from the card's buttons, the toasts that tell the outcome, and (with answers
// held back by the test) the order in which answers may replace each other.
#include "ChangesTestSupport.h"

#include "Support/CancellationToken.h"
#include "Support/Completion.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Shown = ChangesTest::Shown;

// propose() takes the bare object rather than a JSONValue, so this builds the value and unwraps
// it. Tests can then list their fields in braces.
JSONValue::Object fields(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    return JSONValue::object(members).objectValue();
}

class ChangeStoreEngine : public ChangesTest {
protected:
    // Seeds a fresh proposal and waits for the refresh the seed starts.
    StagedChange seeded(JSONValue::Object values)
    {
        // The seed starts a refresh of its own. Waiting for it here keeps its answer from landing
        // in the middle of the action under test. What comes back is a copy of the change as held
        // then, so tests call held() again after each action.
        const StagedChange change = propose(std::move(values));
        m_store->seed(change);
        spinUntilSettled();
        return held(change.id);
    }
    void spinUntilSettled() { settle(); }

    // Looks only at toasts shown since an earlier m_shown.size(), so a message from a previous
    // step does not count. The index must not be past the end of the list.
    bool shownAfter(size_t from, const QString &message) const
    {
        return std::any_of(m_shown.begin() + std::ptrdiff_t(from), m_shown.end(),
                           [&](const Shown &shown) { return shown.message == message; });
    }

    qsizetype writesOf(const QString &attribute)
    {
        qsizetype count = 0;
        for (const JSONValue &write : m_asc->control("/_control/writes")["writes"].arrayValue())
            count += write["attributes"].contains(attribute) ? 1 : 0;
        return count;
    }
};

TEST_F(ChangeStoreEngine, AppliesEveryRowOnceEvenWhenPressedTwice)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"},
                                               {"subtitle", "Walk and run more"}}));
    EXPECT_EQ(change.status, "pending");
    EXPECT_EQ(change.rows.size(), 2u);

    // The task runs up to its first wait as soon as it is called, so the change is marked as
    // working before anything is awaited. The second press arrives in that state.
    auto first = m_store->apply(change.id, std::nullopt, {});
    EXPECT_TRUE(m_store->isWorking(change.id));
    auto second = m_store->apply(change.id, std::nullopt, {});
    // The second press is awaited first, so it has to finish on its own terms and may not hang.
    // The single keywords write checked at the end shows that it did not apply the change again.
    await(std::move(second));
    await(std::move(first));

    EXPECT_EQ(held(change.id).status, "applied");
    EXPECT_FALSE(m_store->isWorking(change.id));
    EXPECT_EQ(m_shown.back(), (Shown{"Change applied.", ToastKind::Success}));
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,pedometer");
    EXPECT_EQ(m_asc->editable("subtitle"), "Walk and run more");
    EXPECT_EQ(writesOf("keywords"), 1);
}

TEST_F(ChangeStoreEngine, AppliesTheChosenRowsWithTheUsersValue)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"},
                                               {"subtitle", "Walk and run more"}}));
    // The override "fitness,walk" goes out instead of the proposed "fitness,pedometer", and the
    // subtitle keeps the value it had. Leaving a row out by choice still ends as applied, not
    // partial.
    await(m_store->apply(change.id, QStringList{"keywords"}, {{"keywords", "fitness,walk"}}));
    EXPECT_EQ(held(change.id).status, "applied");
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,walk");
    EXPECT_EQ(m_asc->editable("subtitle"), "Steps, runs and heart rate");
}

TEST_F(ChangeStoreEngine, AConflictNeedsARefreshAgainstTheCurrentValues)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"}}));
    // Changes the listing behind the proposal's back, so the before value it was built on no
    // longer matches. Apply must then stop without writing, and the edit made by hand has to
    // survive.
    m_asc->control("/_control/listing",
                   JSONValue::object({{"app_id", "100000001"},
                                      {"fields", JSONValue::object({{"keywords", "edited,by,hand"}})},
                                      {"target", "editable"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    const StagedChange conflict = held(change.id);
    EXPECT_EQ(conflict.status, "conflict");
    // The check has to be an ASSERT, since the next line reads through both optionals.
    ASSERT_TRUE(conflict.result && conflict.result->conflicts);
    EXPECT_EQ(conflict.result->conflicts->at(0).actual, QString("edited,by,hand"));
    EXPECT_EQ(m_shown.back(),
              (Shown{"App Store Connect changed since this was proposed. Refresh to compare.",
                     ToastKind::Warning}));
    EXPECT_EQ(m_asc->editable("keywords"), "edited,by,hand");

    // Refresh takes the current listing as the new before and returns the change to pending, so
    // that the user can compare and apply again.
    await(m_store->act(change.id, ChangeStore::Action::Refresh));
    const StagedChange refreshed = held(change.id);
    EXPECT_EQ(refreshed.status, "pending");
    EXPECT_EQ(refreshed.rows[0].before, QString("edited,by,hand"));
    EXPECT_EQ(m_shown.back(),
              (Shown{"Change refreshed against App Store Connect.", ToastKind::Success}));
}

TEST_F(ChangeStoreEngine, APartialApplyIsRetriedForTheFieldsThatFailed)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"},
                                               {"description", "Pulse counts every step."}}));
    // Only the description is made to fail. The keywords go through, and that mix is what gives
    // partial instead of failed.
    m_asc->control("/_control/fault", JSONValue::object({{"app_id", "100000001"},
                                                         {"field", "description"},
                                                         {"kind", "fail"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    const StagedChange partial = held(change.id);
    EXPECT_EQ(partial.status, "partial");
    ASSERT_TRUE(partial.result && partial.result->error);
    EXPECT_TRUE(partial.result->error->contains("Description")) << partial.result->error->toStdString();
    EXPECT_EQ(m_shown.back(),
              (Shown{"Change partly applied. Check the card for the fields that failed.",
                     ToastKind::Warning}));

    // The test does not clear the fault, yet the retry succeeds, so a "fail" fault is spent by the
    // write it hits. The keywords count stays at 1 because a retry leaves alone the fields that
    // already went through.
    await(m_store->retry(change.id));
    EXPECT_EQ(held(change.id).status, "applied");
    EXPECT_EQ(m_asc->editable("description"), "Pulse counts every step.");
    EXPECT_EQ(writesOf("keywords"), 1);
}

TEST_F(ChangeStoreEngine, AFailedApplyTellsWhyAndRetries)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"}}));
    m_asc->control("/_control/fault", JSONValue::object({{"app_id", "100000001"},
                                                         {"field", "keywords"},
                                                         {"kind", "fail"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    const StagedChange failed = held(change.id);
    EXPECT_EQ(failed.status, "failed");
    ASSERT_TRUE(failed.result && failed.result->error);
    // With nothing applied, the toast repeats the engine's own error word for word, not a general
    // message.
    EXPECT_EQ(m_shown.back(), (Shown{*failed.result->error, ToastKind::Error}));

    await(m_store->retry(change.id));
    EXPECT_EQ(held(change.id).status, "applied");
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,pedometer");
}

TEST_F(ChangeStoreEngine, UndoPutsTheEarlierValuesBack)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    // The undo brings back "fitness,tracker,steps", the value the listing held before the apply.
    // The change ends as reverted and carries the time of it in its result.
    await(m_store->act(change.id, ChangeStore::Action::Undo));
    const StagedChange undone = held(change.id);
    EXPECT_EQ(undone.status, "reverted");
    EXPECT_TRUE(undone.result && undone.result->revertedAt);
    EXPECT_EQ(m_shown.back(), (Shown{"Change undone.", ToastKind::Success}));
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,tracker,steps");
}

TEST_F(ChangeStoreEngine, ARefusedUndoIsAnErrorAndNeverReadsAsApplied)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    // Someone edits the keywords after the apply. Putting the old value back would now overwrite
    // that edit, so the engine refuses to undo.
    m_asc->control("/_control/listing",
                   JSONValue::object({{"app_id", "100000001"},
                                      {"fields", JSONValue::object({{"keywords", "someone,else"}})},
                                      {"target", "editable"}}));
    // Marks where the toasts of the undo begin. The apply above has already shown "Change
    // applied.", which would otherwise spoil the check that the undo does not show it.
    const size_t before = m_shown.size();
    await(m_store->act(change.id, ChangeStore::Action::Undo));

    // The engine's refusal, then the change as the engine holds it after the attempt.
    ASSERT_GT(m_shown.size(), before);
    EXPECT_EQ(m_shown.back().kind, ToastKind::Error);
    EXPECT_FALSE(shownAfter(before, "Change applied."));
    const StagedChange kept = held(change.id);
    // A refused undo leaves the status at applied, the same as after a good apply. Only undoError
    // tells the two apart, so code that goes by status alone would report success here.
    EXPECT_EQ(kept.status, "applied");
    ASSERT_TRUE(kept.result && kept.result->undoError);
    EXPECT_TRUE(kept.result->undoError->contains("Nothing was undone.")) << kept.result->undoError->toStdString();
    EXPECT_FALSE(m_store->isWorking(change.id));
    EXPECT_EQ(m_asc->editable("keywords"), "someone,else");
}

TEST_F(ChangeStoreEngine, ALapsedVersionExpiresTheProposal)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"}}));
    // Moves the version on to review after the proposal was made, so its fields can no longer be
    // edited. The apply must expire the proposal and send no write at all.
    m_asc->control("/_control/state", JSONValue::object({{"app_id", "100000001"},
                                                         {"state", "WAITING_FOR_REVIEW"},
                                                         {"id", "v-next"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    EXPECT_EQ(m_shown.back().kind, ToastKind::Error);
    const StagedChange expired = held(change.id);
    EXPECT_EQ(expired.status, "expired");
    EXPECT_TRUE(expired.nextStep.startsWith("This proposal expired")) << expired.nextStep.toStdString();
    EXPECT_EQ(writesOf("keywords"), 0);
}

class ChangeStoreHungWrite : public ChangeStoreEngine {
protected:
    void SetUp() override { start(1500); }
};

TEST_F(ChangeStoreHungWrite, RecoveryReadsBackAWriteWhoseAnswerNeverCame)
{
    const StagedChange change = seeded(fields({{"keywords", "fitness,pedometer"}}));
    m_asc->control("/_control/fault", JSONValue::object({{"app_id", "100000001"},
                                                         {"field", "keywords"},
                                                         {"kind", "hang"}}));
    await(m_store->apply(change.id, std::nullopt, {}));
    EXPECT_EQ(m_shown.back().kind, ToastKind::Error);
    EXPECT_EQ(held(change.id).status, "applying");

    // Recover reads the listing, finds the proposed value there and settles on applied. The count
    // of 1 shows that it did not send the write a second time.
    await(m_store->act(change.id, ChangeStore::Action::Recover));
    EXPECT_EQ(held(change.id).status, "applied");
    EXPECT_EQ(m_shown.back(), (Shown{"Change recovered.", ToastKind::Success}));
    EXPECT_EQ(writesOf("keywords"), 1);
    // Released only after the checks, so the recovery is proved while the first answer is still
    // missing.
    m_asc->control("/_control/release", JSONValue::object({}));
}

// --- Answers the test holds back ----------------------------------------------------------------

// An engine whose every call waits until the test answers it.
struct HeldEngine {
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> answer;
    };
    // Calls are kept in the order they were sent, and the tests address them by index. Refreshes
    // that the store starts by itself take an index too, so a new call in the store shifts the
    // numbers that follow.
    std::vector<std::shared_ptr<Call>> calls;

    // Calls the test never answered end as cancelled, so no caller is left waiting for ever.
    ~HeldEngine()
    {
        for (const auto &held : calls) {
            // A call the test has answered is already complete and must not be completed again.
            if (!held->answer.isDone())
                held->answer.fail(CancellationError());
        }
    }

    EngineCaller call()
    {
        // The lambda captures this object, so the engine has to outlive the state that calls it.
        // The tests see to that by declaring the engine first.
        return [this](EngineCall sent) -> QCoro::Task<JSONValue> {
            auto held = std::make_shared<Call>(Call{std::move(sent.tool), std::move(sent.arguments), {}});
            calls.push_back(held);
            // The wait is on a local copy, while the test resolves the one stored in calls; it
            // works because copies of a Completion share one outcome. Nothing after the wait
            // touches the captured pointer.
            Completion<JSONValue> answer = held->answer;
            co_return co_await answer;
        };
    }
    std::vector<QString> tools() const
    {
        std::vector<QString> names;
        for (const auto &call : calls)
            names.push_back(call->tool);
        return names;
    }
};

// Stores over a state whose engine is a held one.
class ChangeStoreOrder : public StateTest {};

// Rows and warnings are empty and next_step repeats the status, because the ordering tests look
// only at id, status and revision.
JSONValue changeJSON(const QString &id, const QString &status, const QString &revision)
{
    return JSONValue::object(
        {{"id", id}, {"revision", revision}, {"kind", "listing"}, {"status", status},
         {"app_id", "100000001"}, {"rows", JSONValue::array({})}, {"warnings", JSONValue::array({})},
         {"next_step", status}});
}

StagedChange changeOf(const QString &id, const QString &status, const QString &revision)
{
    // decode() gives an optional. It can be read straight away because changeJSON fills in the
    // members that decoding needs.
    return *StagedChange::decode(changeJSON(id, status, revision));
}


TEST_F(ChangeStoreOrder, ARefreshStartedBeforeAnActionAnswerNeverReplacesIt)
{
    // The toast centre and the state are declared before the store that uses them, so they are
    // destroyed after it.
    ErrorToastCenter toasts(std::make_shared<ManualClock>());
    HeldEngine engine;
    const std::unique_ptr<AppState> state = makeStandInRoot(engine.call());
    ChangeStore store(state.get(), toasts);

    store.seed(changeOf("chg_1", "pending", "r1"));
    // The seed has sent its refresh before returning, with no event loop turn needed. That makes
    // the refresh call 0 and the apply below call 1.
    ASSERT_EQ(engine.tools(), std::vector<QString>{"list_changes"});
    auto apply = store.apply("chg_1", std::nullopt, {});
    ASSERT_EQ(engine.calls.size(), 2u);

    // The action's answer arrives first, the older refresh after it.
    engine.calls[1]->answer.resolve(JSONValue::object({{"change", changeJSON("chg_1", "applied", "r3")}}));
    await(std::move(apply));
    engine.calls[0]->answer.resolve(
        JSONValue::object({{"changes", JSONValue::array({changeJSON("chg_1", "pending", "r1")})}}));
    // The seed hands back no task to await, so the loop is left to settle. The late answer is
    // dropped because its refresh began before the action's answer arrived, even though it is the
    // last to come in.
    settle();
    EXPECT_EQ(store.change("chg_1")->status, "applied");

    // A refresh begun after that answer is the newest word and lands.
    auto refresh = store.refreshStatus("chg_1");
    engine.calls[2]->answer.resolve(
        JSONValue::object({{"changes", JSONValue::array({changeJSON("chg_1", "reverted", "r5")})}}));
    await(std::move(refresh));
    EXPECT_EQ(store.change("chg_1")->status, "reverted");

    // Of two refreshes the later one wins, whichever answers last.
    auto older = store.refreshStatus("chg_1");
    // The older refresh is call 3 and the newer one call 4. They are answered in reverse, so a
    // store that kept the last answer to arrive would end at pending instead of discarded.
    auto newer = store.refreshStatus("chg_1");
    engine.calls[4]->answer.resolve(
        JSONValue::object({{"changes", JSONValue::array({changeJSON("chg_1", "discarded", "r7")})}}));
    await(std::move(newer));
    engine.calls[3]->answer.resolve(
        JSONValue::object({{"changes", JSONValue::array({changeJSON("chg_1", "pending", "r6")})}}));
    await(std::move(older));
    EXPECT_EQ(store.change("chg_1")->status, "discarded");
}

TEST_F(ChangeStoreOrder, ARefreshDuringAnActionShowsProgressUntilTheAnswer)
{
    ErrorToastCenter toasts(std::make_shared<ManualClock>());
    HeldEngine engine;
    const std::unique_ptr<AppState> state = makeStandInRoot(engine.call());
    ChangeStore store(state.get(), toasts);
    // Nothing was seeded, so the apply is call 0 and the refresh call 1. A refresh begun during
    // the action may land while the action waits, but it must not end the working state.
    auto apply = store.apply("chg_1", std::nullopt, {});
    auto refresh = store.refreshStatus("chg_1");
    engine.calls[1]->answer.resolve(
        JSONValue::object({{"changes", JSONValue::array({changeJSON("chg_1", "applying", "r2")})}}));
    await(std::move(refresh));
    EXPECT_EQ(store.change("chg_1")->status, "applying");
    EXPECT_TRUE(store.isWorking("chg_1"));
    // Stored under the id asked for, whatever id the answer carries.
    engine.calls[0]->answer.resolve(JSONValue::object({{"change", changeJSON("chg_other", "applied", "r3")}}));
    await(std::move(apply));
    EXPECT_EQ(store.change("chg_1")->status, "applied");
    // The key is the id asked for and the change keeps the id it came with, so the two can differ.
    // Code that reads the id from a held change cannot count on finding it under that key.
    EXPECT_EQ(store.change("chg_1")->id, "chg_other");
    EXPECT_FALSE(store.change("chg_other"));
}

TEST_F(ChangeStoreOrder, SeedKeepsTheFirstCopyAndRefreshesOnce)
{
    ErrorToastCenter toasts(std::make_shared<ManualClock>());
    HeldEngine engine;
    const std::unique_ptr<AppState> state = makeStandInRoot(engine.call());
    ChangeStore store(state.get(), toasts);
    store.seed(changeOf("chg_1", "pending", "r1"));
    // The second seed neither replaces the copy nor sends a call, although its revision differs.
    // News about a change that is already held has to come through a refresh or an action.
    store.seed(changeOf("chg_1", "applied", "r9"));
    EXPECT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(store.change("chg_1")->revision, QString("r1"));
    // The id counts as loaded while its only refresh is still unanswered, so loaded() means that
    // loading was begun, not that it ended.
    EXPECT_TRUE(store.loaded().contains("chg_1"));

    // An empty list leaves the held change alone.
    engine.calls[0]->answer.resolve(JSONValue::object({{"changes", JSONValue::array({})}}));
    settle();
    EXPECT_EQ(store.change("chg_1")->revision, QString("r1"));

    // A change an action answer stored is kept over a later seed.
    auto discard = store.act("chg_2", ChangeStore::Action::Discard);
    engine.calls[1]->answer.resolve(JSONValue::object({{"change", changeJSON("chg_2", "discarded", "r2")}}));
    await(std::move(discard));
    store.seed(changeOf("chg_2", "pending", "r1"));
    EXPECT_EQ(store.change("chg_2")->status, "discarded");
    EXPECT_EQ(toasts.toast()->source, "Change discarded.");
}

TEST_F(ChangeStoreOrder, ApplySendsTheRevisionAndOnlyWhatWasChosen)
{
    ErrorToastCenter toasts(std::make_shared<ManualClock>());
    HeldEngine engine;
    const std::unique_ptr<AppState> state = makeStandInRoot(engine.call());
    ChangeStore store(state.get(), toasts);
    // Answers with a null change. That ends the call and leaves the held copy as it was, which is
    // why the later calls in this test still send revision r4.
    const auto answered = [&](std::size_t index) {
        engine.calls[index]->answer.resolve(JSONValue::object({{"change", JSONValue(nullptr)}}));
    };

    // Unknown to the store: no revision.
    auto unknown = store.apply("chg_x", std::nullopt, {});
    // Without a held copy there is no expected_revision, and the member is left out rather than
    // sent as null. The same goes for fields and overrides when nothing was chosen.
    EXPECT_EQ(JSONValue(engine.calls[0]->arguments), JSONValue::object({{"id", "chg_x"}}));
    answered(0);
    await(std::move(unknown));

    store.seed(changeOf("chg_1", "pending", "r4"));
    // The seed just above took call 1 for its refresh, so this apply is call 2. The refresh stays
    // unanswered for the rest of the test.
    auto all = store.apply("chg_1", std::nullopt, {});
    EXPECT_EQ(JSONValue(engine.calls[2]->arguments),
              JSONValue::object({{"id", "chg_1"}, {"expected_revision", "r4"}}));
    answered(2);
    await(std::move(all));

    auto some = store.apply("chg_1", QStringList{"keywords"}, {{"keywords", "a,b"}});
    EXPECT_EQ(JSONValue(engine.calls[3]->arguments),
              JSONValue::object({{"id", "chg_1"},
                                 {"expected_revision", "r4"},
                                 {"fields", JSONValue::array({"keywords"})},
                                 {"overrides", JSONValue::object({{"keywords", "a,b"}})}}));
    answered(3);
    await(std::move(some));

    // A retry names no fields. It sends the id and the revision, and leaves it to the engine to
    // know which ones failed.
    auto retry = store.retry("chg_1");
    EXPECT_EQ(JSONValue(engine.calls[4]->arguments),
              JSONValue::object({{"id", "chg_1"}, {"expected_revision", "r4"}}));
    answered(4);
    await(std::move(retry));

    // Without a revision a retry sends nothing.
    store.seed(*StagedChange::decode(
        JSONValue::object({{"id", "chg_2"}, {"kind", "listing"}, {"status", "failed"},
                           {"app_id", "1"}, {"rows", JSONValue::array({})},
                           {"warnings", JSONValue::array({})}, {"next_step", ""}})));
    // Taken after the seed so that the seed's own refresh is already in the count. The retry must
    // still finish, just without a call.
    const auto count = engine.calls.size();
    await(store.retry("chg_2"));
    EXPECT_EQ(engine.calls.size(), count);
}

TEST_F(ChangeStoreOrder, AFailedCallStaysWorkingUntilItsRefreshEnds)
{
    ErrorToastCenter toasts(std::make_shared<ManualClock>());
    HeldEngine engine;
    const std::unique_ptr<AppState> state = makeStandInRoot(engine.call());
    ChangeStore store(state.get(), toasts);
    auto undo = store.act("chg_1", ChangeStore::Action::Undo);
    engine.calls[0]->answer.fail(EngineError::protocolError("lost"));
    // Gives the failure time to travel through the store, which then asks for the current state by
    // itself. The test never calls refreshStatus here.
    settle();
    ASSERT_EQ(engine.tools(), (std::vector<QString>{"undo_change", "list_changes"}));
    EXPECT_TRUE(store.isWorking("chg_1"));
    EXPECT_EQ(toasts.toast()->kind, ToastKind::Error);
    // The follow-up refresh fails as well. The working mark has to go even then, or the card's
    // buttons would stay blocked after a lost connection.
    engine.calls[1]->answer.fail(EngineError::protocolError("lost again"));
    await(std::move(undo));
    EXPECT_FALSE(store.isWorking("chg_1"));
}

TEST_F(ChangeStoreOrder, WithoutAnEngineActionsSayItIsNotRunning)
{
    ErrorToastCenter toasts(std::make_shared<ManualClock>());
    // A null state stands for having no engine. A refresh then ends without a word, while an
    // action the user pressed has to say why nothing happens. Neither leaves an id marked as
    // working.
    ChangeStore store(nullptr, toasts);
    await(store.refreshStatus("chg_1"));
    EXPECT_FALSE(toasts.toast());
    await(store.act("chg_1", ChangeStore::Action::Discard));
    ASSERT_TRUE(toasts.toast());
    EXPECT_EQ(toasts.toast()->source, "The Orvane engine isn't running.");
    EXPECT_TRUE(store.working().isEmpty());
}

// A null result means that the change carries none, and an empty toast means that nothing should
// be shown.
struct ToastCase {
    ChangeStore::Action action;
    const char *status;
    JSONValue result;
    std::optional<ChangeStore::OutcomeToast> toast;
};

TEST(ChangeStoreOutcome, TheToastFollowsTheStatusHeldAfterTheTool)
{
    using Toast = ChangeStore::OutcomeToast;
    using Action = ChangeStore::Action;
    const JSONValue undoError = JSONValue::object({{"undo_error", "Keywords now reads x."}});
    // The action matters as well as the status: applied reads "Change recovered." after Recover,
    // "Change applied." after Apply, and is an error after Undo. A failed change uses its own
    // error text if it has one. An undo_error is shown even when the status is only applying.
    const ToastCase cases[] = {
        {Action::Recover, "applied", {}, Toast{"Change recovered.", ToastKind::Success}},
        {Action::Apply, "applied", {}, Toast{"Change applied.", ToastKind::Success}},
        {Action::Retry, "partial", {}, Toast{"Change partly applied. Check the card for the fields that failed.", ToastKind::Warning}},
        {Action::Apply, "failed", JSONValue::object({{"error", "Refused."}}), Toast{"Refused.", ToastKind::Error}},
        {Action::Apply, "failed", {}, Toast{"Change not applied. Nothing was changed.", ToastKind::Error}},
        {Action::Apply, "conflict", {}, Toast{"App Store Connect changed since this was proposed. Refresh to compare.", ToastKind::Warning}},
        {Action::Undo, "reverted", {}, Toast{"Change undone.", ToastKind::Success}},
        {Action::Discard, "discarded", {}, Toast{"Change discarded.", ToastKind::Info}},
        {Action::Refresh, "pending", {}, Toast{"Change refreshed against App Store Connect.", ToastKind::Success}},
        {Action::Apply, "pending", {}, std::nullopt},
        {Action::Apply, "expired", {}, std::nullopt},
        {Action::Apply, "applying", undoError, Toast{"Keywords now reads x.", ToastKind::Error}},
        // An undo answered without undoing is its failure, never "Change applied.".
        {Action::Undo, "applied", undoError, Toast{"Keywords now reads x.", ToastKind::Error}},
        {Action::Undo, "partial", {}, Toast{"Change not undone.", ToastKind::Error}},
        {Action::Undo, "reverting", {}, std::nullopt},
    };
    for (const ToastCase &c : cases) {
        JSONValue::Object json = changeJSON("chg_1", c.status, "r2").objectValue();
        // The member is added only when the case has a result, so the {} cases decode a change
        // without one instead of one with an empty object.
        if (!c.result.isNull())
            json.insert_or_assign("result", c.result);
        const auto change = StagedChange::decode(JSONValue(json));
        ASSERT_TRUE(change);
        // The action is cast for the failure message because a scoped enum has no stream output of
        // its own.
        EXPECT_EQ(ChangeStore::outcomeToast(c.action, change), c.toast) << int(c.action) << " " << c.status;
    }
    // No held change means no outcome to tell, so no toast is made up from the action alone.
    EXPECT_FALSE(ChangeStore::outcomeToast(Action::Apply, std::nullopt));
}

} // namespace
