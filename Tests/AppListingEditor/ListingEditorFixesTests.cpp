// The editor's AI review over a fake one-shot provider, the saving of its fixes, the history's
// draft sink and the CSV import of file bytes, all over a recording engine.
#include "AI/ReviewAIProvider.h"
#include "AppState/StateTestSupport.h"
#include "Engine/EngineError.h"
#include "EngineAPI/RecordingEngine.h"
#include "Kit/ErrorToastCenter.h"
#include "Listing/ListingEditorStore.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

constexpr std::int64_t appID = 42;

// The subtitle "Old" is what answer() repeats as its "before", so a change built there fits the
// listing the fixture has loaded.
const char *myListing = R"({"languages": ["de-DE", "en-US"],
    "app_infos": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"name": {"value": "Pulse"}, "subtitle": {"value": "Old"}}}]})";

// Builds a complete reply with one subtitle change, so a test varies just the proposed text. It
// goes through JSONValue, which takes care of the escaping, and not through pasted strings.
QString answer(const QString &after)
{
    return QString::fromUtf8(
        JSONValue::object({{"needs_changes", true},
                           {"summary", "The subtitle has room."},
                           {"changes", JSONValue::array({JSONValue::object({{"field", "subtitle"},
                                                                            {"before", "Old"},
                                                                            {"after", after},
                                                                            {"reason", "Uses the room."}})})},
                           {"unresolved", JSONValue::array({})}})
            .serialize());
}

// Answers with a fixed text and remembers what it was asked; `during` runs while it "waits".
class FakeProvider final : public ReviewAIProvider {
public:
    QString reply;
    std::function<void()> during;
    // completeJSON is const in the interface, so what it records has to be mutable.
    mutable int calls = 0;
    mutable QString user;

    QString label() const override { return QStringLiteral("Fake · model"); }
    int contextTokens() const override { return 1000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString, QString user, JSONValue,
                                                 CancellationToken) const override
    {
        ++calls;
        // The parameter hides the member of the same name. Without `this->` the line would assign
        // the parameter to itself and the tests would read an empty prompt.
        this->user = user;
        if (during)
            during();
        co_return ReviewAICompletion{reply, QStringLiteral("fake-1")};
    }
};

class ListingEditorFixesTest : public StateTest {
protected:
    // Leaves the store with en-US loaded and nothing recorded. The grid starts with a column for
    // each known field and no rows, so the row the tests edit comes from loadLocale. The closing
    // clear() removes the calls of that load, which lets a test count sent calls from zero.
    ListingEditorFixesTest()
    {
        m_store.setApp(SavedApp{appID, QStringLiteral("Pulse")});
        m_store.setRequests(&m_root->requests());
        QStringList keys;
        for (const BulkEdit::Field &field : BulkEdit::fields())
            keys.append(field.key);
        m_store.setGrid(BulkEdit::Grid(keys, {}));
        m_store.setProviderSource([this]() -> std::shared_ptr<const ReviewAIProvider> {
            if (!m_connected)
                return nullptr;
            // Aliasing an empty shared_ptr gives a non-null pointer that owns nothing. The store
            // sees a connection, and releasing the pointer never deletes the fixture's member.
            return std::shared_ptr<const ReviewAIProvider>(std::shared_ptr<void>(), &m_provider);
        });
        m_store.setComparisonSource([this](std::int64_t, int) -> QCoro::Task<QStringList> {
            if (m_duringResearch)
                m_duringResearch();
            co_return m_competitors;
        });
        m_engine.answer([this](const QString &tool, const JSONValue::Object &) {
            // The set is looked up at each call, so a test can make a tool fail, or work again,
            // after the store is set up.
            if (m_failing.contains(tool))
                throw EngineError::tool(tool + QStringLiteral(" failed"));
            return tool == QStringLiteral("get_my_listing") ? json(myListing) : json("{}");
        });
        await(loading(m_store.loadLocale("en-US")));
        m_engine.clear();
    }

    static QCoro::Task<> loading(Completion<> done) { co_await done; }

    // Runs a review to its end by turning the event loop. The limit of 10000 turns makes a review
    // that never ends a failure and not a hang. The assertion returns from this helper only, so
    // the calling test goes on to its own checks.
    void review()
    {
        m_store.fixWithAI();
        for (int turn = 0; m_store.generating() && turn < 10000; ++turn)
            QApplication::processEvents();
        ASSERT_FALSE(m_store.generating());
    }

    QStringList sentTools() const
    {
        QStringList tools;
        for (const auto &call : m_engine.sent())
            tools.append(call.tool);
        return tools;
    }

    // The order of these members matters. m_root takes its caller from m_engine, so the engine
    // must be built first. m_store comes last and is therefore destroyed first, while the
    // provider, the hooks and the requests it refers to still exist.
    RecordingEngine m_engine;
    std::unique_ptr<AppState> m_root = makeStandInRoot(m_engine.caller());
    FakeProvider m_provider;
    bool m_connected = true;
    QStringList m_competitors;
    std::function<void()> m_duringResearch;
    std::set<QString> m_failing;
    ListingEditorStore m_store;
};

TEST_F(ListingEditorFixesTest, AValidAnswerIsKeptThenSavedIntoTheDraftAndProposed)
{
    m_provider.reply = answer("Steps, runs and rest days");
    // Ten ids are offered and nine are expected in the suggest_metadata request below, so the list
    // is cut before it is sent.
    m_competitors = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    review();

    ASSERT_TRUE(m_store.aiReview());
    EXPECT_EQ(m_store.aiReview()->changes.size(), 1u);
    EXPECT_EQ(m_store.acceptedFixes(), std::set<QString>{"subtitle"});
    EXPECT_EQ(m_store.reviewedRow()->current.at("subtitle"), "Old");
    EXPECT_FALSE(m_store.error());
    ASSERT_EQ(m_engine.sent().size(), 1u);
    EXPECT_EQ(m_engine.sent()[0].tool, "suggest_metadata");
    EXPECT_EQ(m_engine.sent()[0].arguments["competitor_ids"].arrayValue().size(), 9u);
    const JSONValue evidence = JSONValue::parse(m_provider.user.toUtf8())["available_evidence"];
    // The engine answers suggest_metadata with "{}", so the research is present but empty. A note
    // about it appears in the evidence when the step fails, as the next test shows.
    EXPECT_EQ(evidence["research"], JSONValue::object({}));
    EXPECT_FALSE(evidence.find("research_note"));
    EXPECT_EQ(evidence["app_name"], JSONValue("Pulse"));
    EXPECT_EQ(m_store.row()->edits.size(), 0u) << "the review writes nothing to the draft";

    // Forgets the research call, so the list checked below holds the calls of the save alone: read
    // the listing again, check the draft, then propose it.
    m_engine.clear();
    await(m_store.saveFixes());
    EXPECT_EQ(m_store.row()->edits.at("subtitle"), "Steps, runs and rest days");
    EXPECT_FALSE(m_store.aiReview());
    EXPECT_EQ(sentTools(), (QStringList{"get_my_listing", "lint_draft", "propose_bulk_listing_change"}));
}

TEST_F(ListingEditorFixesTest, AnAnswerBreakingALimitIsRefusedAndNothingChanges)
{
    // Two things go wrong at once. Research fails, which the review survives, and the reply has 31
    // characters, one more than the 30 an App Store subtitle may have, which it does not.
    m_failing = {"suggest_metadata"};
    m_provider.reply = answer(QString(31, u's'));
    review();
    EXPECT_FALSE(m_store.aiReview());
    ASSERT_TRUE(m_store.error());
    EXPECT_TRUE(m_store.error()->text.startsWith("The AI returned an unsafe or invalid listing suggestion."))
        << m_store.error()->text.toStdString();
    EXPECT_TRUE(m_store.error()->text.endsWith("Your draft has not changed."));
    EXPECT_TRUE(JSONValue::parse(m_provider.user.toUtf8())["available_evidence"].find("research_note"))
        << "a failed research step still leads to the AI step";
    EXPECT_TRUE(m_store.row()->edits.empty());
}

TEST_F(ListingEditorFixesTest, StopDuringResearchOrTheAIStepEndsQuietlyWithANotice)
{
    m_provider.reply = answer("Steps");
    const struct {
        const char *name;
        bool duringResearch;
    } cases[] = {{"research", true}, {"AI step", false}};
    for (const auto &c : cases) {
        // Clears the toast of the case before. Otherwise the second case could pass on the notice
        // left by the first.
        ErrorToastCenter::shared().dismiss();
        // Each case sets one hook and empties the other, so the stop comes from inside exactly one
        // of the two steps, while the review is waiting for it.
        m_duringResearch = c.duringResearch ? std::function<void()>([this] { m_store.stopReview(); }) : nullptr;
        m_provider.during = c.duringResearch ? nullptr : std::function<void()>([this] { m_store.stopReview(); });
        review();
        EXPECT_FALSE(m_store.aiReview()) << c.name;
        EXPECT_FALSE(m_store.error()) << c.name;
        ASSERT_TRUE(ErrorToastCenter::shared().toast()) << c.name;
        EXPECT_EQ(ErrorToastCenter::shared().toast()->message,
                  "AI review stopped. Your listing and saved drafts are unchanged.")
            << c.name;
        EXPECT_EQ(ErrorToastCenter::shared().toast()->kind, ToastKind::Info) << c.name;
    }
}

TEST_F(ListingEditorFixesTest, NoConnectionOrADraftChangedMidwayEndsWithItsError)
{
    m_connected = false;
    // Called without review(), because a missing connection has to end the run at once, before the
    // event loop turns.
    m_store.fixWithAI();
    EXPECT_FALSE(m_store.generating());
    ASSERT_TRUE(m_store.error());
    EXPECT_EQ(m_store.error()->text, "The selected AI connection isn't available. Open Settings → AI.");

    m_connected = true;
    m_provider.reply = answer("Steps");
    // The edit lands while the provider is being asked, so the draft at the end differs from the
    // one the review began with, and the answer is dropped.
    m_provider.during = [this] { m_store.edit("en-US", "name", "Pulse Run"); };
    review();
    EXPECT_FALSE(m_store.aiReview());
    EXPECT_EQ(m_store.error()->text,
              "The listing draft changed during review. Run Fix with AI again using the latest text.");

    // A review kept, then the draft edited before saving: nothing is saved.
    m_provider.during = nullptr;
    // The edit "Pulse Run" is still in the draft, yet this review is kept: what counts is a change
    // during the run, not an unsaved edit from before it.
    review();
    ASSERT_TRUE(m_store.aiReview());
    m_store.edit("en-US", "name", "Pulse Go");
    await(m_store.saveFixes());
    EXPECT_EQ(m_store.error()->text,
              "The draft changed. Run Fix with AI again before saving these suggestions.");
    EXPECT_FALSE(m_store.row()->edits.contains("subtitle"));
}

TEST_F(ListingEditorFixesTest, TheDraftSinkWritesTitleAsNameAndShowsThatLanguage)
{
    m_store.selectLocale("fr-FR");
    // The subtitle handed over equals the current "Old", so it leaves no edit. With title stored
    // under name, one edit remains.
    await(m_store.receiveDraft("en-US", {{"title", "Pulse Steps"}, {"subtitle", "Old"}}));
    EXPECT_EQ(m_store.locale(), "en-US");
    EXPECT_EQ(m_store.row()->edits, (BulkEdit::Values{{"name", "Pulse Steps"}}));
    EXPECT_EQ(ErrorToastCenter::shared().toast()->message,
              "Added to your listing draft. Use Review & send to Apple to continue.");
}

TEST_F(ListingEditorFixesTest, CSVImportKeepsFieldsOfAShortLineAndRefusesBytesThatAreNotUTF8)
{
    m_store.edit("en-US", "subtitle", "Edited");
    const QString exported = m_store.exportCSV();
    EXPECT_TRUE(exported.startsWith("app_id,app_name,locale,name,subtitle,"));

    // Round trip: the export imports back with no change.
    EXPECT_EQ(m_store.importCSV(exported.toUtf8()), 0);
    EXPECT_EQ(m_store.row()->edits, (BulkEdit::Values{{"subtitle", "Edited"}}));

    // A line cut after the name: the subtitle keeps its edit, the name changes.
    EXPECT_EQ(m_store.importCSV("\xEF\xBB\xBF" "app_id,locale,name,subtitle\n42,en-US,Pülse\n"), 1);
    // The imported text began with a UTF-8 byte order mark, which must not become part of the
    // first header. Its line has three cells under four headers, and the missing one is not read
    // as an empty subtitle.
    EXPECT_EQ(m_store.row()->edits, (BulkEdit::Values{{"name", "Pülse"}, {"subtitle", "Edited"}}));
    EXPECT_FALSE(m_store.error());

    const BulkEdit::Grid before = m_store.grid();
    // The byte FC is "ü" in Latin-1 and can't occur in UTF-8, so the file is refused as a whole
    // before any cell is taken.
    EXPECT_FALSE(m_store.importCSV("app_id,locale,name\n42,en-US,P\xFClse\n"));
    ASSERT_TRUE(m_store.error());
    EXPECT_EQ(m_store.error()->text, "The file isn't UTF-8 text. Save it as CSV UTF-8 and import it again.");
    EXPECT_EQ(m_store.grid(), before);

    // The first line alone would be valid and would set the name to "A". The second names a row
    // the grid lacks, and the unchanged grid shows that the first was not applied either.
    EXPECT_FALSE(m_store.importCSV("app_id,locale,name\n42,en-US,A\n7,en-US,B\n"));
    EXPECT_EQ(m_store.error()->text, "Row 7|en-US isn't in the grid. Pick that app and language first.");
    EXPECT_EQ(m_store.grid(), before) << "all lines or none";
}

} // namespace

namespace {

// The listing is read again before fixes are saved; when that can't happen, the reason is
// the engine's, and the draft stays as it was.
TEST_F(ListingEditorFixesTest, SavingWithoutTheEngineNamesTheEnginesFailure)
{
    m_provider.reply = answer("Steps, runs and rest days");
    review();
    ASSERT_TRUE(m_store.aiReview());
    const BulkEdit::Grid before = m_store.grid();

    m_failing = {"get_my_listing"};
    await(m_store.saveFixes());
    EXPECT_EQ(m_store.error()->text, "get_my_listing failed");

    // From here every engine call fails in the gateway itself, whatever m_failing holds.
    m_root->gateway().setStandIn([](EngineCall) -> QCoro::Task<JSONValue> {
        throw EngineError::processExited(QStringLiteral("No engine was found."));
        // Never reached, but a co_return makes the lambda a coroutine, so the exception is
        // delivered through the task and not thrown at the place that makes the call.
        co_return JSONValue();
    });
    await(m_store.saveFixes());
    EXPECT_TRUE(m_store.error()->text.startsWith("The engine stopped unexpectedly.")) << m_store.error()->text.toStdString();

    m_store.setRequests(nullptr);
    await(m_store.saveFixes());
    EXPECT_EQ(m_store.error()->text, "The Orvane engine isn't running.");
    EXPECT_EQ(m_store.grid(), before);
    EXPECT_TRUE(m_store.aiReview()) << "the suggestions stay for another try";
}

} // namespace
