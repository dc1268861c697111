// The listing checks: the loader and its keyword hand-over, the health card, the checks panel
// with its filters, the live check under a draft, and "Fix with AI", over an engine whose
// answers the test writes, and once over the real engine and the App Store Connect stand-in.
#include "AppChanges/ChangesTestSupport.h"

#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "Kit/AsyncButton.h"
#include "Kit/HChip.h"
#include "Kit/HDropdown.h"
#include "Listing/DraftLintStrip.h"
#include "Listing/LintFindingRow.h"
#include "Listing/LintLevelBadge.h"
#include "Kit/LoadFailed.h"
#include "Listing/ListingHealthCard.h"
#include "Listing/ListingLintLoader.h"
#include "Listing/ListingLintPanel.h"

#include <QAbstractButton>
#include <QLabel>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Scripted JSON goes in and widget state, label texts and recorded engine calls come out. The
// builders below make answers in the shape the decoder reads, and the fixture's engine looks them
// up by tool name at the moment of each call, so a test steers the next check by changing the
// answer or the failure set first. Widgets and loader share that one app state, and a check is
// triggered by showing a widget, by a changed revision or sync, or by a click. Results arrive
// through the event loop, which is why assertions follow a wait.
const SavedApp pulse{100000001, "Pulse", "Dev", std::nullopt, std::nullopt};

// The message and fix texts are built from the rule name, so a test can predict them: rule
// "kw_space" gives "Message of kw_space.", which the chat test later finds inside the prepared
// prompt.
JSONValue finding(const char *rule, const char *level, const char *field, int impact = 4)
{
    return JSONValue::object({{"rule", rule}, {"level", level}, {"source", "Apple rule"},
                              {"field", field}, {"impact", impact},
                              {"message", QString("Message of %1.").arg(rule)},
                              {"fix", QString("Fix of %1.").arg(rule)},
                              {"fixed_value", "Pulse: Step Counter"}, {"evidence", JSONValue::array({})}});
}

// The locale is fixed to en-US whatever locale was asked for, so tests of the request look at the
// recorded arguments and not at the answer. The keyword source defaults to the readable one;
// "private" brings up the card's note.
JSONValue lint(int score, JSONValue::Array findings, JSONValue::Array skipped = {},
               const char *keywordSource = "app_store_connect")
{
    return JSONValue::object({{"score", score}, {"locale", "en-US"}, {"keyword_field_source", keywordSource},
                              {"findings", JSONValue(std::move(findings))}, {"skipped", JSONValue(std::move(skipped))}});
}

// Dereferences the decoder's result without a check, so the JSON passed in must decode, which
// means it needs a score.
ListingLint decoded(const JSONValue &json) { return *ListingLint::decode(json); }

// A state whose engine answers are written by the test and whose calls are recorded.
class ListingChecks : public StateTest {
protected:
    void SetUp() override
    {
        installLook();
        // The answer is looked up at call time and not when the state is made. That lets a test
        // clear a failure or swap an answer halfway and see the next call use it.
        m_state = makeRoot(false, std::nullopt, [this](const QString &tool, const JSONValue::Object &args) {
            // Recorded before the failure check, so a call that throws still counts. The keyword
            // hand-over test depends on this when it expects the failing set_keyword_field in the
            // list.
            m_calls.push_back({tool, args});
            if (m_fail.contains(tool))
                throw EngineError::toolFailure("STORE_UNAVAILABLE", "The store did not answer.");
            const auto answer = m_answers.find(tool);
            // A tool without a scripted answer gets an empty object, which for lint_listing would
            // lack a score and so end in a protocol error.
            return answer == m_answers.end() ? JSONValue(JSONValue::Object{}) : answer->second;
        });
    }

    // The tool names in call order, with repeats kept, so one comparison checks both what was
    // called and in which sequence.
    QStringList tools() const
    {
        QStringList names;
        for (const auto &[tool, args] : m_calls)
            names.append(tool);
        return names;
    }

    std::unique_ptr<AppState> m_state;
    std::vector<std::pair<QString, JSONValue::Object>> m_calls;
    std::map<QString, JSONValue> m_answers;
    QSet<QString> m_fail;
    // The fixture keeps no handle to this clock, so no test can move time on for the toasts.
    ErrorToastCenter m_toasts{std::make_shared<ManualClock>()};
};

TEST(ListingCheckLook, ScoresTurnIntoVerdictsAndColours)
{
    // Each band is tested at its edges: 85 and 65 are the lowest scores of their bands, while 84
    // and 64 already fall into the band below.
    const struct {
        int score;
        const char *verdict;
        ColorPair color;
    } cases[] = {{85, "Healthy", Theme::success}, {84, "Needs work", Theme::warning},
                 {65, "Needs work", Theme::warning}, {64, "Poor", Theme::danger}};
    for (const auto &c : cases) {
        EXPECT_EQ(ListingLint::grade(c.score), c.verdict);
        EXPECT_EQ(LintScoreRing::color(c.score), c.color);
    }
    EXPECT_EQ(LintLevelBadge::look(ListingLint::Level::Error).symbol, Icon::XmarkOctagonFill);
    EXPECT_EQ(LintLevelBadge::look(ListingLint::Level::Tip).color, Theme::accent);
    ListingLint::Finding f;
    f.field = "keywords";
    f.impact = 4;
    // The caption joins the field's display name and the impact as a loss: field "keywords" with
    // impact 4 reads as minus four points, written with a real minus sign and not a hyphen.
    EXPECT_EQ(LintFindingRow::caption(f), "Keywords · −4 points");
}

TEST_F(ListingChecks, TheSavedKeywordFieldGoesBeforeEveryCheck)
{
    m_answers["lint_listing"] = lint(90, {});
    // The storefront decides the locale of the check: DE must arrive at the engine as de-DE.
    // Nothing is saved under the keyword key yet, so the first load makes a single call.
    m_state->navigation().setStorefront("DE");
    await(ListingLintLoader::load(m_state.get(), pulse.id));
    EXPECT_EQ(tools(), QStringList{"lint_listing"});
    EXPECT_EQ(JSONValue(m_calls[0].second),
              JSONValue::object({{"app_id", "100000001"}, {"locale", "de-DE"}}));

    m_state->defaults()->set("keywordField.100000001", JSONValue(" "));
    // A refused hand-over must not stop the check. It also must not count as done: the second load
    // below sends the keyword field again before checking.
    m_fail.insert("set_keyword_field");
    await(ListingLintLoader::load(m_state.get(), pulse.id));
    await(ListingLintLoader::load(m_state.get(), pulse.id));
    EXPECT_EQ(tools(), (QStringList{"lint_listing", "set_keyword_field", "lint_listing",
                                    "set_keyword_field", "lint_listing"}));
    // The single space arrives unchanged, so a saved value is neither trimmed nor treated as
    // missing.
    EXPECT_EQ(JSONValue(m_calls[1].second),
              JSONValue::object({{"app_id", "100000001"}, {"value", " "}}));
}

TEST_F(ListingChecks, AnAnswerWithoutAScoreIsAProtocolError)
{
    // The findings list is present and valid, so the missing score alone has to cause the error.
    m_answers["lint_listing"] = JSONValue::object({{"findings", JSONValue::array({})}});
    try {
        await(ListingLintLoader::load(m_state.get(), pulse.id));
        FAIL() << "it loaded";
    } catch (const EngineError &error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::ProtocolError);
        EXPECT_EQ(error.description(), "Engine protocol error: lint_listing returned no score");
    }
}

TEST_F(ListingChecks, TheHealthCardShowsTheFirstThreeFindings)
{
    // Five findings for three rows. The third row must be the tip "c" although the warning "e"
    // comes later, which shows that the card keeps the engine's order and does not sort by level.
    m_answers["lint_listing"] = lint(72, {finding("a", "error", "title"), finding("b", "warning", "keywords"),
                                          finding("c", "tip", "subtitle"), finding("d", "tip", "description"),
                                          finding("e", "warning", "keywords")});
    ListingHealthCard card(m_state.get(), pulse, std::nullopt, m_toasts);
    // Read before the event loop has run, so the card must start out as loading by itself.
    EXPECT_EQ(card.shown(), ListingHealthCard::Shown::Loading);
    shoot(card, "health-card-loading", 460);
    ASSERT_TRUE(waitUntil([&] { return card.shown() == ListingHealthCard::Shown::Result; }));
    ASSERT_EQ(card.findingRows().size(), 3);
    EXPECT_EQ(card.findingRows()[2]->finding().rule, "c");
    EXPECT_TRUE(card.findingRows()[0]->fixButton());
    shoot(card, "health-card", 460);

    // A new sync checks again; the same one does not.
    const auto before = m_calls.size();
    // The call count is taken beforehand, so the wait below asks for exactly one more check and
    // not just for some call.
    SyncSummary sync;
    sync.date = QDateTime::fromSecsSinceEpoch(1760000000);
    m_state->sync().setLastSync(sync);
    ASSERT_TRUE(waitUntil([&] { return m_calls.size() == before + 1; }));
    m_state->navigation().setStorefront("US");
    // A call that should not happen cannot be waited for, so the loop runs for 50 ms to give an
    // unwanted one time to show up in the count.
    spinEventLoop(50);
    EXPECT_EQ(m_calls.size(), before + 1);

    // The button does two things: it stores which tab the keywords screen opens on, then navigates
    // there. Both are checked, as the route alone would not tell the tab.
    card.seeAllButton()->click();
    EXPECT_EQ(m_state->defaults()->value("keywordsTab"), JSONValue("Optimize"));
    EXPECT_EQ(m_state->navigation().route(), Route(Route::Keywords));
}

TEST_F(ListingChecks, ACleanListingAndAPrivateKeywordField)
{
    m_answers["lint_listing"] = lint(100, {}, {}, "private");
    ListingHealthCard card(m_state.get(), pulse, std::nullopt, m_toasts);
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.shown() == ListingHealthCard::Shown::Result; }));
    EXPECT_TRUE(card.findingRows().isEmpty());
    const QImage image = shoot(card, "health-card-clean", 460);
    // The labels are matched by text and not by visibility. The note is matched by its beginning,
    // so the rest of its wording may change.
    bool hasNote = false;
    for (auto *label : card.findChildren<QLabel *>())
        hasNote = hasNote || label->text().startsWith("Keyword field not checked");
    EXPECT_TRUE(hasNote);
    bool hasEmpty = false;
    for (auto *label : card.findChildren<QLabel *>())
        hasEmpty = hasEmpty || label->text() == "No issues found";
    EXPECT_TRUE(hasEmpty);
}

TEST_F(ListingChecks, AFailedCheckPostsItsErrorOnceAndRetries)
{
    m_fail.insert("lint_listing");
    ListingHealthCard card(m_state.get(), pulse, std::nullopt, m_toasts);
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.shown() == ListingHealthCard::Shown::Error; }));
    // A second wait, since the toast may come up later than the card's own error state.
    ASSERT_TRUE(waitUntil([&] { return m_toasts.toast().has_value(); }));
    EXPECT_EQ(m_toasts.toast()->kind, ToastKind::Error);
    ASSERT_TRUE(m_toasts.toast()->retry);
    // The card is not left empty for when the toast has gone: it says what failed, with its
    // own retry.
    ASSERT_NE(card.failure(), nullptr);
    EXPECT_TRUE(card.failure()->isVisibleTo(&card));
    ASSERT_NE(card.failure()->retryButton(), nullptr);
    shoot(card, "health-card-failed", 460);
    // The failure is lifted and the answer set before the retry, because the engine consults both
    // as soon as the retry calls it.
    m_fail.clear();
    m_answers["lint_listing"] = lint(88, {});
    m_toasts.retry();
    ASSERT_TRUE(waitUntil([&] { return card.shown() == ListingHealthCard::Shown::Result; }));
    EXPECT_EQ(card.store().result()->score, 88);
}

TEST_F(ListingChecks, APresetCallsNoEngine)
{
    const ListingLint preset = decoded(lint(70, {finding("a", "warning", "keywords")}));
    ListingHealthCard card(m_state.get(), pulse, preset, m_toasts);
    ListingLintPanel panel(m_state.get(), pulse, preset, m_toasts);
    DraftLintStrip strip(m_state.get(), std::make_shared<ManualClock>());
    // The card and panel take their preset in the constructor; the strip gets it through its
    // check, which also unfolds it, as the expectation below shows.
    strip.check().setPreset(preset);
    shoot(card, "preset-card", 460);
    shoot(panel, "preset-panel", 640);
    EXPECT_TRUE(strip.check().expanded());
    EXPECT_EQ(card.shown(), ListingHealthCard::Shown::Result);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(ListingChecks, ThePanelFiltersByLevelAndField)
{
    // The expected chips follow from this list: two errors, one warning and two keywords findings
    // among four, so "All 4", "Errors 2" and "Tips 1".
    m_answers["lint_listing"] = lint(61, {finding("a", "error", "title"), finding("b", "warning", "keywords"),
                                          finding("c", "error", "keywords"), finding("d", "tip", "subtitle")},
                                     {JSONValue::object({{"rule", "r1"}, {"reason", "Promotional text is not public."}}),
                                      JSONValue::object({{"rule", "r2"}, {"reason", "The subtitle is not public."}})});
    ListingLintPanel panel(m_state.get(), pulse, std::nullopt, m_toasts);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.store().result().has_value(); }));
    settle();
    ASSERT_EQ(panel.levelChips().size(), 4);
    EXPECT_EQ(panel.levelChips()[0]->text(), "All 4");
    EXPECT_EQ(panel.levelChips()[1]->text(), "Errors 2");
    EXPECT_EQ(panel.levelChips()[3]->text(), "Tips 1");
    EXPECT_EQ(panel.findingRows().size(), 4);
    QList<QVariant> values;
    for (const HOption &option : panel.fieldDropdown()->options())
        values.append(option.value);
    // "keywords" is named by two findings but listed once, and "subtitle" stands before it
    // although its finding comes last, so the list has its own field order.
    EXPECT_EQ(values, (QList<QVariant>{"all", "title", "subtitle", "keywords"}));
    shoot(panel, "lint-panel", 640);

    // Level and field filters combine. The one warning concerns keywords and the one title finding
    // is an error, so warning plus title leaves nothing.
    panel.levelChips()[2]->click();
    EXPECT_EQ(panel.levelFilter(), ListingLint::Level::Warning);
    panel.setFieldFilter("title");
    settle();
    EXPECT_TRUE(panel.findingRows().isEmpty());
    bool nothing = false;
    for (auto *label : panel.findChildren<QLabel *>())
        nothing = nothing || (label->isVisibleTo(&panel) && label->text() == "Nothing matches these filters");
    EXPECT_TRUE(nothing);
    shoot(panel, "lint-panel-filtered", 640);
    // A second click on the active chip clears the level filter. The title filter is still set, so
    // one row, the error "a", comes back.
    panel.levelChips()[2]->click();
    EXPECT_FALSE(panel.levelFilter());
    EXPECT_EQ(panel.findingRows().size(), 1);

    ASSERT_TRUE(panel.skippedToggle());
    EXPECT_EQ(static_cast<QAbstractButton *>(panel.skippedToggle())->text(), "Not checked (2)");
    static_cast<QAbstractButton *>(panel.skippedToggle())->click();
    EXPECT_TRUE(panel.showsSkipped());
    shoot(panel, "lint-panel-skipped", 640);

    // A new revision checks again; the field filter stays although no finding names it now.
    m_answers["lint_listing"] = lint(90, {finding("b", "warning", "keywords")});
    m_state->connections().setAscRevision(1);
    // The wait reads the result directly, so the panel has to keep the old result in place while
    // the new check runs.
    ASSERT_TRUE(waitUntil([&] { return panel.store().result()->score == 90; }));
    settle();
    EXPECT_EQ(panel.fieldFilter(), "title");
    EXPECT_TRUE(panel.findingRows().isEmpty());
    EXPECT_FALSE(panel.skippedToggle());

    // "Check again" runs outside the key.
    const auto before = m_calls.size();
    // Neither the revision nor the app has changed here, so the one extra call can come only from
    // the button.
    panel.checkAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return m_calls.size() == before + 1; }));
}

TEST_F(ListingChecks, TheDraftIsCheckedOnlyAfterAPause)
{
    auto clock = std::make_shared<ManualClock>();
    DraftLintStrip strip(m_state.get(), clock);
    m_answers["lint_draft"] = lint(96, {});
    strip.setDraft("en-US", {{"name", "Pulse"}, {"keywords", "a"}}, std::nullopt);
    clock->advance(std::chrono::milliseconds(300));
    strip.setDraft("en-US", {{"name", "Pulse"}, {"keywords", "ab"}}, std::nullopt);
    // 600 ms have passed since the first draft but 300 since the second. A wait counted from the
    // first would have fired at 400, so an empty call list proves the restart.
    clock->advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_TRUE(m_calls.empty()) << "typing on restarts the wait";
    // This completes 400 ms after the last edit, and one call goes out, carrying the newer text.
    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return strip.check().result().has_value(); }));
    ASSERT_EQ(m_calls.size(), 1u);
    // The editor's "name" is sent as "title", and without an app id the request leaves that
    // argument out.
    EXPECT_EQ(JSONValue(m_calls[0].second),
              JSONValue::object({{"locale", "en-US"},
                                 {"fields", JSONValue::object({{"title", "Pulse"}, {"keywords", "ab"}})}}));
    settle();
    ASSERT_TRUE(strip.toggle());
    EXPECT_FALSE(strip.toggle()->isEnabled()) << "nothing to fold open";
    shoot(strip, "draft-strip-clean", 520);

    // A new app id alone is no new draft; a failed check keeps the last result.
    strip.setDraft("en-US", {{"name", "Pulse"}, {"keywords", "ab"}}, QString("100000001"));
    clock->advance(std::chrono::milliseconds(400));
    settle();
    EXPECT_EQ(m_calls.size(), 1u);
    // The failing call is recorded before it throws, so the count reaches 2, and the settle
    // afterwards lets the error arrive before the old score of 96 is checked.
    m_fail.insert("lint_draft");
    strip.setDraft("en-US", {{"name", "Pulse"}, {"keywords", "abc"}}, QString("100000001"));
    clock->advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(waitUntil([&] { return m_calls.size() == 2; }));
    EXPECT_EQ(m_calls[1].second.at("app_id"), JSONValue("100000001"));
    settle();
    EXPECT_EQ(strip.check().result()->score, 96);

    m_fail.clear();
    m_answers["lint_draft"] = lint(70, {finding("k", "warning", "keywords"), finding("t", "tip", "subtitle")});
    strip.setDraft("en-US", {{"name", "Pulse"}, {"keywords", "abcd"}}, QString("100000001"));
    clock->advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(waitUntil([&] { return strip.check().result()->score == 70; }));
    settle();
    // Findings do not open the strip by themselves: the rows are made when the toggle is clicked.
    EXPECT_TRUE(strip.findingRows().isEmpty());
    shoot(strip, "draft-strip-folded", 520);
    strip.toggle()->click();
    EXPECT_EQ(strip.findingRows().size(), 2);
    shoot(strip, "draft-strip-open", 520);
}

TEST_F(ListingChecks, FixWithAIOpensANewChatWithTheFinding)
{
    m_answers["lint_listing"] = lint(72, {finding("kw_space", "warning", "keywords")});
    ListingLintPanel panel(m_state.get(), pulse, std::nullopt, m_toasts);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.findingRows().size() == 1; }));
    panel.findingRows()[0]->fixButton()->click();
    ChatStore *chat = ChatStore::of(*m_state);
    ASSERT_TRUE(chat->pendingContext());
    // The label is put together from the app's name, the locale in the answer and the finding's
    // field, so the user can see what the chat is about.
    EXPECT_EQ(chat->pendingContext()->label, "Listing check · Pulse · en-US · Keywords");
    EXPECT_TRUE(chat->pendingContext()->text.contains("\"app_id\""));
    EXPECT_EQ(chat->composerPrefill(),
              QString("Fix this keywords issue: Message of kw_space. Propose the change for me to approve."));
    // No chat is selected, so the message will start a new one. The text waits in the composer
    // until the user sends it.
    EXPECT_FALSE(chat->currentID());
    EXPECT_EQ(m_state->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(tools(), QStringList{"lint_listing"}) << "nothing goes to the model";
}

// The real engine reads the listing from the stand-in.
class ListingChecksEngine : public ChangesTest {
protected:
    // The app root and the toasts used below come from ChangesTest, so its set-up has to run as
    // well.
    void SetUp() override
    {
        installLook();
        ChangesTest::SetUp();
    }
};

TEST_F(ListingChecksEngine, ChecksTheLiveListing)
{
    ListingLintPanel panel(m_root.get(), pulse, std::nullopt, m_toasts);
    panel.show();
    // Waiting for either outcome ends the test promptly when the check fails, and the next line
    // then prints the error instead of a bare timeout.
    ASSERT_TRUE(waitUntil([&] { return panel.store().result() || panel.store().error(); }));
    ASSERT_TRUE(panel.store().result()) << panel.store().error()->text.toStdString();
    const ListingLint &result = *panel.store().result();
    EXPECT_EQ(result.locale, "en-US");
    EXPECT_EQ(result.keywordSource, QString("app_store_connect"));
    // Only the range is checked, since the exact score belongs to the engine's rules and may move
    // with them.
    EXPECT_GT(result.score, 0);
    EXPECT_LE(result.score, 100);
    settle();
    shoot(panel, "lint-panel-engine", 640);
}

} // namespace
