// The release panel: its status model, its keyed reads, and the walk from a new version to
// review over the engine and the App Store Connect stand-in.
#include "ChangesTestSupport.h"

#include "Changes/ReleasePanel.h"
#include "Changes/ReleasePanelStore.h"
#include "Changes/ReleaseSheet.h"
#include "Changes/ReleaseStatusModel.h"
#include "Engine/EngineClient.h"
#include "Engine/EngineError.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppearancePreference.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/Theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Runs `each` in the light and then the dark appearance.
void inBothLooks(const std::function<void(const QString &suffix)> &each)
{
    Theme::shared().setPreference(AppearancePreference::Light);
    each("-light");
    Theme::shared().setPreference(AppearancePreference::Dark);
    each("-dark");
    // Later tests share this theme, so the light look is put back after the dark pictures.
    Theme::shared().setPreference(AppearancePreference::Light);
}

using Status = ReleaseAPI::ReleaseStatus;
using Build = ReleaseAPI::Build;
using Version = ReleaseAPI::Version;

// The number and state are the same for each version made here, so the model can tell two of them
// apart by id alone.
Version version(QString id, std::optional<Build> build = std::nullopt)
{
    return {std::move(id), "2.4", "PREPARE_FOR_SUBMISSION", std::move(build)};
}

// Suggests 2.4 unless a test changes the result afterwards. With no `next`, the status stands for
// an app that has no version being prepared.
Status status(QString step, std::optional<Version> next, QList<ReleaseAPI::ReleaseNote> notes = {})
{
    Status out;
    out.step = std::move(step);
    out.next = std::move(next);
    out.releaseNotes = std::move(notes);
    out.suggestedVersion = "2.4";
    return out;
}

StagedChange stagedChange(QString id)
{
    StagedChange change;
    change.id = std::move(id);
    change.status = "pending";
    return change;
}

// The model keeps the engine's last text beside the shown one. A note counts as typed when the two
// differ, and a typed note survives a new status as long as the version's id stays the same.
TEST(ReleaseStatusModel, TypedNotesSurviveWhileTheVersionStays)
{
    ReleaseStatusModel model;
    model.apply(status("submit", version("N"), {{"en-US", "Fixes"}, {"de-DE", "Fehler"}, {"fr-FR", "a"}}));
    model.staged = stagedChange("chg_1");
    model.releaseNotes[0].text = "Typed";           // changed by the user
    // Typed over "a", but the next status brings the same "b". From then on the shown and the
    // saved text agree, and the note is untouched again.
    model.releaseNotes[2].text = "b";               // typed, then...
    model.apply(status("submit", version("N"), {{"en-US", "Fixes 2"}, {"de-DE", "Fehler 2"}, {"fr-FR", "b"}, {"it-IT", "x"}}));
    EXPECT_EQ(model.releaseNotes, (QList<ReleaseAPI::ReleaseNote>{
                                      {"en-US", "Typed"},   // kept
                                      {"de-DE", "Fehler 2"}, // untouched: the engine's new text
                                      {"fr-FR", "b"},
                                      {"it-IT", "x"}}));
    // The saved copy follows the engine even where the typed text is kept. Comparing against the
    // old "Fixes" would misjudge later edits.
    EXPECT_EQ(model.savedReleaseNotes.at("en-US"), "Fixes 2");
    ASSERT_TRUE(model.staged) << "the same version keeps its proposal";

    // ...a typed text equal to the last engine text counts as untouched.
    model.apply(status("submit", version("N"), {{"fr-FR", "c"}}));
    // "b" was equal to the saved text, so "c" replaces it. The other three locales are missing
    // from the new status and go, and with them the typed English note.
    EXPECT_EQ(model.releaseNotes, (QList<ReleaseAPI::ReleaseNote>{{"fr-FR", "c"}}))
        << "locales only the old list had are dropped";

    model.releaseNotes[0].text = "mine";
    // Same number, other id: that is enough to drop both the typed text and the proposal.
    model.apply(status("submit", version("OTHER"), {{"fr-FR", "d"}}));
    EXPECT_EQ(model.releaseNotes[0].text, "d") << "another version: the engine's text";
    EXPECT_FALSE(model.staged) << "and the proposal belonged to the old version";

    // Without a next version there is nothing the notes could belong to, so the shown and the
    // saved lists are both emptied.
    model.apply(status("submit", std::nullopt));
    EXPECT_TRUE(model.releaseNotes.isEmpty());
    EXPECT_TRUE(model.savedReleaseNotes.empty());
}

TEST(ReleaseStatusModel, VersionNumberAndBuildChoiceFollowTheStep)
{
    ReleaseStatusModel model;
    model.apply(status("create_version", std::nullopt));
    EXPECT_EQ(model.newVersion, "2.4") << "an empty number takes the suggestion";
    model.newVersion = "3.0";
    Status later = status("create_version", std::nullopt);
    // A new suggestion within the same step must not overwrite the number the user typed.
    later.suggestedVersion = "2.5";
    model.apply(later);
    EXPECT_EQ(model.newVersion, "3.0") << "typed, while the step stays";
    // The step changes and there is no suggestion, so even a typed "3.0" is replaced, here by an
    // empty text.
    later.step = "upload_build";
    later.suggestedVersion.clear();
    model.apply(later);
    EXPECT_EQ(model.newVersion, "") << "another step replaces it (emptied without a suggestion)";

    // Stands for the build already attached to the next version; `listed` below is one that comes
    // with the status's list of builds.
    const Build own{"own", QString("45"), QString("2.4"), std::nullopt};
    const Build listed{"b1", QString("46"), QString("2.4"), std::nullopt};
    // The choice falls in this order: the build chosen before if it is still offered, then the
    // next version's own build, then the first one offered, then none.
    const struct {
        const char *name;
        std::optional<Version> next;
        QList<Build> builds;
        std::optional<QString> chosen;
        std::optional<QString> expected;
        // The next version's build is put in front when the list lacks it. When the list has it,
        // the list's order stays, as in b1, own.
        QStringList offered;
    } cases[] = {
        {"the next version's build first", version("N", own), {listed}, std::nullopt, QString("own"), {"own", "b1"}},
        {"listed once when listed", version("N", own), {listed, own}, std::nullopt, QString("own"), {"b1", "own"}},
        {"a chosen build stays while offered", version("N", own), {listed}, QString("b1"), QString("b1"), {"own", "b1"}},
        {"gone: the next version's build", version("N", own), {listed}, QString("gone"), QString("own"), {"own", "b1"}},
        {"gone: then the first offered", version("N"), {listed}, QString("gone"), QString("b1"), {"b1"}},
        {"then none", version("N"), {}, QString("gone"), std::nullopt, {}},
    };
    for (const auto &c : cases) {
        ReleaseStatusModel choosing;
        // Set before apply(), as a choice left from an earlier status would be.
        choosing.buildID = c.chosen;
        Status s = status("submit", c.next);
        s.builds = c.builds;
        choosing.apply(s);
        EXPECT_EQ(choosing.buildID, c.expected) << c.name;
        QStringList offered;
        for (const Build &build : choosing.allBuilds())
            offered.append(build.id);
        EXPECT_EQ(offered, c.offered) << c.name;
    }

    // Names are matched exactly: "Submit" with a capital and an empty step both fall back to
    // position 0, the same as "create_version".
    const std::pair<const char *, int> steps[] = {{"create_version", 0}, {"upload_build", 1}, {"submit", 2},
                                                  {"in_review", 3}, {"awaiting_release", 4}, {"Submit", 0}, {"", 0}};
    for (const auto &[step, position] : steps) {
        ReleaseStatusModel stepping;
        stepping.step = step;
        EXPECT_EQ(stepping.stepPosition(), position) << step;
    }
}

// An engine whose answers the test gives, one held call at a time.
struct HeldEngine {
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> answer;
    };
    // The tests below pick calls by index in the order they were sent, which lets them answer an
    // older call after a newer one.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

    EngineCaller caller() const
    {
        return [calls = calls](EngineCall call) -> QCoro::Task<JSONValue> {
            Completion<JSONValue> answer;
            // The stored copy of `answer` and the one awaited below share one result, so the test
            // can finish the call from outside the coroutine.
            calls->push_back({call.tool, call.arguments, answer});
            const JSONValue value = co_await answer;
            co_return value;
        };
    }
};

// Wraps the status the way the engine's answer does. Without a `nextID` the "next" entry is left
// out altogether, not set to null.
JSONValue statusAnswer(const char *step, const char *nextID = nullptr)
{
    JSONValue::Object status{{"step", JSONValue(step)}, {"next_step", JSONValue(QString("About ") + step)}};
    if (nextID)
        status.insert_or_assign("next", JSONValue::object({{"id", JSONValue(nextID)}, {"version", "2.4"}}));
    return JSONValue::object({{"status", JSONValue(status)}});
}

// Gives the store an engine that answers when the test says so, which makes overlapping reads and
// their order repeatable.
class ReleaseStoreTest : public StateTest {
protected:
    void SetUp() override
    {
        m_root = makeStandInRoot(m_engine.caller());
        m_store = std::make_unique<ReleasePanelStore>(m_root.get(), 123);
    }
    void TearDown() override
    {
        // The store points to the root, so it is released before it.
        m_store.reset();
        m_root.reset();
    }
    HeldEngine m_engine;
    std::unique_ptr<AppState> m_root;
    std::unique_ptr<ReleasePanelStore> m_store;
};

TEST_F(ReleaseStoreTest, StaleAndCancelledReadsWriteNothing)
{
    m_store->refresh();
    // No settle() is needed before this check, because refresh() sends its call before it returns.
    ASSERT_EQ(m_engine.calls->size(), 1u);
    EXPECT_EQ((*m_engine.calls)[0].arguments, (JSONValue::Object{{"app_id", JSONValue("123")}}));
    EXPECT_TRUE(m_store->loading());
    m_store->refresh();
    EXPECT_EQ(m_engine.calls->size(), 1u) << "the same key reads once";

    // The revision moves on: a new read, the old one is cancelled.
    m_root->connections().setAscRevision(1);
    // The new revision alone starts the read; the test does not call refresh() again.
    settle();
    ASSERT_EQ(m_engine.calls->size(), 2u);
    (*m_engine.calls)[1].answer.resolve(statusAnswer("submit", "N"));
    settle();
    EXPECT_EQ(m_store->model().step, "submit");
    EXPECT_FALSE(m_store->loading());

    // The old read's answer, or the failure the gateway gives a cancelled call, comes later.
    (*m_engine.calls)[0].answer.resolve(statusAnswer("create_version"));
    // Call 0 is answered with another step than call 1, so a late write would show as
    // "create_version" in the next check.
    settle();
    EXPECT_EQ(m_store->model().step, "submit") << "a superseded answer is dropped";
    m_root->connections().setAscRevision(2);
    settle();
    ASSERT_EQ(m_engine.calls->size(), 3u);
    // Two revisions in a row leave call 2 superseded and call 3 as the read that counts.
    m_root->connections().setAscRevision(3);
    settle();
    (*m_engine.calls)[2].answer.fail(EngineError::toolFailure("ACTION_CANCELLED", "The read was cancelled."));
    settle();
    // The failure belongs to a read nobody waits for any more. Showing it would put an error on
    // screen while the current read may still succeed.
    EXPECT_FALSE(m_store->error()) << "a cancelled read shows no failure";
    EXPECT_TRUE(m_store->loading()) << "the newest read still runs";
    // The newest read ends too, so no call is left waiting when the test is over.
    ASSERT_EQ(m_engine.calls->size(), 4u);
    (*m_engine.calls)[3].answer.resolve(statusAnswer("submit", "N"));
    settle();
    EXPECT_FALSE(m_store->loading());
}

TEST_F(ReleaseStoreTest, HiddenWithoutAppStoreConnectUntilItIsConnected)
{
    m_store->refresh();
    // The engine's code decides, not the words.
    (*m_engine.calls)[0].answer.fail(EngineError::toolFailure(
        "AUTHENTICATION_REQUIRED", "Something about the key.", QString("Add your key in Integrations.")));
    settle();
    EXPECT_TRUE(m_store->hidden());
    EXPECT_FALSE(m_store->error());

    // Changes the connection but not the revision, so the store has to follow both to come out of
    // hiding.
    m_root->connections().setAscConnected(true);
    settle();
    ASSERT_EQ(m_engine.calls->size(), 2u) << "connected: it reads again";
    (*m_engine.calls)[1].answer.resolve(statusAnswer("upload_build", "N"));
    settle();
    EXPECT_FALSE(m_store->hidden());

    // Other failures show their user-facing text, not the raw error JSON.
    const Completion<> reading = m_store->load();
    (*m_engine.calls)[2].answer.fail(EngineError::toolFailure("RATE_LIMITED", "Too many.", std::nullopt));
    // This answers the explicit load() above, which sent call 2 although nothing had changed since
    // the last read. refresh() would have sent nothing.
    settle();
    ASSERT_TRUE(m_store->error());
    // The stored text is the raw error, so both sides go through UserFacingError before they are
    // compared.
    EXPECT_EQ(UserFacingError::fromRaw(m_store->error()->text), UserFacingError::from(std::make_exception_ptr(
                  EngineError::toolFailure("RATE_LIMITED", "Too many.", std::nullopt))))
        << "kept as the engine's error, shown in the user's words";
    EXPECT_FALSE(m_store->hidden());
    EXPECT_EQ(m_store->model().step, "upload_build") << "the earlier status stays";
}

// A create runs once at a time; its failure stays on screen through the read that follows it,
// and the same failure again is a new one (its toast shows again).
TEST_F(ReleaseStoreTest, AFailedActionStaysWorkingThroughItsRereadAndKeepsItsMessage)
{
    // Five calls follow in a fixed order: this status read, a failed create, the read after it, a
    // second failed create and its read. The indexes 0 to 4 below rely on it.
    m_store->refresh();
    (*m_engine.calls)[0].answer.resolve(statusAnswer("create_version"));
    settle();
    m_store->setNewVersion("2.5");
    // Builds an equal error each time, so the two failures can differ in nothing but their
    // occurrence.
    const auto failure = [] { return EngineError::toolFailure("RATE_LIMITED", "Too many.", std::nullopt); };

    m_store->create();
    // Comes before the loop has run, so the first create() must have marked the store as working
    // before it returned.
    m_store->create();
    settle();
    ASSERT_EQ(m_engine.calls->size(), 2u) << "a second click while creating sends nothing";
    EXPECT_EQ((*m_engine.calls)[1].tool, "create_app_version");
    EXPECT_TRUE(m_store->working());
    EXPECT_FALSE(m_store->canCreate());

    (*m_engine.calls)[1].answer.fail(failure());
    settle();
    ASSERT_EQ(m_engine.calls->size(), 3u);
    EXPECT_EQ((*m_engine.calls)[2].tool, "get_release_status") << "what App Store Connect now holds";
    EXPECT_TRUE(m_store->working()) << "working until that read ends";
    ASSERT_TRUE(m_store->error());
    // Copied now, because the error in the store is cleared and replaced later in the test.
    const ScreenError first = *m_store->error();
    (*m_engine.calls)[2].answer.resolve(statusAnswer("create_version"));
    settle();
    EXPECT_FALSE(m_store->working());
    // The comparison includes the occurrence, so the read must leave the error alone and not set
    // an equal one again.
    EXPECT_EQ(m_store->error(), first) << "the read after the failure keeps its message";

    m_store->create();
    settle();
    EXPECT_FALSE(m_store->error()) << "a new attempt clears it";
    (*m_engine.calls)[3].answer.fail(failure());
    settle();
    ASSERT_TRUE(m_store->error());
    EXPECT_EQ(m_store->error()->text, first.text);
    // With the same text alone, the second failure would look like the first one still on screen,
    // and its toast would not show again.
    EXPECT_NE(m_store->error()->occurrence, first.occurrence) << "the same failure again is a new one";
    (*m_engine.calls)[4].answer.resolve(statusAnswer("create_version"));
    settle();
    EXPECT_FALSE(m_store->working());
}

TEST_F(ReleaseStoreTest, ActionTextsAndWhatIsAllowed)
{
    m_store->refresh();
    (*m_engine.calls)[0].answer.resolve(JSONValue::object({{"status", json(R"({"step": "create_version",
        "suggested_version": "2.4"})")}}));
    settle();
    // Spaces and tabs around a number are allowed, but a text made of nothing else counts as
    // empty.
    for (const auto &[typed, allowed] : {std::pair{" \t2.5 ", true}, std::pair{" \t ", false}, std::pair{"", false}}) {
        m_store->setNewVersion(typed);
        EXPECT_EQ(m_store->canCreate(), allowed) << typed;
    }
    m_store->setNewVersion(" 2.5");
    // The two spaces are the title's own and the one typed before 2.5; nothing is trimmed for
    // display.
    EXPECT_EQ(m_store->createTitle(), "Create version  2.5?") << "the dialog shows it as typed";

    EXPECT_TRUE(m_store->canProposeNotes(QString(4000, u'a')));
    // The limit is 4000 scalars, and the limit itself is still allowed.
    EXPECT_FALSE(m_store->canProposeNotes(QString(4001, u'a')));
    // 3999 letters and one emoji make 4000 scalars but 4001 UTF-16 units, so a check on
    // QString::size() would refuse this text.
    EXPECT_TRUE(m_store->canProposeNotes(QString(3999, u'a') + QString::fromUcs4(U"😀")))
        << "counted in Unicode scalars, not UTF-16 units";
    EXPECT_FALSE(m_store->canProposeNotes(" \n \t"));
    // Two scalars, although the QString holds three UTF-16 units, as the emoji needs a surrogate
    // pair.
    EXPECT_EQ(ReleasePanelStore::scalarCount(QString::fromUcs4(U"é😀")), 2);

    // The expected date is built with the machine's own locale, so the test does not depend on
    // English month names.
    EXPECT_EQ(ReleasePanelStore::buildEntry({"b", QString("45"), QString("2.4"), QString("2026-03-01T10:00:00Z")}),
              QString("2.4 (45) · ") + QLocale().toString(QDate(2026, 3, 1), QStringLiteral("MMM d, yyyy")));
    // A missing number shows as "?", while a missing version and an unreadable date leave their
    // places empty and keep the separators.
    EXPECT_EQ(ReleasePanelStore::buildEntry({"b", std::nullopt, std::nullopt, QString("not a date")}), " (?) · ");
}

// Over the engine and the stand-in: without a saved key the panel hides; a saved key App Store
// Connect refuses is a failure the panel shows, with the way to fix it.
TEST_F(ChangesTest, ReleasePanelHidesOnlyWithoutAKey)
{
    const struct {
        const char *name;
        SavedKey saved;
        bool hides;
    } cases[] = {{"no key", SavedKey::None, true}, {"a refused key", SavedKey::Stranger, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces what SetUp() started with the known key. The panel of the row before has
        // already been destroyed at the end of the loop body.
        start(std::nullopt, c.saved);
        ReleasePanel panel(m_root.get(), 100000001);
        panel.resize(600, 300);
        panel.show();
        ReleasePanelStore &store = *panel.store();
        // Ends on either outcome, so a wrong one is reported by the comparisons below and not as a
        // timeout.
        ASSERT_TRUE(waitUntil([&] { return store.hidden() || store.error(); }));
        settle();
        EXPECT_EQ(store.hidden(), c.hides);
        EXPECT_EQ(panel.isVisible(), !c.hides);
        EXPECT_EQ(store.error().has_value(), !c.hides);
        if (!c.hides) {
            // The raw text must still carry enough of the engine's error for its cause to be
            // recognised as a key problem.
            EXPECT_EQ(UserFacingError::fromRaw(store.error()->text).title, "Reconnect your account")
                << store.error()->text.toStdString();
            renderToPNG(panel, "release-panel-key-refused", QSize(600, 300));
        }
    }
}

// The walk over the engine and the stand-in.
class ReleaseWalkTest : public ChangesTest {
protected:
    void SetUp() override
    {
        ChangesTest::SetUp();
        // Only the live 2.3, in English and German.
        m_asc->control("/_control/listing", json(R"({"app_id": "100000001", "listing": {
            "name": "Pulse Fitness Tracker", "bundleId": "com.example.app100000001", "primaryLocale": "en-US",
            "appInfos": [{"id": "info-live", "state": "READY_FOR_DISTRIBUTION",
                          "localizations": {"en-US": {"name": "Pulse Fitness Tracker"}}}],
            "versions": [{"id": "v-live", "versionString": "2.3", "state": "READY_FOR_SALE", "platform": "IOS",
                          "localizations": {"en-US": {"keywords": "fitness", "whatsNew": "Fixes."},
                                            "de-DE": {"keywords": "fitness", "whatsNew": "Fehler."}}}]}})"));
    }
};

TEST_F(ReleaseWalkTest, CreateWaitForABuildSubmitAndFollowTheReview)
{
    ReleasePanel panel(m_root.get(), 100000001);
    int asked = 0;
    // Takes the place of the confirmation dialog, which would otherwise wait for a user. Returning
    // true is the user's yes.
    panel.setConfirm([&](QWidget *, const QString &title, const QString &message, const QString &) {
        ++asked;
        EXPECT_EQ(title, "Create version 2.4?");
        EXPECT_TRUE(message.startsWith("Adds version 2.4 in App Store Connect")) << message.toStdString();
        return true;
    });
    panel.resize(600, 500);
    panel.show();
    ReleasePanelStore &store = *panel.store();
    // Not loading is also true before a first read, so the step must be filled in too.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && !store.model().step.isEmpty(); }));
    settle();
    EXPECT_EQ(store.model().step, "create_version");
    EXPECT_EQ(panel.versionField()->text(), "2.4") << "the suggestion";
    EXPECT_EQ(panel.stepLabelsText(), "circle.inset.filled,circle,circle");
    renderToPNG(panel, "release-panel-create", QSize(600, 260));

    // Kept from before the click, to show that the create itself moved the revision on.
    const std::int64_t revision = m_root->connections().ascRevision();
    panel.createButton()->click();
    // Checked right after the click, so the question is asked within it and before the engine is
    // called.
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(waitUntil([&] { return store.model().step == "upload_build" && !store.working(); }))
        << store.model().step.toStdString();
    settle();
    EXPECT_GT(m_root->connections().ascRevision(), revision) << "other screens read again";
    ASSERT_TRUE(store.model().next);
    EXPECT_EQ(store.model().next->version, "2.4");
    EXPECT_EQ(store.uploadGuidance(),
              "In Xcode: Product → Archive → Distribute App. It appears here once Apple finishes processing (about 15 min).");

    // A build arrives: read again, it is offered and chosen.
    m_asc->control("/_control/build", json(R"({"app_id": "100000001",
        "build": {"id": "b-46", "number": "46", "version": "2.4", "uploadedDate": "2026-03-03T10:00:00Z"}})"));
    store.load();
    ASSERT_TRUE(waitUntil([&] { return store.model().step == "submit" && !store.loading(); }));
    settle();
    // Nothing was chosen before, so the arriving build is picked without a click.
    EXPECT_EQ(store.model().buildID, QString("b-46"));
    // Both locales come from the live 2.3, and the new version starts without notes for either.
    EXPECT_EQ(store.model().blockers,
              (QStringList{"Release notes missing for de-DE", "Release notes missing for en-US"}));
    EXPECT_FALSE(panel.submitButton()->isEnabled()) << "blockers keep it off";
    EXPECT_EQ(store.editorTitle(), "What's New · 2 languages missing");

    // Release notes are staged changes; the notes are written elsewhere here.
    panel.notesToggle()->click();
    settle();
    // Checked after the toggle has opened the notes; the lines below use this editor without
    // asking again.
    ASSERT_NE(panel.noteEditor("en-US"), nullptr);
    panel.noteEditor("en-US")->setPlainText("Weekly goals.");
    settle();
    EXPECT_TRUE(panel.reviewNotesButton("en-US")->isEnabled());
    panel.reviewNotesButton("en-US")->click();
    ASSERT_TRUE(waitUntil([&] { return panel.changeCard() != nullptr && !store.working(); }))
        << panel.errorText().toStdString();
    settle();
    // The proposal stays pending through the rest of the walk. The notes reach the listing through
    // the control requests below and not by applying it.
    EXPECT_EQ(store.model().staged->status, "pending");
    renderToPNG(panel, "release-panel-submit", QSize(600, 900));

    // Names no locale and fills the English notes; the next request fills the German ones. Both
    // are needed, since one missing language would keep submitting blocked.
    m_asc->control("/_control/listing", json(R"({"app_id": "100000001", "target": "editable",
        "fields": {"whatsNew": "Weekly goals."}})"));
    m_asc->control("/_control/listing", json(R"({"app_id": "100000001", "target": "editable", "locale": "de-DE",
        "fields": {"whatsNew": "Wochenziele."}})"));
    store.load();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.model().blockers.isEmpty(); }));
    settle();
    EXPECT_EQ(panel.noteEditor("en-US")->toPlainText(), "Weekly goals.");
    EXPECT_TRUE(panel.submitButton()->isEnabled());
    // Replaces the handler for the create, whose expected title would not fit this question. The
    // message gives the build's number, 46, and not its id, b-46.
    panel.setConfirm([&](QWidget *, const QString &title, const QString &message, const QString &) {
        EXPECT_EQ(title, "Submit version 2.4 for review?");
        EXPECT_EQ(message, "Sends build 46 and your listing to Apple. You can't edit it while it's in review.");
        return true;
    });
    panel.submitButton()->click();
    // The step alone is not enough: the store stays working until the read after the submit has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return store.model().step == "in_review" && !store.working(); }))
        << panel.errorText().toStdString();
    settle();
    EXPECT_EQ(panel.stepLabelsText(), "checkmark.circle.fill,checkmark.circle.fill,checkmark.circle.fill");
    EXPECT_FALSE(panel.submitButton()->isVisibleTo(&panel)) << "no action row in review";
    inBothLooks([&](const QString &suffix) { renderToPNG(panel, "release-panel-review" + suffix, QSize(600, 300)); });
}

TEST_F(ReleaseWalkTest, SubmitWithoutTheApprovalTokenIsRefusedAndNothingMoves)
{
    // The chat's way to the engine sends no approval: the engine refuses the approval tools.
    const EngineClient::TextResult refused = await(m_root->requests().callToolText(
        "submit_for_review", {{"app_id", "100000001"}, {"version_id", "v-live"}, {"build_id", "b"}}));
    EXPECT_TRUE(refused.isError);
    // The ids sent do not name a build that exists, yet the answer speaks of the approval, so that
    // is what this call was refused for.
    EXPECT_TRUE(refused.text.contains("USER_APPROVAL_REQUIRED")) << refused.text.toStdString();

    // A failed create shows the error and reads the status again, keeping the message.
    ReleasePanel panel(m_root.get(), 100000001);
    panel.setConfirm([](QWidget *, const QString &, const QString &, const QString &) { return true; });
    panel.show();
    ReleasePanelStore &store = *panel.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && !store.model().step.isEmpty(); }));
    settle();
    // The field accepts this number and the create button sends it; the refusal comes back as the
    // answer to the create.
    store.setNewVersion("2.4-beta");
    panel.createButton()->click();
    // The store is working from the click until the read after the failure ends, so this one wait
    // covers both calls.
    ASSERT_TRUE(waitUntil([&] { return !store.working(); }));
    settle();
    ASSERT_TRUE(store.error());
    EXPECT_FALSE(panel.errorText().isEmpty());
    EXPECT_EQ(store.model().step, "create_version");
    // A read the user asks for clears the message when it succeeds, unlike the read that follows a
    // failed action by itself.
    store.load();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    settle();
    EXPECT_FALSE(store.error()) << "the next successful read clears it";
}

} // namespace

namespace {

TEST_F(ReleaseStoreTest, AProposalAnswerWithoutAChangeIsAProtocolError)
{
    // No refresh() comes first, so the proposal is call 0.
    m_store->proposeNotes("en-US", "Fixes.");
    ASSERT_EQ(m_engine.calls->size(), 1u);
    EXPECT_EQ((*m_engine.calls)[0].tool, "propose_listing_change");
    (*m_engine.calls)[0].answer.resolve(JSONValue(JSONValue::Object{{"ok", JSONValue(true)}}));
    settle();
    // The engine said ok but sent no change. Without an error the user would see the proposal end
    // and nothing to review.
    ASSERT_TRUE(m_store->error());
    EXPECT_EQ(m_store->error()->text, "Engine protocol error: Missing release-note proposal");
    EXPECT_FALSE(m_store->working());
    EXPECT_FALSE(m_store->model().staged);
}

// Opened without App Store Connect the panel hides itself; the sheet says why and where to go.
TEST_F(ReleaseStoreTest, TheSheetSaysWhenAppStoreConnectIsNotConnected)
{
    // The sheet deletes itself when it closes, and the QPointer then turns null, which the end of
    // the test checks.
    QPointer<ReleaseSheet> sheet = new ReleaseSheet(m_root.get(), 123, "Pulse Fitness");
    sheet->show();
    settle();
    EXPECT_FALSE(sheet->notConnected()->isVisible()) << "nothing said before the engine answered";
    ASSERT_EQ(m_engine.calls->size(), 1u);
    (*m_engine.calls)[0].answer.fail(EngineError::toolFailure(
        "AUTHENTICATION_REQUIRED", "App Store Connect is not configured.", QString("Add your key in Integrations.")));
    settle();
    EXPECT_FALSE(sheet->releasePanel()->isVisible());
    EXPECT_TRUE(sheet->notConnected()->isVisible());
    EXPECT_GE(sheet->minimumWidth(), ReleaseSheet::sheetMinimumWidth);
    inBothLooks([&](const QString &suffix) {
        // Lets the change of look reach the widgets before the picture is taken.
        settle();
        renderToPNG(*sheet, "release-sheet-not-connected" + suffix, sheet->size());
    });
    sheet->connectButton()->click();
    settle();
    // The button does two things, and both are checked: it leads to the page where the key is
    // added, and it closes the sheet.
    EXPECT_EQ(m_root->navigation().route(), Route::Integrations);
    EXPECT_FALSE(sheet) << "and the sheet closes";
    // Does nothing once the sheet has deleted itself, and frees it if the check above failed and
    // it is still there.
    delete sheet.data();
}

} // namespace
