/*
 * Drives LocalizationStore through loading, drafting runs, debounced edits, approvals and glossary
 * saves, with the engine replaced by calls that stay open until the test answers or fails them. A
 * test acts on the store, lets pending work proceed with settle(), answers a tool by name or a
 * call by index, then checks the store's state and what was sent. Since nothing is answered by
 * itself, the order of the answers is the order of events under test. Edit timing runs on a manual
 * clock, so a save delay passes when the test advances it. The JSON builders at the top are
 * shared, and several expectations depend on their exact text.
 */
#include "LocalizeFixture.h"

#include "AppState/StateTestSupport.h"

#include "Engine/EngineError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;
using Field = LocalizationRules::Field;
using Kind = LocRunState::Kind;

namespace {

// Two locales are enough to tell the roles apart: en-US is primary and live with its own text, so
// it serves as the original, while de-DE has neither status nor fields and is the one remaining
// target.
const QByteArray matrix = R"({"source":"app_store_connect","primary_locale":"en-US","locales":[
  {"locale":"en-US","name":"English US","status":"live","fields":{"name":"Pixel","subtitle":"Photo editor"}},
  {"locale":"de-DE","name":"German","reach":{"count":3,"countries":["Germany","Austria"],"flags":["DE","AT"]}}]})";

// One de-DE draft whose status and subtitle are spliced in, so a test can recognise which answer
// landed by its subtitle. The text before the draft object, {"drafts":[, is 11 characters long,
// and the first ] closes the drafts array. Saves cut the object out by those two facts, so keep
// the prefix as it is and put no ] in a subtitle or status.
QByteArray drafts(const char *status = "draft", const char *subtitle = "Bildbearbeitung")
{
    return QByteArray(R"({"drafts":[{"locale":"de-DE","status":")") + status +
           R"(","fields":{"name":"Pixel","subtitle":")" + subtitle +
           R"(","description":"Fotos bearbeiten."},"change_id":"c1"}],"ai_provider":{"label":"Claude"},
             "glossary":{"do_not_translate":["Pixel"],"terms":[{"source":"editor","translations":{"de-DE":"Editor"}}]}})";
}

// Its id c1 is the change_id carried by the draft above, and its locale is the draft's, so the two
// describe the same listing.
const QByteArray change = R"({"id":"c1","kind":"listing","status":"pending","app_id":"7","locale":"de-DE",
  "rows":[],"warnings":[],"next_step":"Review and apply."})";

// The store over a state whose engine is the held calls.
class LocalizationStoreTest : public StateTest {
protected:
    // The clock and toast hooks are set before any test body runs, so delays are already under
    // manual control at the first edit.
    LocalizationStoreTest()
    {
        store.setClock(clock);
        store.setToast([this](const QString &text, ToastKind kind) { toasts.push_back({text, kind}); });
    }

    // Brings the store to a finished load: one draft row and one staged change. The matrix and the
    // drafts are asked for together and the staged changes after both, so list_changes has to be
    // answered last. A fatal assertion in here returns from this helper, not from the test that
    // called it.
    void loaded()
    {
        store.load(7);
        settle();
        engine.answerAll("list_localizations", matrix);
        engine.answerAll("get_localization_drafts", drafts());
        engine.answerAll("list_changes", QByteArray("{\"changes\":[") + change + "]}");
        ASSERT_FALSE(store.loading());
        ASSERT_EQ(store.rows().size(), 1u);
    }

    // Declaration order matters: the root is built from the engine's caller and the store takes a
    // raw pointer to the root. Destruction runs in reverse, so the store goes while both still
    // exist.
    HeldCalls engine;
    std::unique_ptr<AppState> m_root = makeStandInRoot(engine.caller());
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    LocalizationStore store{m_root.get()};
    // Messages in the order shown, so a test can check that exactly one appeared as well as its
    // wording.
    std::vector<std::pair<QString, ToastKind>> toasts;
};

// Covers each part of the load at once, including the fallbacks for names: a locale outside the
// matrix is shown by its code.
TEST_F(LocalizationStoreTest, loadsMatrixDraftsAndStagedChangesTogether)
{
    loaded();
    EXPECT_TRUE(store.ascConnected());
    EXPECT_EQ(store.locales().size(), 2u);
    EXPECT_EQ(store.locales()[1].flags, QStringList({"DE", "AT"}));
    EXPECT_EQ(store.name("de-DE"), "German");
    EXPECT_EQ(store.name("fr-FR"), "fr-FR") << "not in the matrix: its code";
    EXPECT_EQ(store.name("xx-ZZ"), "xx-ZZ") << "a code that names nothing stays a code";
    EXPECT_EQ(store.targets(), QStringList({"de-DE"}));
    EXPECT_EQ(store.aiProvider(), std::optional<QString>("Claude"));
    EXPECT_EQ(store.glossary().doNotTranslate, QStringList({"Pixel"}));
    ASSERT_EQ(store.staged().size(), 1u);
    EXPECT_EQ(store.staged()[0].id, "c1");
    // No live text and no source locale: the primary locale's listing is the original.
    EXPECT_EQ(store.original(store.rows()[0]).at(Field::Subtitle), "Photo editor");
    // The numeric app id 7 travels as the string "7", and a country is sent along though the
    // caller gave none.
    const JSONValue sent(engine.calls()[0].arguments);
    EXPECT_EQ(sent["app_id"].stringOr(""), "7");
    EXPECT_EQ(sent["country"].stringOr(""), "US");
}

// The matrix answer has already arrived when the drafts read fails, yet locales() stays empty:
// both halves have to succeed before either is applied.
TEST_F(LocalizationStoreTest, aFailedHalfOfTheLoadAppliesNothing)
{
    store.load(7);
    settle();
    engine.answerAll("list_localizations", matrix);
    // open() gives the indices of the calls still waiting for that tool, so at(0) is the single
    // drafts read of this load.
    engine.fail(engine.open("get_localization_drafts").at(0),
                std::make_exception_ptr(EngineError::processExited("Reconnect the engine and try again.")));
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.locales().empty());
    ASSERT_TRUE(store.error());
    // Checks the end of the message because the store may put its own words before the engine's.
    EXPECT_TRUE(store.error()->endsWith("Reconnect the engine and try again.")) << store.error()->toStdString();
}

// Of two loads the newer one's answer stays, whichever arrives last; the older one reads no more.
TEST_F(LocalizationStoreTest, anOlderLoadAnsweringLastChangesNothing)
{
    store.load(7);
    settle();
    store.load(7);
    settle();
    // Indices come in sending order: [0] belongs to the older load and [1] to the newer. They are
    // taken before any answer, since answered calls drop out of open().
    const std::vector<std::size_t> matrices = engine.open("list_localizations");
    const std::vector<std::size_t> reads = engine.open("get_localization_drafts");
    ASSERT_EQ(matrices.size(), 2u);
    ASSERT_EQ(reads.size(), 2u);
    // The newer load is completed in full first, staged changes included, so anything that changes
    // afterwards could come from the older load alone.
    engine.answer(matrices[1], matrix);
    engine.answer(reads[1], drafts("draft", "Neu"));
    engine.answerAll("list_changes", QByteArray("{\"changes\":[") + change + "]}");
    EXPECT_FALSE(store.loading());
    ASSERT_EQ(store.rows().size(), 1u);

    engine.answer(matrices[0], matrix);
    engine.answer(reads[0], drafts("draft", "Alt"));
    EXPECT_TRUE(engine.open("list_changes").empty()) << "the older load stops before its staged read";
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Neu");
    EXPECT_EQ(store.staged().size(), 1u);
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(store.error());
}

// Approvals, status changes and glossary saves are not serialised by the store: a second press
// while the first is on its way is sent too, and each ends on its own.
TEST_F(LocalizationStoreTest, aSecondApprovalStatusChangeOrGlossarySaveWhileOneRunsIsSent)
{
    // Each case names the tool, how to press it and the answer that ends it. The approval presses
    // use different languages, de-DE for press 0 and fr-FR for press 1, because a second approval
    // of the same language is refused with a toast and would leave one call instead of two.
    const struct {
        const char *tool;
        std::function<void(LocalizationStore &, int)> press;
        QByteArray answer;
    } cases[] = {
        {"stage_localizations",
         [](LocalizationStore &store, int press) { Async::detach(store.approve(7, {press ? "fr-FR" : "de-DE"})); },
         "{\"results\":[{\"locale\":\"de-DE\",\"change\":" + change + "}]}"},
        {"update_localization_draft",
         [](LocalizationStore &store, int) { store.setStatus(7, "de-DE", "rejected"); },
         R"({"draft":{"locale":"de-DE","status":"rejected","fields":{}}})"},
        {"set_localization_glossary", [](LocalizationStore &store, int) { Async::detach(store.saveGlossary(7)); }, "{}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        // A fresh store per case keeps what one case left in flight or in error from deciding the
        // next. It shares the root, so its calls still arrive at the same held engine.
        LocalizationStore fresh{m_root.get()};
        fresh.setToast([this](const QString &text, ToastKind kind) { toasts.push_back({text, kind}); });
        fresh.load(7);
        settle();
        engine.answerAll("list_localizations", matrix);
        engine.answerAll("get_localization_drafts", drafts());
        engine.answerAll("list_changes", QByteArray("{\"changes\":[") + change + "]}");
        ASSERT_EQ(fresh.rows().size(), 1u);
        c.press(fresh, 0);
        // No settle() between the presses, so the second arrives while the first has had no
        // answer.
        c.press(fresh, 1);
        settle();
        EXPECT_EQ(engine.open(c.tool).size(), 2u) << "the second press is sent";
        EXPECT_EQ(engine.answerAll(c.tool, c.answer), 2);
        // Answers whatever rereads the action caused. The number is left unchecked here because
        // the cases need not agree on it.
        engine.answerAll("get_localization_drafts", drafts());
        settle();
        EXPECT_FALSE(fresh.approving());
        EXPECT_FALSE(fresh.error());
    }
}

// A language already on its way to approval is not proposed twice: the press says so.
TEST_F(LocalizationStoreTest, approvingALanguageAlreadyBeingStagedSaysSo)
{
    loaded();
    Async::detach(store.approve(7, {"de-DE"}));
    Async::detach(store.approve(7, {"de-DE"}));
    settle();
    EXPECT_EQ(engine.open("stage_localizations").size(), 1u);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, "That language is already being prepared for approval.");
    engine.answerAll("stage_localizations", "{\"results\":[{\"locale\":\"de-DE\",\"change\":" + change + "}]}");
    // The reread is answered before approving() is checked, because the approval includes reading
    // the drafts again.
    engine.answerAll("get_localization_drafts", drafts("staged"));
    EXPECT_FALSE(store.approving());
    // Once it has ended, the language may be sent again.
    Async::detach(store.approve(7, {"de-DE"}));
    settle();
    EXPECT_EQ(engine.open("stage_localizations").size(), 1u);
}

// A default-constructed store has no AppState. The load must still end, with an error and
// loading() false, or a screen would wait on it for ever.
TEST_F(LocalizationStoreTest, withoutAStateEveryCallTellsToReconnect)
{
    LocalizationStore alone;
    alone.load(7);
    settle();
    ASSERT_TRUE(alone.error());
    EXPECT_TRUE(alone.error()->endsWith("Reconnect the engine and try again."));
    EXPECT_FALSE(alone.loading());
}

// Traces a whole run: de-DE is drafted, reread and done, then fr-FR goes out and fails for want of
// an AI connection. The repeated de-DE is dropped, so three requested languages make two run
// entries.
TEST_F(LocalizationStoreTest, aRunDraftsOneLocaleAtATimeAndRefreshesAfterEach)
{
    loaded();
    store.start(7, QStringList{"de-DE", "fr-FR", "de-DE"});
    settle();
    ASSERT_TRUE(store.running());
    EXPECT_EQ(store.run().size(), 2u);
    // One open call carrying one locale shows that fr-FR waits its turn instead of sharing a
    // batch.
    ASSERT_EQ(engine.open("localize_metadata").size(), 1u);
    const JSONValue first(engine.calls()[engine.open("localize_metadata")[0]].arguments);
    EXPECT_EQ(first["locales"].arrayValue().size(), 1u);
    // Drafting outlasts the client's usual 240 s; the loads keep it.
    EXPECT_EQ(engine.calls()[engine.open("localize_metadata")[0]].timeout, std::optional<double>(600));
    for (const auto &call : engine.calls())
        if (call.tool != "localize_metadata") {
            EXPECT_EQ(call.timeout, std::nullopt) << call.tool.toStdString();
        }
    // The key is left out altogether when no storefronts were chosen, rather than sent empty.
    EXPECT_FALSE(first.contains("storefronts"));
    EXPECT_EQ(store.run().at("fr-FR").kind, Kind::Queued);

    // Both answers are needed before the next language starts: the outcome settles de-DE, and the
    // reread lets fr-FR move from Queued to Working.
    engine.answerAll("localize_metadata", R"({"outcomes":[{"status":"draft"}]})");
    engine.answerAll("get_localization_drafts", drafts());
    EXPECT_EQ(store.run().at("de-DE").kind, Kind::Done);
    EXPECT_EQ(store.run().at("fr-FR").kind, Kind::Working);
    // The outcome "brief" means no draft was made, and the store turns it into a failure with its
    // own text. needsConnection() judges by that text, so changing the wording can change its
    // result.
    engine.answerAll("localize_metadata", R"({"outcomes":[{"status":"brief"}]})");
    engine.answerAll("get_localization_drafts", drafts());
    EXPECT_FALSE(store.running());
    EXPECT_EQ(store.run().at("fr-FR"),
              LocRunState::failed("Selected AI connection unavailable. Open Settings → AI to fix it."));
    EXPECT_TRUE(needsConnection(store.run().at("fr-FR").text));
}

// Cancelling has a different effect by state: de-DE is finished and stays Done, fr-FR is in flight
// and ja-JP still queued, and both of those end Cancelled. None of it counts as an error.
TEST_F(LocalizationStoreTest, cancellingEndsTheLocaleInFlightAndTheQueuedOnes)
{
    loaded();
    store.start(7, QStringList{"de-DE", "fr-FR", "ja-JP"});
    settle();
    engine.answerAll("localize_metadata", R"({"outcomes":[{"status":"draft"}]})");
    engine.answerAll("get_localization_drafts", drafts());
    ASSERT_EQ(store.run().at("fr-FR").kind, Kind::Working);

    store.cancel();
    // Checked before settle(): queued languages are marked within cancel() itself, while the one
    // in flight is checked after pending work has run.
    EXPECT_EQ(store.run().at("ja-JP").kind, Kind::Cancelled);
    settle();
    // The refresh after the cancelled locale still goes out.
    EXPECT_EQ(engine.answerAll("get_localization_drafts", drafts()), 1);
    EXPECT_FALSE(store.running());
    EXPECT_EQ(store.run().at("de-DE").kind, Kind::Done);
    EXPECT_EQ(store.run().at("fr-FR").kind, Kind::Cancelled);
    EXPECT_FALSE(store.error());
    EXPECT_TRUE(engine.open("localize_metadata").empty());
}

// An engine error inside an outcome belongs to its language and does not stop the run, even when
// the next language is likely to meet the same trouble.
TEST_F(LocalizationStoreTest, aFailureNeedingAConnectionFailsTheLocaleAndTheRunGoesOn)
{
    loaded();
    store.start(7, QStringList{"de-DE", "fr-FR"});
    settle();
    engine.answerAll("localize_metadata",
                     R"({"outcomes":[{"status":"error","error":"No AI provider is set up. Open Settings → AI."}]})");
    engine.answerAll("get_localization_drafts", drafts());
    EXPECT_EQ(store.run().at("de-DE").kind, Kind::Failed);
    EXPECT_TRUE(needsConnection(store.run().at("de-DE").text));
    // An empty outcomes list is a failure too. With no reason given, a general text is used, which
    // must not be taken for a connection problem.
    engine.answerAll("localize_metadata", R"({"outcomes":[]})");
    engine.answerAll("get_localization_drafts", drafts());
    EXPECT_EQ(store.run().at("fr-FR"), LocRunState::failed("Couldn't create this translation. Try again."));
    EXPECT_FALSE(needsConnection(store.run().at("fr-FR").text));
}

// Once a run has ended, the drafts read after its last language are the ones shown: whoever
// waits for the end sees them.
TEST_F(LocalizationStoreTest, theLastLanguagesRereadLandsBeforeTheRunEnds)
{
    loaded();
    store.start(7, QStringList{"de-DE"});
    // Starts empty so that a waiter that was not resumed differs from one that saw a blank
    // subtitle.
    std::optional<QString> seenAtEnd;
    // The pointers are passed as parameters, not captured: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, which is gone once this statement ends.
    Async::detach([](LocalizationStore *store, std::optional<QString> *seen) -> QCoro::Task<> {
        co_await store->runFinished();
        *seen = store->rows().at(0).value(Field::Subtitle);
    }(&store, &seenAtEnd));
    settle();
    engine.answerAll("localize_metadata", R"({"outcomes":[{"status":"draft"}]})");
    EXPECT_EQ(store.run().at("de-DE").kind, Kind::Done) << "the state shows before the reread answers";
    EXPECT_TRUE(store.running());
    // "Neu" differs from the subtitle loaded at the start, so finding it in seenAtEnd proves the
    // waiter woke after the reread was applied.
    engine.answerAll("get_localization_drafts", drafts("draft", "Neu"));
    EXPECT_FALSE(store.running());
    EXPECT_EQ(seenAtEnd, std::optional<QString>("Neu"));
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Neu");
}

// Stop ends the language in flight and starts no other, yet what it drafted still shows; a
// second press of the run while one runs sends nothing.
TEST_F(LocalizationStoreTest, stopLetsTheLanguageInFlightShowAndASecondRunSendsNothing)
{
    loaded();
    store.start(7, QStringList{"de-DE", "fr-FR"});
    settle();
    // Ignored whole, not queued: ja-JP gets no entry in run(), and the running languages keep
    // theirs.
    store.start(7, QStringList{"ja-JP"});
    settle();
    ASSERT_EQ(engine.open("localize_metadata").size(), 1u);
    EXPECT_EQ(store.run().count("ja-JP"), 0u);
    ASSERT_EQ(store.run().at("de-DE").kind, Kind::Working);

    store.cancel();
    EXPECT_EQ(store.run().at("fr-FR").kind, Kind::Cancelled);
    settle();
    // A call that was cancelled no longer counts as open, so an empty list here means the
    // cancellation reached the engine call.
    EXPECT_TRUE(engine.open("localize_metadata").empty()) << "the engine is asked to stop the language in flight";
    EXPECT_EQ(store.run().at("de-DE").kind, Kind::Cancelled);
    EXPECT_TRUE(store.running()) << "the run ends with the drafts read after it";
    // The answer count of 1 shows that stopping still sends one reread, and "Halb" marks its
    // content as the one displayed at the end.
    EXPECT_EQ(engine.answerAll("get_localization_drafts", drafts("draft", "Halb")), 1);
    EXPECT_FALSE(store.running());
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Halb");
    EXPECT_TRUE(engine.open("localize_metadata").empty()) << "no language after the stopped one";
    EXPECT_FALSE(store.error());

    // The next run goes out again.
    store.start(7, QStringList{"ja-JP"});
    settle();
    EXPECT_EQ(engine.open("localize_metadata").size(), 1u);
    EXPECT_EQ(store.run().at("ja-JP").kind, Kind::Working);
}

// A store that goes mid-run asks the engine to stop the language in flight and reads nothing after it.
TEST_F(LocalizationStoreTest, aStoreGoneMidRunStopsTheLanguageAndReadsNoMore)
{
    auto gone = std::make_unique<LocalizationStore>(m_root.get());
    gone->start(7, QStringList{"de-DE", "fr-FR"});
    settle();
    ASSERT_EQ(engine.open("localize_metadata").size(), 1u);
    gone.reset();
    settle();
    EXPECT_TRUE(engine.open("localize_metadata").empty());
    EXPECT_TRUE(engine.open("get_localization_drafts").empty());
}

// A reread that fails shows why and the run goes on to the next language.
TEST_F(LocalizationStoreTest, aFailedRereadIsShownAndTheRunGoesOn)
{
    loaded();
    store.start(7, QStringList{"de-DE", "fr-FR"});
    settle();
    engine.answerAll("localize_metadata", R"({"outcomes":[{"status":"draft"}]})");
    engine.fail(engine.open("get_localization_drafts").at(0),
                std::make_exception_ptr(EngineError::processExited("Reconnect the engine and try again.")));
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->startsWith("Couldn't refresh saved translations. ")) << store.error()->toStdString();
    EXPECT_EQ(store.run().at("fr-FR").kind, Kind::Working);
    EXPECT_EQ(engine.open("localize_metadata").size(), 1u);
}

// Saves of one field go one at a time: a text edited while a write is on its way waits for it, so
// an older write held up by a busy database can't land after a newer one. Only the newest waiting
// text is sent, and its answer tells how the edit ended.
TEST_F(LocalizationStoreTest, aFieldsSavesGoOneAtATimeAndTheNewestTextIsWrittenLast)
{
    // Builds a save answer by cutting the draft object out of drafts(): it starts at index 11,
    // just after the opening bracket, and ends before the first ]. The length is therefore the
    // index of ] minus 11.
    const auto saved = [](const char *subtitle) {
        const QByteArray all = drafts("draft", subtitle);
        return "{\"draft\":" + all.mid(11, all.indexOf("]") - 11) + "}";
    };
    // Takes an index into all calls, as open() returns it, not a position among the saves.
    const auto sentText = [this](std::size_t call) {
        return JSONValue(engine.calls()[call].arguments)["fields"]["subtitle"].stringOr("");
    };
    loaded();
    // Three edits, each with its full delay run out. "Alt" is sent at once after its delay,
    // "Mitte" then waits for it, and "Neu" takes the place of "Mitte", which is therefore not sent
    // at all.
    store.edit(7, "de-DE", Field::Subtitle, "Alt");
    clock->advance(LocalizationStore::saveDelay);
    store.edit(7, "de-DE", Field::Subtitle, "Mitte");
    clock->advance(LocalizationStore::saveDelay);
    store.edit(7, "de-DE", Field::Subtitle, "Neu");
    clock->advance(LocalizationStore::saveDelay);
    std::vector<std::size_t> saves = engine.open("update_localization_draft");
    ASSERT_EQ(saves.size(), 1u) << "the newer texts wait for the write on its way";
    EXPECT_EQ(sentText(saves[0]), "Alt");

    // The answer carries the older text while the row already shows the newer one. Applying it
    // would undo what the user typed, so the row keeps "Neu". Edits are keyed by locale and field,
    // as in de-DE|subtitle.
    engine.answer(saves[0], saved("Alt"));
    EXPECT_TRUE(store.savingEdits().contains("de-DE|subtitle")) << "the older answer doesn't end the edit";
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Neu");
    saves = engine.open("update_localization_draft");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(sentText(saves[0]), "Neu") << "only the newest waiting text is sent";
    engine.answer(saves[0], saved("Neu"));
    EXPECT_FALSE(store.hasUnsavedEdits());

    // An older write failing while a newer text waits: the newer one is sent, and its answer tells.
    store.edit(7, "de-DE", Field::Subtitle, "Alt");
    clock->advance(LocalizationStore::saveDelay);
    store.edit(7, "de-DE", Field::Subtitle, "Neu");
    clock->advance(LocalizationStore::saveDelay);
    engine.fail(engine.open("update_localization_draft").at(0),
                std::make_exception_ptr(EngineError::processExited("Gone.")));
    // The failure of "Alt" stays silent because its text has been replaced; an error here would
    // report a loss that the next write makes good.
    EXPECT_FALSE(store.error());
    EXPECT_TRUE(store.savingEdits().contains("de-DE|subtitle"));
    EXPECT_EQ(engine.answerAll("update_localization_draft", saved("Neu")), 1);
    EXPECT_FALSE(store.hasUnsavedEdits());
    EXPECT_FALSE(store.error());
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Neu");

    // A newer edit still waiting to be written keeps the field saving past the answer before it.
    store.edit(7, "de-DE", Field::Subtitle, "Alt");
    clock->advance(LocalizationStore::saveDelay);
    store.edit(7, "de-DE", Field::Subtitle, "Neu");
    // Here "Neu" has not yet run out its delay, so it is not waiting for the write but for the
    // clock. The answer to "Alt" must respect it all the same.
    engine.answerAll("update_localization_draft", saved("Alt"));
    EXPECT_TRUE(store.savingEdits().contains("de-DE|subtitle"));
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Neu");
    clock->advance(LocalizationStore::saveDelay);
    EXPECT_EQ(engine.answerAll("update_localization_draft", saved("Neu")), 1);
    EXPECT_FALSE(store.hasUnsavedEdits());

    // A save the engine client ended as cancelled was not saved either: it can be retried,
    // rather than saving for ever.
    store.edit(7, "de-DE", Field::Subtitle, "Alt");
    clock->advance(LocalizationStore::saveDelay);
    engine.fail(engine.open("update_localization_draft").at(0), std::make_exception_ptr(CancellationError()));
    EXPECT_FALSE(store.savingEdits().contains("de-DE|subtitle"));
    EXPECT_TRUE(store.failedEdits().contains("de-DE|subtitle"));
}

// A text still waiting for its field's earlier write when the screen goes is written all the same.
TEST_F(LocalizationStoreTest, aWaitingTextIsWrittenWhenTheStoreGoes)
{
    auto gone = std::make_unique<LocalizationStore>(m_root.get());
    gone->setClock(clock);
    gone->load(7);
    settle();
    engine.answerAll("list_localizations", matrix);
    engine.answerAll("get_localization_drafts", drafts());
    engine.answerAll("list_changes", "{\"changes\":[]}");
    ASSERT_EQ(gone->rows().size(), 1u);
    gone->edit(7, "de-DE", Field::Subtitle, "Alt");
    clock->advance(LocalizationStore::saveDelay);
    gone->edit(7, "de-DE", Field::Subtitle, "Neu");
    clock->advance(LocalizationStore::saveDelay);
    ASSERT_EQ(engine.open("update_localization_draft").size(), 1u);
    gone.reset();
    settle();
    const std::vector<std::size_t> saves = engine.open("update_localization_draft");
    // Both writes are open at once: "Alt" was not cancelled by the destruction, and "Neu" went out
    // without waiting for its answer.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(JSONValue(engine.calls()[saves[1]].arguments)["fields"]["subtitle"].stringOr(""), "Neu");
    // These answers arrive after the store is gone, so whatever finishes the writes cannot rely on
    // it.
    engine.answerAll("update_localization_draft", "{}");
    settle();
}

// Follows one edit from typing through a failed save to a successful retry. The delay is 300 ms:
// nothing is sent at 299, and one save goes out at 300.
TEST_F(LocalizationStoreTest, editsSaveOnceAfterTypingStops)
{
    loaded();
    for (const QString &text : QStringList{"B", "Bi", "Bil"})
        store.edit(7, "de-DE", Field::Subtitle, text);
    // The row shows the typed text at once, long before anything is sent.
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Bil");
    EXPECT_TRUE(store.hasUnsavedEdits());
    clock->advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(engine.open("update_localization_draft").empty());
    clock->advance(std::chrono::milliseconds(1));
    const std::vector<std::size_t> saves = engine.open("update_localization_draft");
    ASSERT_EQ(saves.size(), 1u);
    const JSONValue sent(engine.calls()[saves[0]].arguments);
    // The save carries the edited field alone, so name and description are not written back with
    // it.
    EXPECT_EQ(sent["fields"].objectValue().size(), 1u);
    EXPECT_EQ(sent["fields"]["subtitle"].stringOr(""), "Bil");

    // Refused while the edit is unsaved.
    store.load(7);
    settle();
    EXPECT_TRUE(engine.open("list_localizations").empty());

    // Moves the edit from saving to failed. The typed text is kept, which is what
    // retryFailedEdits() sends again.
    engine.fail(saves[0], std::make_exception_ptr(EngineError::processExited("Gone.")));
    EXPECT_TRUE(store.failedEdits().contains("de-DE|subtitle"));
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->startsWith("Couldn't save this edit. Retry to save your changes. "));

    store.retryFailedEdits(7);
    clock->advance(std::chrono::milliseconds(300));
    // This answer holds the default subtitle "Bildbearbeitung", on purpose not the typed "Bil". It
    // ends the edit without replacing the row.
    engine.answerAll("update_localization_draft", "{\"draft\":" + drafts().mid(11, drafts().indexOf("]") - 11) + "}");
    EXPECT_FALSE(store.hasUnsavedEdits());
    EXPECT_FALSE(store.error());
    // The answer's fields differ from the typed ones, so the local row stays.
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Bil");
}

// Two refusals without an error: de-DE has a row, but its status is staged, and fr-FR has no row
// at all. An accepted edit would show as unsaved or change the subtitle.
TEST_F(LocalizationStoreTest, onlyDraftsAcceptEdits)
{
    store.load(7);
    settle();
    engine.answerAll("list_localizations", matrix);
    engine.answerAll("get_localization_drafts", drafts("staged"));
    engine.answerAll("list_changes", R"({"changes":[]})");
    store.edit(7, "de-DE", Field::Subtitle, "x");
    store.edit(7, "fr-FR", Field::Subtitle, "x");
    EXPECT_FALSE(store.hasUnsavedEdits());
    EXPECT_EQ(store.rows()[0].value(Field::Subtitle), "Bildbearbeitung");
}

// One answer to an approval, with the toast, its kind and the number of staged changes expected
// from it.
struct ApproveCase {
    const char *name;
    QByteArray answer;
    QString toast;
    ToastKind kind;
    std::size_t staged;
};

// The count in the toast comes from changes that could be decoded, not from the number of results
// or of languages asked for.
TEST_F(LocalizationStoreTest, approveCountsTheChangesThatDecode)
{
    // In the partial case one change and one error give "Staged 1" plus the reason for fr-FR. A
    // change without an id counts as nothing, so one result can still report 0 changes, with the
    // same warning as an answer with no results.
    const std::vector<ApproveCase> cases{
        {"one", "{\"results\":[{\"locale\":\"de-DE\",\"change\":" + change + "}]}",
         "1 change staged. Review and apply them below.", ToastKind::Success, 1},
        {"partial",
         "{\"results\":[{\"locale\":\"de-DE\",\"change\":" + change +
             "},{\"locale\":\"fr-FR\",\"error\":\"Subtitle too long\"}]}",
         "Staged 1. Not staged: fr-FR: Subtitle too long", ToastKind::Warning, 1},
        {"undecodable change", R"({"results":[{"locale":"de-DE","change":{"title":"no id"}}]})",
         "0 changes staged. Check the drafts and try again.", ToastKind::Warning, 0},
        {"no results", "{}", "0 changes staged. Check the drafts and try again.", ToastKind::Warning, 0},
    };
    for (const ApproveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case plugs its own held calls into the shared root, so calls of the case before
        // cannot be answered by mistake.
        HeldCalls held;
        held.plugInto(*m_root);
        LocalizationStore fresh{m_root.get()};
        std::vector<std::pair<QString, ToastKind>> shown;
        fresh.setToast([&](const QString &text, ToastKind kind) { shown.push_back({text, kind}); });
        Async::detach(fresh.approve(7, {"de-DE", "fr-FR"}));
        settle();
        held.answerAll("stage_localizations", c.answer);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, c.toast);
        EXPECT_EQ(shown[0].second, c.kind);
        // This store was not loaded, so its staged list consists of what the approval itself
        // added.
        EXPECT_EQ(fresh.staged().size(), c.staged);
        // The drafts are read again once in each case, also when nothing was staged.
        EXPECT_EQ(held.answerAll("get_localization_drafts", drafts()), 1);
    }
}

// The load already brought in change c1 and the approval returns c1 again. Appending it would give
// two entries, so a size of 1 shows that the old one was replaced.
TEST_F(LocalizationStoreTest, approvingAgainReplacesTheStagedChange)
{
    loaded();
    Async::detach(store.approve(7, {"de-DE"}));
    settle();
    engine.answerAll("stage_localizations", "{\"results\":[{\"locale\":\"de-DE\",\"change\":" + change + "}]}");
    // The row's new status comes from this reread.
    engine.answerAll("get_localization_drafts", drafts("staged"));
    EXPECT_EQ(store.staged().size(), 1u);
    EXPECT_EQ(store.rows()[0].status, "staged");
}

// Editing and saving are separate steps: setGlossary() changes the local copy, and saveGlossary()
// sends it and then reads the drafts again once.
TEST_F(LocalizationStoreTest, theGlossaryLeavesOutTermsWithoutASource)
{
    loaded();
    LocalizationAPI::Glossary glossary = store.glossary();
    glossary.terms.push_back({"", {}});
    glossary.terms.push_back({"  ", {}});
    store.setGlossary(glossary);
    Async::detach(store.saveGlossary(7));
    settle();
    const std::vector<std::size_t> open = engine.open("set_localization_glossary");
    ASSERT_EQ(open.size(), 1u);
    const JSONValue sent(engine.calls()[open[0]].arguments);
    // The loaded glossary has one term and the test adds two. Of those three, two are sent, so
    // exactly one is left out.
    EXPECT_EQ(sent["glossary"]["terms"].arrayValue().size(), 2u);
    EXPECT_EQ(sent["glossary"]["do_not_translate"][0].stringOr(""), "Pixel");
    engine.answer(open[0], "{}");
    EXPECT_EQ(engine.answerAll("get_localization_drafts", drafts()), 1);
}

} // namespace
