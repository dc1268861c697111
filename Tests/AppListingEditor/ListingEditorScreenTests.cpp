// The listing editor page: its texts, the footer's rules, the review sheet and the results,
// drawn light and dark; and one round over the project's engine and the App Store Connect
// stand-in.
#include "AppChanges/ChangesTestSupport.h"

#include "Engine/EngineError.h"
#include "EngineAPI/ChangeBatchAPI.h"
#include "EngineAPI/RecordingEngine.h"
#include "Kit/AppearancePreference.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Listing/FixesPanel.h"
#include "Listing/ListingBatchViews.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingGrid.h"
#include "Listing/ListingEditorView.h"
#include "AI/ReviewAIProvider.h"

#include <QAccessible>
#include <QCheckBox>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QLineEdit>
#include <QTextCursor>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

constexpr std::int64_t appID = 42;

// Wraps a Completion in a task that ends when the completion resolves. It is taken by value, so
// the coroutine keeps its own handle after the caller's temporary is gone.
QCoro::Task<> loading(Completion<> done) { co_await done; }

// Access rules use names such as promotional_text, while the listing's values use promotionalText.
// The keywords "fitness,steps" are 13 bytes, which the tests below meet as "13 / 100" and "87
// bytes unused". There is no marketing URL, and just two fields have access rules, so the others
// show what the page does without one.
const char *myListing = R"({"languages": ["de-DE", "en-US"], "field_access": {
      "promotional_text": {"can_update": true, "requires_new_version": false, "goes_live": "now"},
      "subtitle": {"can_update": true, "requires_new_version": true, "goes_live": "after_review",
                   "reason": "Ships with version 2.4"}},
    "app_infos": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"name": {"value": "Pulse Fitness"},
                   "subtitle": {"value": "Steps and runs"}, "privacyPolicyUrl": {"value": "https://example.com/p"}}}],
    "versions": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"description": {"value": "Pulse tracks steps."},
                  "keywords": {"value": "fitness,steps"}, "supportUrl": {"value": "https://example.com/s"},
                  "promotionalText": {"value": "New: goals."}, "whatsNew": {"value": "Fixes."}}}]})";

// One finding on one field, from which the page makes "1 field needs attention".
const char *lint = R"({"score": 80, "findings": [{"rule": "keywords_short", "level": "warning", "field": "keywords",
    "message": "Use more of the keyword field."}]})";

// Two changes with three rows between them, one of which goes live now. The apply button's "Apply
// 3 changes · 1 live now" therefore counts rows and not changes. The German row has no "before",
// as for a language that is new.
const char *reviewBatch = R"({"batch": {"id": "b1", "status": "pending", "summary": "Spring refresh",
    "changes": [{"id": "c1", "status": "pending", "revision": "r1", "app_id": "42", "app_name": "Pulse Fitness",
                 "locale": "en-US", "rows": [
                   {"field": "subtitle", "label": "Subtitle", "before": "Steps and runs", "after": "Steps, runs and sleep",
                    "goes_live": "after_review", "where": "Version 2.4 · en-US"},
                   {"field": "promotional_text", "label": "Promotional text", "before": "New: goals.",
                    "after": "Now with sleep tracking.", "goes_live": "now", "where": "Live version · en-US"}]},
                {"id": "c2", "status": "pending", "revision": "r4", "app_id": "42", "app_name": "Pulse Fitness",
                 "locale": "de-DE", "rows": [
                   {"field": "subtitle", "label": "Subtitle", "after": "Schritte und Schlaf",
                    "goes_live": "after_review", "where": "Version 2.4 · de-DE, new language"}]}]}})";

// One change applied and one failed, so the batch offers both a retry for the failed part and an
// undo for the applied part. The error sits in the change's result and has to reach a visible row.
const char *resultBatch = R"({"batch": {"id": "b1", "status": "partial", "next_step": "Retry the failed field once App Store Connect answers again.",
    "field_counts": {"applied": 2, "failed": 1},
    "changes": [{"id": "c1", "status": "applied", "app_id": "42", "app_name": "Pulse Fitness", "locale": "en-US",
                 "rows": [{"field": "subtitle", "label": "Subtitle", "before": "Steps and runs", "after": "Steps, runs and sleep"},
                          {"field": "promotional_text", "label": "Promotional text", "after": "Now with sleep tracking."}]},
                {"id": "c2", "status": "failed", "app_id": "42", "locale": "de-DE",
                 "rows": [{"field": "subtitle", "label": "Subtitle", "after": "Schritte und Schlaf"}],
                 "result": {"error": "App Store Connect did not answer in time."}}]}})";

class ListingEditorScreen : public StateTest {
protected:
    // The engine's answers and the app are set before the view is made. The view then finds the
    // same store through the root, which is why the tests can work through either.
    void SetUp() override
    {
        installLightLook();
        ErrorToastCenter::shared().dismiss();
        m_root = makeStandInRoot(m_engine.caller());
        m_engine.answer([this](const QString &tool, const JSONValue::Object &) {
            // Both m_failing and m_answers are looked up at each call, so a test can change them
            // between two steps. A tool without an answer gets an empty object and not an error.
            if (m_failing.contains(tool))
                throw EngineError::tool(tool + QStringLiteral(" failed"));
            const auto found = m_answers.find(tool);
            return found == m_answers.end() ? json("{}") : json(found->second);
        });
        ListingEditorStore &store = ListingEditorStore::of(*m_root);
        store.setApp(SavedApp{appID, "Pulse Fitness"});
        m_view = std::make_unique<ListingEditorView>(*m_root);
        m_view->resize(1000, 900);
    }
    // The view refers to the root and has to go first. The theme is shared by the whole process,
    // so it is set back to light here too, in case a test ended while dark was on.
    void TearDown() override
    {
        m_view.reset();
        m_root.reset();
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    ListingEditorStore &store() { return m_view->store(); }

    // Two turns, so that work queued while the first one runs is also done before a test looks at
    // the widgets.
    void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Writes two pictures, the second with "-dark" in its name, and leaves the theme light. Tests
    // that compare pixels with theme colours afterwards depend on that.
    void shootBoth(QWidget &widget, const QString &name, QSize size)
    {
        settle();
        renderToPNG(widget, name, size);
        Theme::shared().setPreference(AppearancePreference::Dark);
        settle();
        renderToPNG(widget, name + "-dark", size);
        Theme::shared().setPreference(AppearancePreference::Light);
        settle();
    }

    // Showing the page is enough to begin loading. The Completion from start() is what tells when
    // the load sequence has ended, so the tests begin with the listing, the languages and the
    // check in place.
    void startPage()
    {
        m_view->show();
        await(m_view->start());
        settle();
    }

    FieldCard &card(const QString &key)
    {
        for (FieldCard *card : m_view->cards()) {
            if (card->field().key == key)
                return *card;
        }
        // A key without a card ends the test with an exception, since there is no card a reference
        // could be returned to.
        throw std::runtime_error("no card");
    }

    // The map holds plain pointers, so a text put in by a test has to live until the last call
    // that may read it. String literals do; text built in a test must be kept in a variable there.
    std::map<QString, const char *> m_answers{{"get_my_listing", myListing}, {"lint_draft", lint},
                                              {"list_localizations", R"j({"locales": [
        {"locale": "de-DE", "name": "German (Germany)", "status": "live"}]})j"}};
    std::set<QString> m_failing;
    RecordingEngine m_engine;
    std::unique_ptr<AppState> m_root;
    std::unique_ptr<ListingEditorView> m_view;
};

// Answers the AI review with a fixed text.
class FixedProvider final : public ReviewAIProvider {
public:
    QString reply;
    QString label() const override { return QStringLiteral("Fixed"); }
    int contextTokens() const override { return 1000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString, QString, JSONValue, CancellationToken) const override
    {
        // The model's name is optional in a completion, and this provider gives none.
        co_return ReviewAICompletion{reply, std::nullopt};
    }
};

TEST(ListingEditorTexts, SummaryListsAndCounters)
{
    // The repeated "a" counts once, which leaves seven names. Three are written out and the other
    // four become "+4".
    EXPECT_EQ(ListingEditorView::listed({"a", "b", "a", "c", "d", "e", "f", "g"}), "a, b, c +4");
    EXPECT_EQ(ListingEditorView::listed({}), "");
    const BulkEdit::Field keywords = *BulkEdit::field("keywords");
    EXPECT_EQ(FieldCard::counter(keywords, 88), "88 / 100");
    // The bar is full at its limit and stays at 1.0 beyond it: 31 of 30 is not 1.03. A limit of 0
    // also gives a full bar, so nothing is divided by zero.
    EXPECT_EQ(LengthBar::fill(31, 30), 1.0);
    EXPECT_EQ(LengthBar::fill(15, 30), 0.5);
    EXPECT_EQ(LengthBar::fill(5, 0), 1.0);

    ListingEditorStore store;
    store.setApp(SavedApp{appID, "Pulse"});
    // Each row holds the app, its name, the language, the current values and then the edits. The
    // Brazilian row changes keywords and name, the Portuguese one only keywords, because " x "
    // equals "x" once trimmed.
    BulkEdit::Grid grid({"name", "subtitle", "keywords"},
                        {{"42", "Pulse", "pt-BR", {{"keywords", "a"}}, {{"keywords", "b"}, {"name", "P"}}},
                         {"42", "Pulse", "pt-PT", {{"subtitle", "x"}}, {{"subtitle", " x "}, {"keywords", "c"}}}});
    store.setGrid(grid);
    EXPECT_EQ(ListingEditorView::changeSummary(store), "App name, Keywords (Portuguese)")
        << "fields in table order, an edit equal once trimmed is no change, both Portuguese names are one";
}

TEST(ListingEditorTexts, StatusLabelsColoursAndTheResultsCountLine)
{
    const struct {
        const char *status;
        const char *label;
    } cases[] = {{"applied", "Applied"}, {"reverted", "Undone"}, {"reverting", "Undoing"},
                 {"partial", "Partial"}, {"cancelled", "Cancelled"}, {"waiting on apple", "Waiting On Apple"}};
    for (const auto &c : cases) {
        // The capsule is made without a parent, so the test has to own it. The last case has no
        // wording of its own and shows the rule for such statuses: each word gets a capital.
        std::unique_ptr<StatusCapsule> chip(StatusCapsule::forStatus(c.status));
        EXPECT_EQ(chip->text(), c.label) << c.status;
    }
    EXPECT_EQ(StatusCapsule::statusColor("failed"), Theme::danger);
    EXPECT_EQ(StatusCapsule::statusColor("expired"), Theme::muted);

    const auto batch = BulkEdit::Batch::decode(json(R"({"id": "b", "status": "applied",
        "field_counts": {"reverted": 1, "applied": 5, "pending": 2, "failed": 1}})"));
    // The line has its own order, whatever the order in the JSON, and leaves out the two pending
    // fields. "reverted" is shown as "undone", in line with the capsule's "Undone".
    EXPECT_EQ(BatchResultsTable::countLine(*batch), "5 applied \u00B7 1 failed \u00B7 1 undone");
    const auto review = *ChangeBatchAPI::decodeBatch(json(reviewBatch));
    EXPECT_EQ(BatchReviewSheet::applyTitle(review), "Apply 3 changes \u00B7 1 live now");
}

// The refused items' rows: only rows a refused item names by app and language, each changed
// field in column order, with "Empty" for a missing current value.
TEST(ListingEditorTexts, ChangesNeedingAttentionListTheRefusedRowsEdits)
{
    // The first row has edits to two columns and a current value for one of them. The second is
    // not refused, and the third belongs to an app whose refused item names no language, so
    // neither may give a line.
    BulkEdit::Grid grid({"name", "subtitle", "keywords"},
                        {{"42", "Pulse", "de-DE", {{"name", "Puls"}}, {{"keywords", "schlaf"}, {"name", "Puls Fit"}}},
                         {"42", "Pulse", "fr-FR", {}, {{"subtitle", "Pas"}}},
                         {"43", "Other", "de-DE", {}, {{"subtitle", "x"}}}});
    BulkEdit::Batch batch;
    batch.rejected = {{"42", QString("de-DE"), "Keywords over 100 bytes.", false},
                      {"43", std::nullopt, "No version.", true}};
    using Line = BatchReviewSheet::AttentionLine;
    // The edits are written with keywords first, yet the name comes first here, since the lines
    // follow the grid's columns.
    EXPECT_EQ(BatchReviewSheet::attentionLines(grid, batch),
              (QList<Line>{{"de-DE \u2022 App name", "Current: Puls", "Proposed: Puls Fit"},
                           {"de-DE \u2022 Keywords", "Current: Empty", "Proposed: schlaf"}}))
        << "a refused item without a language names no row";
}

// The grid on its own, as a page that only shows it: the rows chosen by id, all rows in view.
TEST(ListingEditorGrid, SelectsRowsByIDAndShowsEveryRow)
{
    ListingEditorStore store;
    store.setColumns({"name", "subtitle"});
    store.setGrid(BulkEdit::Grid({"name", "subtitle"}, {{"42", "Pulse", "en-US", {{"name", "Pulse"}}, {}},
                                                        {"42", "Pulse", "de-DE", {}, {{"subtitle", "Schritte"}}},
                                                        {"43", "Other", "en-US", {}, {}}}));
    BulkGridView grid(store);
    // A row's id is its app and language joined by "|". The third id matches no row and is passed
    // over without disturbing the other two.
    grid.selectRowIDs({"42|de-DE", "43|en-US", "99|xx"});
    EXPECT_EQ(grid.selectedRowIDs(), (std::set<QString>{"42|de-DE", "43|en-US"}));
    grid.selectRowIDs({"42|en-US"});
    EXPECT_EQ(grid.selectedRowIDs(), (std::set<QString>{"42|en-US"})) << "a new choice replaces the old";
    EXPECT_EQ(store.selection(), (std::set<QString>{"42|en-US"})) << "the ticks are the store's selection";
    // A click or a key does not open a cell for editing by itself here. Code that wants an editor
    // has to call edit().
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    // fullHeight() has to include everything around the rows. If it were too small, the scroll bar
    // would get a range; if too large, the last pixel of the viewport would lie below row 2 and
    // rowAt would give -1.
    grid.setFixedHeight(grid.fullHeight());
    grid.resize(700, grid.fullHeight());
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.rowAt(grid.viewport()->height() - 1), 2) << "the last row ends the view";
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 0);
}

TEST_F(ListingEditorScreen, LoadsEditsChecksAndGuardsTheFooter)
{
    startPage();
    EXPECT_EQ(store().locale(), "en-US");
    EXPECT_EQ(m_view->currentStep(), 1);
    EXPECT_EQ(store().healthStatus(), "1 field needs attention");
    EXPECT_EQ(card("keywords").counterText(), "13 / 100");
    EXPECT_TRUE(card("keywords").messages().contains("Use more of the keyword field."));
    EXPECT_FALSE(m_view->findChild<QWidget *>("editorFooter")->isVisible()) << "no change, no footer";

    // The description starts as a preview and the subtitle as an editor. Opening one preview must
    // not open the others, which is why whats_new is looked at after the click.
    EXPECT_TRUE(card("description").isPreview());
    EXPECT_FALSE(card("subtitle").isPreview());
    card("description").showButton()->click();
    settle();
    EXPECT_FALSE(card("description").isPreview()) << "opened for the rest of the run";
    EXPECT_TRUE(card("whats_new").isPreview());
    EXPECT_EQ(card("whats_new").previewText(), "Fixes.");

    // Writing into the editor takes the same way as typing: the card passes the text to the store,
    // and the store's change then redraws the steps, the footer and the health line.
    card("subtitle").editor()->setPlainText("Steps, runs and sleep");
    settle();
    EXPECT_TRUE(card("subtitle").isEdited());
    EXPECT_EQ(m_view->currentStep(), 2);
    EXPECT_EQ(m_view->footerLine(), "1 unsaved change \u00B7 Subtitle (English)");
    EXPECT_TRUE(m_view->canSend());
    // The earlier verdict is about the old text, so it is replaced by a request to check again and
    // not left standing.
    EXPECT_EQ(store().healthStatus(), "Draft changed. Check again.");
    shootBoth(*m_view, "listing-editor-page", QSize(1000, 1300));

    // An empty name is an edit like any other, but it breaks the rule that a name is required.
    // Sending stays blocked until restore() drops that edit, although the subtitle's edit is valid
    // throughout.
    card("name").editor()->setPlainText("");
    settle();
    EXPECT_TRUE(card("name").tags().contains("Required"));
    EXPECT_EQ(m_view->footerHint(), "Fix 1 field error before sending.");
    EXPECT_FALSE(m_view->canSend());
    store().restore("en-US", "name");
    settle();
    EXPECT_TRUE(m_view->canSend());

    // A language that did not load blocks sending; its edits are not taken at all.
    m_failing = {"get_my_listing", "list_localizations"};
    // Both sources fail here, the account's listing and the public languages. With the first alone
    // failing, the page could fall back on public values, as the test of tags and notices shows.
    await(loading(store().selectLocale("fr-FR")));
    settle();
    ASSERT_TRUE(store().error());
    EXPECT_TRUE(m_view->findChild<QLabel *>("editorError")->text().startsWith("Couldn't load French (France)."));
}

TEST_F(ListingEditorScreen, ReviewThenResultsWithRetryAndUndo)
{
    startPage();
    card("subtitle").editor()->setPlainText("Steps, runs and sleep");
    // The answer must be in place before propose(), which opens the review sheet from the batch it
    // gets back.
    m_answers["propose_bulk_listing_change"] = reviewBatch;
    await(store().propose(""));
    settle();
    BatchReviewSheet *sheet = m_view->reviewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->applyButton()->text(), "Apply 3 changes \u00B7 1 live now");
    EXPECT_FALSE(sheet->attentionToggle()->isVisibleTo(sheet)) << "nothing refused, nothing needing attention";
    shootBoth(*sheet, "listing-editor-review", QSize(760, 680));

    // Changes that go live at once are asked about; declining applies nothing.
    int asked = 0;
    sheet->setConfirmation([&](int live) {
        asked = live;
        return false;
    });
    // Empties the record after staging, so that the check below sees any call made by a declined
    // apply.
    m_engine.clear();
    // The same words as the batch's summary. A reason that differs from the staged one would make
    // the store stage the edits again before applying, as the test over the project's engine
    // shows.
    store().setReason("Spring refresh");
    sheet->requestApply();
    settle();
    // The question is given the number of rows that go live at once, one of the three, and not the
    // number of all changes.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_engine.sent().empty());

    m_answers["apply_change_batch"] = resultBatch;
    sheet->setConfirmation([](int) { return true; });
    sheet->requestApply();
    // Waits for both conditions, because the old batch is still held while the apply runs, and the
    // results are drawn from the new one.
    EXPECT_TRUE(waitUntil([&] { return !store().running() && store().batch()->status == "partial"; }));
    settle();
    EXPECT_FALSE(m_view->reviewSheet()) << "the step closes the review";
    BatchResultsPanel *results = m_view->resultsPanel();
    ASSERT_TRUE(results->isVisible());
    EXPECT_TRUE(results->retryButton()->isEnabled());
    EXPECT_TRUE(results->undoButton()->isEnabled());
    // Collects the texts by object name, since the panel builds a label for each row. The engine's
    // own error has to be among them, not just the word "failed".
    const QStringList values = [&] {
        QStringList out;
        for (QLabel *label : results->findChildren<QLabel *>("rowValue"))
            out.append(label->text());
        return out;
    }();
    EXPECT_TRUE(values.contains("App Store Connect did not answer in time.")) << values.join("|").toStdString();
    shootBoth(*results, "listing-editor-results", QSize(1000, results->sizeHint().height() + 20));
}

// The page's store over the project's engine, writing to the App Store Connect stand-in.
class ListingEditorEngine : public ChangesTest {};

TEST_F(ListingEditorEngine, ProposeApplyAndUndoReachAppStoreConnect)
{
    // A store of its own, made without a view or a saved draft, so what happens here is the work
    // of the store and the engine alone.
    ListingEditorStore store;
    store.setApp(SavedApp{100000001, "Pulse Fitness Tracker"});
    store.setRequests(&m_root->requests());
    QStringList keys;
    for (const BulkEdit::Field &field : BulkEdit::fields())
        keys.append(field.key);
    store.setGrid(BulkEdit::Grid(keys, {}));
    await(loading(store.loadLocale("en-US")));
    // The message after << is evaluated only when the assertion fails. That is why the error can
    // be read there without a test for one first.
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    EXPECT_EQ(store.row()->current.at("subtitle"), "Steps, runs and heart rate");

    store.edit("en-US", "subtitle", "Steps, runs and sleep");
    store.setReason("Sleep launch");
    await(store.propose(store.reason()));
    // propose() can end with an error and no batch, so the batch is asserted before anything reads
    // through it.
    ASSERT_TRUE(store.batch()) << (store.error() ? store.error()->text.toStdString() : "");
    EXPECT_TRUE(store.reviewing());
    EXPECT_EQ(store.batch()->status, "pending");

    // The reason changed after staging: the edits are staged again under it, then applied.
    store.setReason("Sleep launch, take two");
    // Applying closes the review, so the reviewing flag falls even before the outcome is looked
    // at. The summary then shows that the batch applied is the newly staged one and not the first.
    await(store.apply());
    EXPECT_FALSE(store.reviewing());
    ASSERT_TRUE(store.batch());
    EXPECT_EQ(store.batch()->summary, QString("Sleep launch, take two"));
    EXPECT_EQ(store.batch()->status, "applied") << (store.error() ? store.error()->text.toStdString() : "");
    EXPECT_EQ(m_asc->editable("subtitle"), "Steps, runs and sleep");
    // The listing is read again after the apply. The new text is now the current value, and the
    // edit is gone because nothing differs any more.
    EXPECT_EQ(store.row()->current.at("subtitle"), "Steps, runs and sleep");
    EXPECT_EQ(store.changedCount(), 0);
    EXPECT_FALSE(store.recent().empty());

    // Undo is checked at both ends: the text on the App Store Connect side goes back, and the row
    // is read again to match it.
    await(store.undo());
    EXPECT_EQ(store.batch()->status, "reverted") << (store.error() ? store.error()->text.toStdString() : "");
    EXPECT_EQ(m_asc->editable("subtitle"), "Steps, runs and heart rate");
    EXPECT_EQ(store.row()->current.at("subtitle"), "Steps, runs and heart rate");
}

} // namespace

namespace {

TEST_F(ListingEditorScreen, FixWithAIShowsTheReviewPanelWithItsChoices)
{
    startPage();
    FixedProvider provider;
    // Both "before" texts are those of myListing. The second change has an empty "after", so the
    // panel also has to show a proposal that clears a field.
    provider.reply = R"({"needs_changes": true, "summary": "The subtitle leaves room for sleep, a term rivals rank for.",
        "changes": [{"field": "subtitle", "before": "Steps and runs", "after": "Steps, runs and sleep",
                     "reason": "Adds a searched term in unused room."},
                    {"field": "promotional_text", "before": "New: goals.", "after": "",
                     "reason": "The old note is out of date."}],
        "unresolved": ["The support page does not load."]})";
    store().setProviderSource([&provider]() -> std::shared_ptr<const ReviewAIProvider> {
        return std::shared_ptr<const ReviewAIProvider>(std::shared_ptr<void>(), &provider);
    });
    // Gives the review an empty list of rivals, so the research step needs no other source.
    store().setComparisonSource([](std::int64_t, int) -> QCoro::Task<QStringList> { co_return QStringList{}; });
    // Setting the provider source is not followed by a redraw here, so the page is drawn by hand
    // before the button is looked for.
    m_view->render();
    ASSERT_TRUE(m_view->fixButton()->isVisible());
    m_view->fixButton()->click();
    // The click only starts the review. The loop turns until it ends, and its limit keeps a stuck
    // review from hanging the run.
    for (int turn = 0; store().generating() && turn < 10000; ++turn)
        QApplication::processEvents();
    settle();

    FixesPanel *panel = m_view->fixesPanel();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->checks().size(), 2u);
    // The check is labelled with the field's title and not its key, and starts ticked: suggestions
    // count as accepted until the user removes them.
    EXPECT_EQ(panel->checks()[0]->text(), "Subtitle");
    EXPECT_TRUE(panel->checks()[0]->isChecked());
    EXPECT_TRUE(panel->saveButton()->isEnabled());
    shootBoth(*panel, "listing-editor-ai-review", QSize(900, panel->sizeHint().height() + 20));

    panel->checks()[0]->click();
    panel->checks()[1]->click();
    settle();
    EXPECT_TRUE(store().acceptedFixes().empty());
    EXPECT_FALSE(panel->saveButton()->isEnabled()) << "nothing chosen, nothing to add";

    // Keeping the current text closes the panel and leaves the draft as it was before the review.
    panel->keepButton()->click();
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(store().row()->edits.empty());
}

TEST_F(ListingEditorScreen, TheGridHistoryAndRecentChangesOpenFromTheEditor)
{
    // The first batch has no item_count. The second has a creation time that is no date, to see
    // what its line shows instead.
    m_answers["list_change_batches"] = R"({"batches": [
        {"id": "b2", "status": "applied", "summary": "Spring refresh", "created_at": "2020-01-01T10:00:00Z"},
        {"id": "b1", "status": "failed", "item_count": 1, "created_at": "soon"}]})";
    startPage();
    await(store().loadRecent());
    settle();
    ASSERT_TRUE(m_view->recentPanel()->isVisible());
    // The panel is there as soon as batches exist, but its lines are read after the toggle has
    // opened it.
    m_view->recentToggle()->click();
    settle();
    ASSERT_EQ(m_view->recentLines().size(), 2);
    EXPECT_TRUE(m_view->recentLines()[1].startsWith("failed · 1 changes · "))
        << m_view->recentLines()[1].toStdString();
    EXPECT_TRUE(m_view->recentLines()[1].endsWith("—")) << "an unreadable time is a dash";

    QSignalSpy history(m_view.get(), &ListingEditorView::historyRequested);
    m_view->historyButton()->click();
    EXPECT_EQ(history.count(), 1);

    m_view->gridButton()->click();
    settle();
    ListingGridSheet *sheet = m_view->gridSheet();
    ASSERT_TRUE(sheet);
    ListingGridModel *model = sheet->model();
    // The columns before firstField are the tick and the app's name. Field columns have to be
    // counted from here, never from 0.
    const int first = ListingGridModel::firstField;
    ASSERT_EQ(model->rowCount(), int(store().grid().rows.size()));
    ASSERT_EQ(model->fieldAt(first), store().columns().first());
    const QString key = model->fieldAt(first);
    // The model keeps no copy of its own: setData writes an edit into the store's grid, which the
    // next line reads directly.
    ASSERT_TRUE(model->setData(model->index(0, first), QStringLiteral("Typed in the grid")));
    EXPECT_EQ(store().grid().rows[0].edits.at(key), "Typed in the grid");
    EXPECT_TRUE(model->data(model->index(0, first), ListingGridModel::ChangedRole).toBool());
    shootBoth(*sheet, "listing-editor-grid", QSize(1000, 520));

    // The cell menu: Revert only for a changed cell; the bulk bar names the selection.
    EXPECT_EQ(sheet->cellActions(model->index(0, first)),
              (QStringList{"Fill Down", "Apply to All Selected Rows", "Revert to Current"}));
    EXPECT_TRUE(sheet->cellActions(model->index(0, ListingGridModel::nameColumn)).isEmpty())
        << "the app and language column has no menu";
    EXPECT_TRUE(sheet->cellActions(model->index(0, ListingGridModel::tickColumn)).isEmpty());
    // Reverting removes the edit from the row. Storing the current value as an edit would look the
    // same in the cell but leave the key in the map.
    sheet->runCellAction(model->index(0, first), "Revert to Current");
    EXPECT_FALSE(store().grid().rows[0].edits.contains(key));
    EXPECT_EQ(sheet->cellActions(model->index(0, first)), (QStringList{"Fill Down", "Apply to All Selected Rows"}));
    EXPECT_EQ(ListingGridSheet::applyTitle(0), "Apply to all languages");
    ASSERT_TRUE(model->setData(model->index(0, ListingGridModel::tickColumn), Qt::Checked, Qt::CheckStateRole));
    settle();
    // With no ticks the button offers all languages, as applyTitle(0) shows. One tick turns it
    // into an action on the selection.
    EXPECT_EQ(sheet->applyButton()->text(), "Apply to 1 Selected");
    store().setSelection({});
    EXPECT_EQ(sheet->languageButtons()->findChildren<AsyncButton *>().size(), store().languageCodes().size());

    // A file that is not UTF-8 is refused with the reason; the grid stays.
    TempDir dir;
    // Writes "ü" as the single byte FC. The escape ends before "l", which is no hexadecimal digit.
    dir.write("latin1.csv", "app_id,locale,name\n42,en-US,P\xFClse\n");
    const BulkEdit::Grid before = store().grid();
    // Takes the place of the file dialog, which would block the test. The function returns a path,
    // or an empty optional when the user cancels.
    sheet->setChooseFile([&](QWidget *) { return std::optional(dir.file("latin1.csv")); });
    sheet->importFile();
    EXPECT_EQ(store().grid(), before);
    ASSERT_TRUE(store().error());
    EXPECT_EQ(store().error()->text, "The file isn't UTF-8 text. Save it as CSV UTF-8 and import it again.");
    sheet->setChooseFile([](QWidget *) { return std::nullopt; });
    sheet->importFile();
    EXPECT_EQ(store().grid(), before) << "a cancelled choice does nothing";
    sheet->close();
}

} // namespace

namespace {

// Gives every known field as a column, in the order of the field table, for a draft built by hand.
QStringList allFieldKeys()
{
    QStringList keys;
    for (const BulkEdit::Field &field : BulkEdit::fields())
        keys.append(field.key);
    return keys;
}

// A space typed at the end of an unedited field is no edit of the draft, yet it stays in the
// field, with the cursor after it.
TEST_F(ListingEditorScreen, TypingIsNeverUndoneUnderTheCursor)
{
    startPage();
    QPlainTextEdit *editor = card("name").editor();
    ASSERT_EQ(editor->toPlainText(), "Pulse Fitness");
    // The cursor is put at the end, and the text is inserted there and not set as a whole, since
    // setPlainText would itself move the cursor and hide what is checked here.
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    editor->insertPlainText(" ");
    settle();
    EXPECT_TRUE(store().row()->edits.empty()) << "the draft drops an edit equal once trimmed";
    EXPECT_EQ(editor->toPlainText(), "Pulse Fitness ");
    // "Pulse Fitness" has 13 characters, so the cursor stands at 14 after the space and at 17
    // after "Pro". A card that wrote the store's text back would drop the space and move the
    // cursor.
    EXPECT_EQ(editor->textCursor().position(), 14);
    editor->insertPlainText("Pro");
    settle();
    EXPECT_EQ(store().row()->edits.at("name"), "Pulse Fitness Pro");
    EXPECT_EQ(editor->textCursor().position(), 17);

    // The opposite case: the store's value changes without any typing, and the card must then
    // replace the editor's text.
    store().restore("en-US", "name");
    settle();
    EXPECT_EQ(editor->toPlainText(), "Pulse Fitness") << "a change from elsewhere still shows";
}

// The language picker keeps the field cards: each shows the chosen language's text, and an undo
// in a field never brings back what was typed there in the other language.
TEST_F(ListingEditorScreen, ALanguageSwitchKeepsTheCardsAndEachLanguagesText)
{
    startPage();
    EXPECT_EQ(m_view->languagePicker()->width(), 200);
    // QPointer turns null when its card is deleted. Comparing it with the new list therefore finds
    // cards made again, even if a new one got the same address.
    const std::vector<QPointer<FieldCard>> before(m_view->cards().begin(), m_view->cards().end());
    QPlainTextEdit *editor = card("subtitle").editor();
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    editor->insertPlainText(" and sleep");
    settle();
    ASSERT_EQ(store().row()->edits.at("subtitle"), "Steps and runs and sleep");

    // German reads the same as the English typing, so only the switch itself resets the field.
    const std::string german = QString::fromUtf8(myListing).replace("Steps and runs", "Steps and runs and sleep").toStdString();
    // The answer is a plain pointer into `german`, which has to stay in scope while the languages
    // are switched.
    m_answers["get_my_listing"] = german.c_str();
    const auto show = [&](const char *code) {
        // Sends the picker's own signal, so the switch runs through the page as a user's choice
        // would. The wait needs all three conditions, because the language changes before its text
        // has been read.
        emit m_view->languagePicker()->activated(QString::fromUtf8(code));
        EXPECT_TRUE(waitUntil([&] { return store().locale() == code && store().loaded().contains(code) && !store().loading(); }));
        settle();
    };
    show("de-DE");
    ASSERT_EQ(m_view->cards().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(m_view->cards()[i], before[i].data()) << "card " << i << " was made again";
    // The same editor now shows German. Its text equals the English typing, so the missing edit
    // mark and the empty undo history are what prove the reset.
    EXPECT_EQ(card("subtitle").editor(), editor);
    EXPECT_EQ(editor->toPlainText(), "Steps and runs and sleep");
    EXPECT_FALSE(card("subtitle").isEdited());
    EXPECT_FALSE(editor->document()->isUndoAvailable()) << "the English typing is not the German field's to undo";

    show("en-US");
    EXPECT_EQ(editor->toPlainText(), "Steps and runs and sleep");
    // English is still marked as edited, so it was not read again: the answer now in place equals
    // the typed text, and a new read would have left nothing to mark.
    EXPECT_TRUE(card("subtitle").isEdited());
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const QPointer<FieldCard> &one) { return !one.isNull(); }));
}

// A draft saved with languages other than the one shown: after a relaunch the page shows one
// of them, loads every one, and the edits can be sent.
TEST_F(ListingEditorScreen, ARestoredDraftInOtherLanguagesLoadsThemAllAndCanBeSent)
{
    TempDir dir;
    // The workspace gets its own folder and its own settings name, which keeps this draft apart
    // from other tests and from the user's data.
    const AppWorkspace workspace(appID, dir.file("data"), QStringLiteral("test.listing.restore"));
    // The draft names its apps, languages and columns beside the grid. Its rows have no current
    // values, so those must come from the engine before the edits can be sent.
    workspace.saveDraft(ListingEditorStore::Draft{{"42"}, {"fr-FR", "de-DE"}, {"subtitle"},
                                                  BulkEdit::Grid(allFieldKeys(),
                                                                 {{"42", "Pulse Fitness", "fr-FR", {}, {{"subtitle", "Pas et sommeil"}}},
                                                                  {"42", "Pulse Fitness", "de-DE", {}, {{"keywords", "schlaf"}}}})},
                        ListingEditorStore::draftKey);
    // The draft is taken up by configure(), so this has to happen before the page starts.
    // Otherwise the page would begin with a language of its own choosing.
    store().configure(workspace);
    m_engine.clear();
    startPage();
    // en-US is offered by the listing and is what the page opens without a draft, but here the
    // draft's own order decides.
    EXPECT_EQ(store().locale(), "fr-FR") << "the first draft language is shown";
    EXPECT_EQ(store().locales(), (QStringList{"fr-FR", "de-DE"})) << "no language is added";
    EXPECT_TRUE(store().loaded().contains("fr-FR"));
    EXPECT_TRUE(store().loaded().contains("de-DE"));
    QStringList rows;
    for (const BulkEdit::Row &row : store().grid().rows)
        rows.append(row.locale);
    EXPECT_EQ(rows, (QStringList{"fr-FR", "de-DE"}));
    EXPECT_EQ(store().changedCount(), 2);
    EXPECT_TRUE(m_view->canSend());
    // With edits in several languages, the fields are listed first and the languages after them.
    // With a single language it stands in brackets instead.
    EXPECT_EQ(m_view->footerLine(), "2 unsaved changes \u00B7 Subtitle, Keywords \u00B7 French, German");
    shootBoth(*m_view, "listing-editor-restored-draft", QSize(1000, 1300));

    m_answers["propose_bulk_listing_change"] = reviewBatch;
    m_engine.clear();
    m_view->sendButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !store().running(); }));
    // The record was emptied before the click, so the first call is the proposal itself. Its two
    // items stand for the two languages, though just one of them is on screen.
    ASSERT_EQ(m_engine.tools().first(), "propose_bulk_listing_change");
    EXPECT_EQ(m_engine.sent()[0].arguments["items"].arrayValue().size(), 2u) << "both languages are sent";
    // Takes the review down before the fixture removes the page.
    store().setReviewing(false);
}

// The tags beside each field and the notices above the cards.
TEST_F(ListingEditorScreen, FieldCardsCarryTheirTagsAndNotices)
{
    startPage();
    EXPECT_EQ(m_view->fieldNotice(), "");
    const struct {
        const char *key;
        QStringList tags;
    } loaded[] = {
        {"name", {"Needs App Review"}},
        {"keywords", {"Needs App Review", "Hidden from users", "87 bytes unused"}},
        {"promotional_text", {"Goes live instantly"}},
        {"marketing_url", {"Needs App Review"}},
    };
    // The keywords' tag comes from their 13 of 100 bytes. The promotional text has an access rule
    // that says "now"; name and marketing URL have none and are tagged as needing review.
    for (const auto &c : loaded)
        EXPECT_EQ(card(c.key).tags(), c.tags) << c.key;
    // A field whose access rule gives a reason shows that reason as its help, while one without a
    // rule gets the general sentence.
    EXPECT_EQ(card("subtitle").accessHelp(), "Ships with version 2.4");
    EXPECT_EQ(card("name").accessHelp(), "Final permissions and listing state are checked again before sending to Apple.");

    // 39 characters against a limit of 30, and the word "Pulse" also stands in the app's name, so
    // one text brings out both tags.
    card("subtitle").editor()->setPlainText("Pulse steps, runs and more for everyone");
    settle();
    EXPECT_EQ(card("subtitle").tags(), (QStringList{"Edited", "Needs App Review", "Too long", "Repeats app name"}));
    card("name").editor()->setPlainText("");
    settle();
    EXPECT_EQ(card("name").tags(), (QStringList{"Edited", "Needs App Review", "Required"}));
    EXPECT_FALSE(card("name").messages().contains("Required")) << "a tag, not a message";
    EXPECT_FALSE(card("name").messages().isEmpty()) << "the rule's own message stays";
    // Both edits are dropped, so that what follows about the links is not affected by them.
    store().restore("en-US", "name");
    store().restore("en-US", "subtitle");

    // The links open by themselves while one has an edit, whatever the toggle says.
    EXPECT_FALSE(m_view->linksOpen());
    // myListing has no marketing URL, so any text here is an edit, which is what opens the links.
    card("marketing_url").editor()->setPlainText("https://example.com");
    settle();
    EXPECT_TRUE(m_view->linksOpen());
    m_view->findChild<HButton *>("linksToggle")->click();
    settle();
    EXPECT_TRUE(m_view->linksOpen()) << "still open while the link is edited";
    store().restore("en-US", "marketing_url");
    settle();
    // The click made while the link was edited has not left the section open: once the edit is
    // gone, it closes.
    EXPECT_FALSE(m_view->linksOpen());

    // A language the account has no text for, with a field it cannot change.
    m_answers["get_my_listing"] = R"({"unavailable_fields": ["keywords"]})";
    // The answer has neither app infos nor versions, which the page takes as a language not yet
    // begun, and not as an error. Keywords are named as unavailable and become read-only.
    await(loading(store().selectLocale("fr-FR")));
    settle();
    EXPECT_EQ(m_view->fieldNotice(), "New language. Complete the required fields before sending.");
    EXPECT_TRUE(card("name").tags().contains("Required"));
    EXPECT_EQ(card("keywords").tags(),
              (QStringList{"Needs App Review", "Hidden from users", "Read-only with current access"}));

    // Shown from the public page: said above the cards, and no tag of its own.
    m_failing = {"get_my_listing"};
    m_answers["list_localizations"] = R"({"locales": [{"locale": "de-DE", "status": "public_localized",
        "fields": {"name": "Pulse DE", "subtitle": "Schritte", "description": "Zählt Schritte."}}]})";
    // Only the account's listing fails this time. The public language list carries fields for
    // de-DE, and these are shown in its place, with a notice that they can't be sent.
    await(loading(store().selectLocale("de-DE")));
    settle();
    EXPECT_EQ(m_view->fieldNotice(),
              "Showing public values. Connect this app's App Store Connect account to edit and send changes.");
    for (FieldCard *each : m_view->cards())
        EXPECT_FALSE(each->tags().contains("From App Store page")) << each->field().key.toStdString();
    shootBoth(*m_view, "listing-editor-public-values", QSize(1000, 1300));
}

// The summary card: the verdict's symbol, a failed check with its retry, and no AI without
// an engine.
TEST_F(ListingEditorScreen, TheSummaryCardShowsItsVerdictFailureAndActions)
{
    startPage();
    SymbolView *symbol = m_view->statusSymbol();
    ASSERT_TRUE(symbol->isVisible());
    // The verdict is drawn as a symbol, so its meaning has to be in the accessible name as well.
    // The one finding in `lint` decides which name it gets.
    EXPECT_EQ(symbol->accessibleName(), "Fields need attention");
    EXPECT_TRUE(symbol->toolTip().startsWith("Checks your listing text for missing information"));
    EXPECT_FALSE(m_view->retryCheckButton()->isVisible());

    m_failing = {"lint_draft"};
    // A check that fails leaves no verdict: the symbol and the AI button go, and the retry takes
    // their place together with the engine's text.
    await(store().checkHealth());
    settle();
    EXPECT_EQ(store().healthError(), QString("lint_draft failed"));
    EXPECT_TRUE(m_view->retryCheckButton()->isVisible());
    EXPECT_FALSE(m_view->fixButton()->isVisible());
    EXPECT_FALSE(symbol->isVisible());
    // The tool works again before the click, so the retry can succeed and has to hide its own
    // button.
    m_failing = {};
    m_view->retryCheckButton()->click();
    EXPECT_TRUE(waitUntil([&] { return store().healthChecked(); }));
    settle();
    EXPECT_FALSE(m_view->retryCheckButton()->isVisible());

    // The answer can't be read: said as the engine's protocol error.
    m_answers["lint_draft"] = R"({"findings": []})";
    // The answer is valid JSON but has no score, so it is refused as unreadable. The next one
    // differs in having a score, and its empty list of findings is accepted as a result.
    await(store().checkHealth());
    EXPECT_EQ(store().healthError(), QString("Engine protocol error: Listing checks returned an unreadable response."));
    m_answers["lint_draft"] = R"({"score": 100, "findings": []})";
    await(store().checkHealth());

    // Over a state whose engine can't be reached.
    const std::unique_ptr<AppState> offline = makeRoot(false);
    // Only the store's way to the engine is exchanged. The page stays the same and has to be drawn
    // again to notice.
    store().setRequests(&offline->requests());
    m_view->render();
    EXPECT_FALSE(m_view->fixButton()->isEnabled()) << "no engine, no AI review";
    EXPECT_TRUE(m_view->checkAgainButton()->isEnabled());
}

// An AI connection that answers once the test lets it.
class HeldProvider final : public ReviewAIProvider {
public:
    // Open until a test resolves it, which keeps the review in its AI step for as long as the test
    // needs.
    Completion<ReviewAICompletion> answer;
    QString label() const override { return QStringLiteral("Held"); }
    int contextTokens() const override { return 1000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString, QString, JSONValue, CancellationToken) const override
    {
        // The method is const, so a copy is awaited. Copies share one state, and resolving
        // `answer` in the test therefore wakes this coroutine.
        Completion<ReviewAICompletion> held = answer;
        co_return co_await held;
    }
};

TEST_F(ListingEditorScreen, WhileTheAIWorksNeitherSendingNorAnotherLanguageCanStart)
{
    startPage();
    // An edit is needed first. Without one, sending would be blocked anyway and the checks below
    // would prove nothing about the AI's run.
    card("subtitle").editor()->setPlainText("Steps, runs and sleep");
    settle();
    ASSERT_TRUE(m_view->canSend());
    HeldProvider provider;
    store().setProviderSource([&provider]() -> std::shared_ptr<const ReviewAIProvider> {
        return std::shared_ptr<const ReviewAIProvider>(std::shared_ptr<void>(), &provider);
    });
    store().setComparisonSource([](std::int64_t, int) -> QCoro::Task<QStringList> { co_return QStringList{}; });
    store().fixWithAI();
    settle();
    ASSERT_TRUE(store().generating());
    EXPECT_FALSE(m_view->canSend());
    EXPECT_FALSE(m_view->sendButton()->isEnabled());
    EXPECT_FALSE(m_view->languagePicker()->isEnabled());
    // An answer that needs no changes ends the review without suggestions, so the draft is the
    // same as before and sending is possible again.
    provider.answer.resolve(ReviewAICompletion{R"({"needs_changes": false, "summary": "Fine as it is.",
        "changes": [], "unresolved": []})", std::nullopt});
    EXPECT_TRUE(waitUntil([&] { return !store().generating(); }));
    settle();
    EXPECT_TRUE(m_view->sendButton()->isEnabled());
    EXPECT_TRUE(m_view->languagePicker()->isEnabled());
}

// The grid's bulk bar keeps its field and value in the app's settings; the header names the
// field that goes live at once, and each cell its size in bytes.
TEST_F(ListingEditorScreen, TheGridKeepsItsBulkBarAndShowsSizes)
{
    startPage();
    // Both settings are written before the sheet is opened, since the sheet takes them over when
    // it is made.
    m_root->defaults()->set(ListingGridSheet::bulkFieldKey, JSONValue("keywords"));
    m_root->defaults()->set(ListingGridSheet::bulkValueKey, JSONValue("run,walk"));
    m_view->gridButton()->click();
    settle();
    ListingGridSheet *sheet = m_view->gridSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->bulkField(), "keywords");
    EXPECT_EQ(sheet->bulkValue(), "run,walk");
    auto *value = sheet->findChild<QLineEdit *>("bulkValue");
    ASSERT_TRUE(value);
    // Selects the old value so that the typed keys replace it. The setting is read straight
    // afterwards, with the sheet still open: it is kept while typing and not on closing.
    value->selectAll();
    QTest::keyClicks(value, "sleep");
    EXPECT_EQ(m_root->defaults()->value(ListingGridSheet::bulkValueKey)->string(), QString("sleep"));

    ListingGridModel *model = sheet->model();
    for (int column = ListingGridModel::firstField; column < model->columnCount(); ++column) {
        const QString header = model->headerData(column, Qt::Horizontal).toString();
        // Compares two truths for each column, so it fails both when the promotional text lacks
        // the mark and when another field has it.
        EXPECT_EQ(header.contains("live now"), model->fieldAt(column) == "promotional_text") << header.toStdString();
    }
    store().setColumns({"subtitle", "keywords"});
    settle();
    // With two columns set, the second is keywords. Characters and bytes are both 13 here because
    // the text is plain ASCII.
    EXPECT_EQ(model->data(model->index(0, ListingGridModel::firstField + 1), ListingGridModel::LimitRole).toString(),
              "13/100  13 B");
    sheet->close();
    settle();

    // A stored field the grid doesn't offer gives way to its first column, and that is kept.
    m_root->defaults()->set(ListingGridSheet::bulkFieldKey, JSONValue("nonsense"));
    m_view->gridButton()->click();
    settle();
    ASSERT_TRUE(m_view->gridSheet());
    EXPECT_EQ(m_view->gridSheet()->bulkField(), store().grid().columns.first());
    // The setting is overwritten as well, so the unknown name does not come back the next time the
    // sheet opens.
    EXPECT_EQ(m_root->defaults()->value(ListingGridSheet::bulkFieldKey)->string(), store().grid().columns.first());
    m_view->gridSheet()->close();
}

// How many pixels of `rect` in `image` are drawn in about `color` (text and symbols are
// antialiased, so near enough counts).
int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    // The rectangle is cut to the image, so one that lies partly outside is still counted, and one
    // fully outside gives 0. QRect's right and bottom are the last pixels inside it, hence the <=
    // in both loops.
    int found = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y) {
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up: 20, 20 and 19 make 59 and count, 20 each
            // make 60 and do not.
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) < 60)
                ++found;
        }
    }
    return found;
}

// Each cell shows its own problem: the first issue's symbol beside its sizes and the first
// error's message under them, the row growing to hold it; the app's column puts the language
// under the name, where a long name can't hide it.
TEST_F(ListingEditorScreen, EachGridCellShowsItsProblemAndEachRowItsLanguage)
{
    startPage();
    m_view->gridButton()->click();
    settle();
    ListingGridSheet *sheet = m_view->gridSheet();
    ASSERT_TRUE(sheet);
    EXPECT_GE(sheet->minimumWidth(), 900);
    sheet->resize(1000, 640);
    // Three columns for the three cases: an error, a warning and a cell left alone.
    store().setColumns({"subtitle", "keywords", "support_url"});
    settle();
    ListingGridModel *model = sheet->model();
    BulkGridView *table = sheet->table();
    const int subtitle = ListingGridModel::firstField;
    const int keywords = subtitle + 1;
    const int support = subtitle + 2;
    ASSERT_EQ(model->fieldAt(subtitle), "subtitle");
    // This text has 38 characters, over the subtitle's 30, and the message checked below begins
    // with that number.
    ASSERT_TRUE(model->setData(model->index(0, subtitle), QStringLiteral("Steps, runs, sleep and everything else")));
    ASSERT_TRUE(model->setData(model->index(0, keywords), QStringLiteral("run, walk")));
    settle();

    const auto mark = [&](int column) {
        return ListingGridModel::IssueMark(model->data(model->index(0, column), ListingGridModel::IssueMarkRole).toInt());
    };
    EXPECT_EQ(mark(subtitle), ListingGridModel::IssueMark::Error);
    EXPECT_EQ(mark(keywords), ListingGridModel::IssueMark::Warning);
    EXPECT_EQ(mark(support), ListingGridModel::IssueMark::None) << "an unchanged cell has no issues";
    const QString message = model->data(model->index(0, subtitle), ListingGridModel::FirstErrorRole).toString();
    EXPECT_TRUE(message.startsWith("Subtitle is 38")) << message.toStdString();
    EXPECT_TRUE(model->data(model->index(0, keywords), ListingGridModel::FirstErrorRole).toString().isEmpty())
        << "a warning has no message in the cell";

    shootBoth(*sheet, "listing-editor-grid-problems", QSize(1000, 640));
    // Taken after shootBoth, which has set the theme back to light, so the colours asked from the
    // theme are those the cells were drawn in.
    const QImage drawn = table->viewport()->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    // The grabbed image is in device pixels and the cell's rectangles are not. At a ratio of 2, a
    // rectangle of 16 by 16 at (10, 5) becomes one of 32 by 32 at (20, 10).
    const auto scaled = [ratio](const QRect &rect) {
        return QRect((QPointF(rect.topLeft()) * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize());
    };
    const Theme &theme = Theme::shared();
    const QRect errorCell = table->visualRect(model->index(0, subtitle));
    // The number of lines depends on the width, and cellParts needs it to place the message. The
    // 12 taken off has to agree with the room the delegate leaves when it draws, or the rectangle
    // looked at would be the wrong one.
    const QStringList lines = ListingGridDelegate::errorLines(message, errorCell.width() - 12);
    ASSERT_FALSE(lines.isEmpty());
    const ListingGridDelegate::CellParts parts = ListingGridDelegate::cellParts(errorCell, int(lines.size()));
    // bottom() is the last row of pixels inside the message, so the height needed is one more than
    // its distance from the cell's top.
    EXPECT_GE(table->rowHeight(0), parts.error.bottom() + 1 - errorCell.top()) << "the row holds the message";
    EXPECT_GT(pixelsNear(drawn, scaled(parts.error), theme.color(Theme::danger)), 20) << "the message is drawn";
    EXPECT_GT(pixelsNear(drawn, scaled(parts.symbol), theme.color(Theme::danger)), 4) << "the error's symbol";
    // A warning brings its symbol but no message, so the parts are computed for 0 lines.
    const ListingGridDelegate::CellParts warned =
        ListingGridDelegate::cellParts(table->visualRect(model->index(0, keywords)), 0);
    EXPECT_GT(pixelsNear(drawn, scaled(warned.symbol), theme.color(Theme::warning)), 4) << "the warning's symbol";
    // The right symbol in the wrong colour would pass the check above on its edges alone, so red
    // must be absent as well.
    EXPECT_EQ(pixelsNear(drawn, scaled(warned.symbol), theme.color(Theme::danger)), 0);
    const ListingGridDelegate::CellParts plain =
        ListingGridDelegate::cellParts(table->visualRect(model->index(0, support)), 0);
    // The two counts are added, so a single pixel of either colour in the unchanged cell is enough
    // to fail.
    EXPECT_EQ(pixelsNear(drawn, scaled(plain.symbol), theme.color(Theme::warning)) +
                  pixelsNear(drawn, scaled(plain.symbol), theme.color(Theme::danger)),
              0);

    // The language under the name, drawn even when the name fills the column.
    const ListingGridDelegate::NameParts name =
        ListingGridDelegate::nameParts(table->visualRect(model->index(0, ListingGridModel::nameColumn)));
    EXPECT_EQ(model->data(model->index(0, ListingGridModel::nameColumn), ListingGridModel::LocaleRole).toString(),
              store().grid().rows[0].locale);
    EXPECT_GT(pixelsNear(drawn, scaled(name.locale), theme.color(Theme::secondary)), 10);
    EXPECT_GT(name.locale.top(), name.name.bottom());
    // At its least size, as it opens over the least window, the last column lies past the
    // right edge: the scroll bar says so.
    renderToPNG(*sheet, "listing-editor-grid-problems-least", sheet->minimumSize());
    // The columns together are wider than what is visible, which is the state in which a missing
    // scroll bar would hide the last one.
    ASSERT_GT(table->horizontalHeader()->length(), table->viewport()->width());
    EXPECT_TRUE(table->horizontalScrollBar()->isVisible());
    sheet->close();
}

// A long message keeps to two lines, the second cut short; a short one takes one.
TEST(ListingGridDelegate, AnErrorTakesAtMostTwoLines)
{
    EXPECT_EQ(ListingGridDelegate::errorLines("Short.", 200), QStringList{"Short."});
    // Sixty words are far more than two lines of 200 pixels can hold, so the text has to be cut.
    const QString longer = QString("word ").repeated(60).trimmed();
    const QStringList lines = ListingGridDelegate::errorLines(longer, 200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The first line is an unaltered start of the message. Only the last line carries the
    // ellipsis.
    EXPECT_TRUE(longer.startsWith(lines[0]));
    EXPECT_TRUE(ListingGridDelegate::errorLines({}, 200).isEmpty());
    // There is no space to break at, so the text has to break inside the word. It would otherwise
    // run out of the cell on one line.
    EXPECT_EQ(ListingGridDelegate::errorLines(QString(40, 'x'), 30).size(), 2) << "a word longer than the cell breaks";
}

TEST_F(ListingEditorScreen, TheProgressPanelsCancelSaysWhatItStops)
{
    // The button is made with the page and keeps its text while no step runs, so the page need not
    // be started to read it.
    auto *cancel = m_view->findChild<HButton *>("cancelStep");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->toolTip(), "Stops before the next App Store Connect write. What's already written stays applied.");
}

} // namespace

namespace {

// A draft typed, the program ended and started again: the page restores it over the
// project's engine, and sending and applying it writes to App Store Connect.
TEST_F(ListingEditorEngine, ADraftSurvivesARelaunchAndIsSent)
{
    const SavedApp app{100000001, "Pulse Fitness Tracker"};
    TempDir dir;
    const AppWorkspace workspace(app.id, dir.file("data"), QStringLiteral("test.listing.relaunch"));
    // The page as a run opens it, over this run's state and engine.
    const auto open = [&] {
        // The store is asked from the root each time, because the root is a different one after
        // the new start. The draft is restored by configure() before the app is set and the page
        // made.
        ListingEditorStore &store = ListingEditorStore::of(*m_root);
        store.configure(workspace);
        store.setApp(app);
        auto page = std::make_unique<ListingEditorView>(*m_root);
        page->show();
        await(page->start());
        return page;
    };
    {
        // This block ends the first page before the root is replaced. The page and the store
        // reference both belong to that root and must not be used after it.
        const std::unique_ptr<ListingEditorView> page = open();
        ListingEditorStore &store = ListingEditorStore::of(*m_root);
        ASSERT_TRUE(store.loaded().contains("en-US")) << (store.error() ? store.error()->text.toStdString() : "");
        store.edit("en-US", "subtitle", "Steps, runs and sleep");
        ASSERT_EQ(store.changedCount(), 1);
    }
    start(); // a new run: new state, new engine, the same saved draft

    const std::unique_ptr<ListingEditorView> opened = open();
    ListingEditorView &page = *opened;
    ListingEditorStore &store = ListingEditorStore::of(*m_root);
    // The edit can only have come from the saved draft: the state and the engine are new, and the
    // listing itself was never written.
    ASSERT_EQ(store.changedCount(), 1) << "the edit came back";
    EXPECT_TRUE(store.loaded().contains("en-US"));
    EXPECT_TRUE(page.canSend());
    store.setReason("Sleep launch");
    await(store.propose(store.reason()));
    ASSERT_TRUE(store.reviewing()) << (store.error() ? store.error()->text.toStdString() : "");
    await(store.apply());
    ASSERT_TRUE(store.batch());
    EXPECT_EQ(store.batch()->status, "applied") << (store.error() ? store.error()->text.toStdString() : "");
    // Read from the App Store Connect side, so it shows that the restored edit went all the way
    // and not just that the store says so.
    EXPECT_EQ(m_asc->editable("subtitle"), "Steps, runs and sleep");
    EXPECT_EQ(store.changedCount(), 0);
}

} // namespace

namespace {

// The locales the listing checks were asked about, in order.
QStringList checkedLocales(const RecordingEngine &engine)
{
    QStringList out;
    for (const RecordingEngine::Sent &sent : engine.sent()) {
        // Other tools are passed over, so a test can compare the exact list and also notice a
        // check that ran twice.
        if (sent.tool == "lint_draft")
            out.append(sent.arguments["locale"].stringOr(QString()));
    }
    return out;
}

// Every way another language comes on screen drops the old verdict and checks the new one:
// a listing version handed over from the history sheet, and a language button of the grid.
TEST_F(ListingEditorScreen, EveryLanguageChangeChecksTheLanguageShown)
{
    startPage();
    ASSERT_TRUE(store().healthChecked());
    const auto checkedNow = [&](const char *code) {
        return waitUntil([&] {
            // The language alone is not enough, as it changes before the check has run. The
            // verdict has to exist, belong to the text now shown, and have no other check under
            // way.
            return store().locale() == code && store().healthChecked() && store().healthFresh() &&
                   !store().checkingHealth();
        });
    };

    // Forgets the English check made at the start, so that the one expected entry is the German
    // check.
    m_engine.clear();
    await(store().draftSink().receive("de-DE", {{"subtitle", "Schritte und Schlaf"}}));
    EXPECT_EQ(store().locale(), "de-DE");
    ASSERT_TRUE(checkedNow("de-DE")) << "the English verdict is not left over the German text";
    // Exactly one check, in the new language: none for the language left behind and none repeated.
    EXPECT_EQ(checkedLocales(m_engine), (QStringList{"de-DE"}));
    EXPECT_EQ(store().row()->edits.at("subtitle"), "Schritte und Schlaf") << "the check ran on the drafted text";
    settle();
    EXPECT_TRUE(m_view->statusSymbol()->isVisible()) << "the card shows the new verdict";
    shootBoth(*m_view, "listing-editor-draft-handed-over", QSize(1000, 900));

    m_view->gridButton()->click();
    settle();
    ListingGridSheet *sheet = m_view->gridSheet();
    ASSERT_TRUE(sheet);
    AsyncButton *english = nullptr;
    // The buttons carry the languages' display names and not their codes, so the one for en-US is
    // found by its text.
    for (AsyncButton *button : sheet->languageButtons()->findChildren<AsyncButton *>()) {
        if (button->text() == "English (US)")
            english = button;
    }
    ASSERT_TRUE(english);
    m_engine.clear();
    english->click();
    ASSERT_TRUE(checkedNow("en-US"));
    EXPECT_EQ(checkedLocales(m_engine), (QStringList{"en-US"}));
    sheet->close();
}

// A connection that holds one tool's answers until the test lets them through.
QCoro::Task<JSONValue> heldCall(Completion<> gate, QString tool, EngineCaller plain, EngineCall call)
{
    // The call waits before it reaches the plain caller. The answer is thus made after the gate
    // opens, from whatever the test has set up by then, and not at the time of the call.
    // Parameters are taken by value because the coroutine outlives the call that made it.
    if (call.tool == tool) {
        Completion<> held = gate;
        co_await held;
    }
    QCoro::Task<JSONValue> answering = plain(std::move(call));
    co_return co_await answering;
}

// The load sequence shows the skeleton until it ends, also between the loads and the check,
// and an AI review keeps the steps at "Check" even with edits.
TEST_F(ListingEditorScreen, TheSkeletonAndStepsFollowTheLoadSequenceAndTheAIReview)
{
    Completion<> discovery;
    // The lambda holds its own copy of `discovery`, which shares its state with the test's, so
    // resolving the one outside lets the held call go.
    m_root->gateway().setStandIn([discovery, plain = m_engine.caller()](EngineCall call) {
        return heldCall(discovery, QStringLiteral("list_localizations"), plain, std::move(call));
    });
    QWidget *skeleton = m_view->findChild<QWidget *>("checksSkeleton");
    ASSERT_TRUE(skeleton);
    // Only shows the page. startPage() would wait for the end of the sequence, which can't come
    // while discovery is held.
    m_view->show();
    ASSERT_TRUE(waitUntil([&] { return store().loaded().contains("en-US") && !store().loading(); }));
    settle();
    // Two different flags: loading() is over once the language has been read, while
    // loadingListing() covers the whole sequence. The skeleton must follow the second, or it would
    // vanish between two steps.
    EXPECT_TRUE(store().loadingListing()) << "discovery is still out";
    EXPECT_FALSE(store().checkingHealth());
    EXPECT_TRUE(m_view->isLoading());
    EXPECT_TRUE(skeleton->isVisible());
    EXPECT_EQ(m_view->currentStep(), 1);
    discovery.resolve();
    ASSERT_TRUE(waitUntil([&] { return !store().loadingListing(); }));
    settle();
    EXPECT_FALSE(skeleton->isVisible());
    EXPECT_TRUE(store().healthChecked()) << "the sequence ended with the check";

    card("subtitle").editor()->setPlainText("Steps, runs and sleep");
    settle();
    // Establishes step 2 before the review starts, so that the fall back to step 1 is due to the
    // review and not to a missing edit.
    EXPECT_EQ(m_view->currentStep(), 2);
    HeldProvider provider;
    store().setProviderSource([&provider]() -> std::shared_ptr<const ReviewAIProvider> {
        return std::shared_ptr<const ReviewAIProvider>(std::shared_ptr<void>(), &provider);
    });
    store().setComparisonSource([](std::int64_t, int) -> QCoro::Task<QStringList> { co_return QStringList{}; });
    store().fixWithAI();
    settle();
    ASSERT_TRUE(store().generating());
    EXPECT_EQ(m_view->currentStep(), 1) << "Improve with AI is part of checking";
    shootBoth(*m_view, "listing-editor-improving", QSize(1000, 900));
    provider.answer.resolve(ReviewAICompletion{R"({"needs_changes": false, "summary": "Fine as it is.",
        "changes": [], "unresolved": []})", std::nullopt});
    EXPECT_TRUE(waitUntil([&] { return !store().generating(); }));
    // The edit is still there once the review has ended, so the steps return to where they were.
    EXPECT_EQ(m_view->currentStep(), 2);
}

// The listing changed and the page loads again while its first load sequence still runs: the
// first to end leaves the wait to the newer one.
TEST_F(ListingEditorScreen, OverlappingLoadSequencesEndTheWaitWithTheNewest)
{
    // One gate for each sequence. The vector makes each Completion separately, so they do not
    // share a state and can be opened one at a time.
    auto gates = std::make_shared<std::vector<Completion<>>>(2);
    auto calls = std::make_shared<int>(0);
    m_root->gateway().setStandIn([gates, calls, plain = m_engine.caller()](EngineCall call) {
        Completion<> gate;
        // The first two discovery calls take their gates in order. Other calls, and any later
        // discovery, get a gate that is already open and pass straight through.
        if (call.tool == QStringLiteral("list_localizations") && *calls < int(gates->size()))
            gate = gates->at((*calls)++);
        else
            gate.resolve();
        // The name is copied before the call is moved away. Handing the call's own tool to
        // heldCall makes every call wait for its gate, which for most of them is open.
        const QString tool = call.tool;
        return heldCall(gate, tool, plain, std::move(call));
    });
    Completion<> first = m_view->start();
    ASSERT_TRUE(waitUntil([&] { return *calls == 1; }));
    // Without this the second start would find its languages already loaded. It also has to reach
    // discovery again, which the wait below confirms.
    store().invalidateLoads(); // as a change of the account's listing does
    Completion<> second = m_view->start();
    ASSERT_TRUE(waitUntil([&] { return *calls == 2; }));
    // The older sequence is let go first, which is the order in which it could wrongly end the
    // wait for both.
    gates->at(0).resolve();
    await(first);
    settle();
    EXPECT_TRUE(store().loadingListing()) << "the newer sequence still runs";
    gates->at(1).resolve();
    await(second);
    EXPECT_FALSE(store().loadingListing());
}

// The page goes while its language list is asked for: a list that then fails says nothing
// over the next screen and asks for nothing more; one that arrives still leads on to the recent
// changes and the check. A page that stays warns and goes on either way.
TEST_F(ListingEditorScreen, LeavingThePageEndsItsLoadSequenceUnlessTheLanguagesArrive)
{
    const QString warning = "Language discovery unavailable. You can still edit loaded languages or refresh to retry.";
    QStringList toasts;
    // The root serves as the receiver, so the connection ends with it. Toasts are collected and
    // not read at the end, since a later one could replace the warning.
    QObject::connect(&ErrorToastCenter::shared(), &ErrorToastCenter::toastChanged, m_root.get(), [&] {
        if (const auto &toast = ErrorToastCenter::shared().toast())
            toasts.append(toast->message);
    });
    const struct {
        const char *name;
        bool leaves;
        bool fails;
    } cases[] = {
        {"left, the list fails", true, true},
        {"left, the list arrives", true, false},
        {"stayed, the list fails", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<Completion<>>();
        auto asked = std::make_shared<bool>(false);
        // The store belongs to the root. The fixture's store() goes through the view, which is
        // gone in two of these cases.
        ListingEditorStore &kept = ListingEditorStore::of(*m_root); // outlives the page
        m_root->gateway().setStandIn([gate, asked, plain = m_engine.caller()](EngineCall call) {
            Completion<> held;
            if (call.tool == QStringLiteral("list_localizations")) {
                *asked = true;
                held = *gate;
            } else {
                held.resolve();
            }
            const QString tool = call.tool;
            return heldCall(held, tool, plain, std::move(call));
        });
        // An earlier case may have removed the page, so a new one is made over the same root and
        // store.
        if (!m_view)
            m_view = std::make_unique<ListingEditorView>(*m_root);
        kept.invalidateLoads(); // every language is read again, so the wait is set
        Completion<> sequence = m_view->start();
        ASSERT_TRUE(waitUntil([&] { return *asked; }));
        EXPECT_TRUE(kept.loadingListing());
        // The text carries the case's name and so differs each time. A verdict still valid for the
        // draft would let the sequence skip the check that is looked for below.
        kept.edit("en-US", "subtitle", QString("Steps, ") + c.name); // so no earlier check stands
        if (c.leaves)
            m_view.reset(); // as leaving the tab does
        // Set after the call has been made, which still takes effect, because heldCall asks the
        // engine when the gate opens.
        if (c.fails)
            m_failing.insert("list_localizations");
        else
            m_failing.erase("list_localizations");
        // Only calls and toasts from after the gate opens are of interest, so those of the earlier
        // steps are dropped.
        m_engine.clear();
        toasts.clear();
        gate->resolve();
        await(sequence);
        settle();
        EXPECT_FALSE(kept.loadingListing());
        // False in one case out of three: the page was left and the list failed.
        const bool goesOn = !c.leaves || !c.fails;
        // Depends on leaving alone, since the one case that stays is also one that fails.
        EXPECT_EQ(toasts.contains(warning), !c.leaves) << toasts.join(" | ").toStdString();
        EXPECT_EQ(m_engine.tools().contains("list_change_batches"), goesOn) << m_engine.tools().join(", ").toStdString();
        EXPECT_EQ(m_engine.tools().contains("lint_draft"), goesOn) << m_engine.tools().join(", ").toStdString();
    }
}

TEST_F(ListingEditorScreen, NoSelectedAppShowsNoSkeletonAndEndsTheWait)
{
    auto root = makeRoot(false);
    ListingEditorStore::of(*root); // made and kept, with no app
    ListingEditorView page(*root);
    // A new store counts as waiting from the start. The page must look at the app as well, or it
    // would show a skeleton for a listing nobody asked for.
    EXPECT_TRUE(ListingEditorStore::of(*root).loadingListing());
    EXPECT_FALSE(page.isLoading()) << "without an app the sequence's wait is not shown";
    page.show();
    await(page.start());
    // start() has nothing to load here but still has to end the wait, so that the flag does not
    // stay set for good.
    EXPECT_FALSE(ListingEditorStore::of(*root).loadingListing());
}

// A screen reader names each field's input by the field, and the preview's button by what it
// opens.
TEST_F(ListingEditorScreen, EachFieldsInputAndShowButtonAreNamedForTheField)
{
    startPage();
    for (FieldCard *each : m_view->cards()) {
        const QString label = each->field().label;
        // Asks Qt for what a screen reader would be given, so a name that exists only as a label
        // beside the input does not count.
        QAccessibleInterface *input = QAccessible::queryAccessibleInterface(each->editor());
        ASSERT_TRUE(input);
        EXPECT_EQ(input->text(QAccessible::Name), label);
        QAccessibleInterface *show = QAccessible::queryAccessibleInterface(each->showButton());
        ASSERT_TRUE(show);
        EXPECT_EQ(show->text(QAccessible::Name), "Show " + label);
    }
}

// The grid's ticks are the store's selection: the header's tick takes every row or none, a
// row's tick only that row, and the bulk bar writes only to the ticked rows. Return is "Done"
// unless it ends a cell's edit.
TEST_F(ListingEditorScreen, TheGridsTicksAreTheSelectionTheBulkBarWritesTo)
{
    startPage();
    // Brings a second row into the grid, in the order en-US and then de-DE, since one row can't
    // tell "all" from "this one".
    await(loading(store().selectLocale("de-DE")));
    ASSERT_EQ(store().grid().rows.size(), 2u);
    m_view->gridButton()->click();
    settle();
    // A QPointer, because closing may delete the sheet, and the test looks further down whether it
    // is still there.
    QPointer<ListingGridSheet> sheet = m_view->gridSheet();
    ASSERT_TRUE(sheet);
    sheet->resize(1000, 640);
    settle();
    ListingGridModel *model = sheet->model();
    BulkGridView *table = sheet->table();
    auto *header = static_cast<ListingGridHeader *>(table->horizontalHeader());
    const std::set<QString> both{"42|en-US", "42|de-DE"};

    EXPECT_FALSE(model->allTicked());
    ASSERT_TRUE(header->tick()->isVisible());
    // The tick is a widget placed over the header, not a part of it, so nothing but its geometry
    // keeps it within its column.
    EXPECT_LT(header->tick()->geometry().right(), header->sectionSize(ListingGridModel::tickColumn))
        << "the tick sits over the ticks' column";
    QTest::mouseClick(header->tick(), Qt::LeftButton);
    settle();
    EXPECT_EQ(store().selection(), both);
    EXPECT_TRUE(model->allTicked());
    EXPECT_TRUE(header->tick()->isChecked());
    EXPECT_EQ(sheet->applyButton()->text(), "Apply to 2 Selected");

    const QModelIndex englishTick = model->index(0, ListingGridModel::tickColumn);
    ASSERT_EQ(model->rowIDAt(0), "42|en-US");
    // Clicks the cell's middle and not an exact box, so the tick answers across the cell. The
    // click takes away one row of the two and leaves the other ticked.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(englishTick).center());
    settle();
    EXPECT_EQ(store().selection(), (std::set<QString>{"42|de-DE"}));
    EXPECT_FALSE(model->allTicked()) << "one row left out";
    EXPECT_FALSE(header->tick()->isChecked());
    EXPECT_EQ(model->data(englishTick, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The row's tick is asked through the name column, so this role speaks for the row and not
    // just for the cell with the box.
    EXPECT_TRUE(model->data(model->index(1, ListingGridModel::nameColumn), ListingGridModel::TickedRole).toBool());
    EXPECT_EQ(sheet->applyButton()->text(), "Apply to 1 Selected");
    shootBoth(*sheet, "listing-editor-grid-ticks", QSize(1000, 640));

    auto *value = sheet->findChild<QLineEdit *>("bulkValue");
    ASSERT_TRUE(value);
    value->setText("https://example.com/hilfe");
    // Nothing was stored for the bulk bar in this test, so this is the field it starts with. The
    // value set above is a link and would make no sense for another one.
    ASSERT_EQ(sheet->bulkField(), "support_url");
    sheet->applyButton()->click();
    settle();
    EXPECT_EQ(store().grid().rows[1].edits.at("support_url"), "https://example.com/hilfe");
    EXPECT_FALSE(store().grid().rows[0].edits.contains("support_url")) << "the unticked row is left alone";

    // Return inside a cell ends its edit and keeps the sheet; Return elsewhere is "Done".
    const QModelIndex cell = model->index(0, ListingGridModel::firstField);
    table->setFocus();
    table->setCurrentIndex(cell);
    // The grid opens no editor by itself, so the edit is started by hand, as the view's own code
    // has to.
    table->edit(cell);
    settle();
    auto *editor = table->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Schritte");
    // The key goes to the cell's editor. If it also reached the dialog, the sheet would be
    // accepted and closed with the edit.
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible()) << "Return ended the cell's edit only";
    EXPECT_EQ(store().grid().rows[0].edits.at(model->fieldAt(ListingGridModel::firstField)), "Schritte");
    EXPECT_FALSE(table->editing());
    QSignalSpy accepted(sheet.data(), &QDialog::accepted);
    // Sent to the table with no edit open, where nothing in the grid uses it, so it counts as
    // "Done" and the dialog accepts exactly once.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    settle();
    EXPECT_EQ(store().selection(), (std::set<QString>{"42|de-DE"})) << "closing keeps the selection";
}

} // namespace
