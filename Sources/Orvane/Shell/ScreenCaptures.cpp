/*
 * Draws screens of the app from sample JSON or the demo state and writes them as PNG files, with
 * one capture for each environment variable in a table. Launch code gets the variable names from
 * that table and passes one back to run, which points the process's settings, cache, data and home
 * folders at a temporary folder and starts the matching function. The drawing functions here
 * prepare their data first, then for each appearance apply it, build new widgets and write a
 * picture whose name ends in the appearance's label. The environment changes are not undone, so a
 * run belongs in a process that ends afterwards.
 */
#include "Shell/ScreenCaptures.h"

#include "Analytics/ConversionContent.h"
#include "Analytics/PaywallsContent.h"
#include "Competitors/CompetitorAlertsSection.h"
#include "Competitors/CompetitorEventCard.h"
#include "Competitors/NewCompetitorsCard.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HSegmented.h"
#include "Kit/Icons.h"
#include "Kit/NoticeBanner.h"
#include "Kit/PageHeader.h"
#include "Kit/Panel.h"
#include "Kit/SourceTag.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Listing/ListingBatchViews.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingGrid.h"
#include "Listing/ListingHistoryStore.h"
#include "Listing/ListingHistoryView.h"
#include "Rules/ConversionAnalytics.h"
#include "Rules/PaywallAnalytics.h"
#include "Settings/MCPSettingsView.h"
#include "Shell/CaptureRender.h"
#include "Shell/ListingHealthCapture.h"
#include "Shell/OnboardingCapture.h"
#include "Tasks/ScheduledTasksStore.h"
#include "Tasks/ScheduledTasksView.h"
#include "TourDemo/TourDemo.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace Orvane::ScreenCaptures {

namespace {

using namespace CaptureRender;

// The one value serves twice: it names the fixture to read and gives the folder the pictures go
// to.
void captureConversion(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    const ConversionAnalytics data = ConversionAnalytics::decode(fixture);
    const QDir folder(folderOf(value));
    for (const CaptureAppearance &appearance : appearances()) {
        // Applied before the widgets are made, so whatever they read from the theme while being
        // built or painted belongs to this appearance.
        apply(appearance);
        auto *content = new ConversionContent;
        content->setData(data, QStringLiteral("source"));
        // The page is owned by this pointer and goes at the end of the turn, so no widget lives on
        // into the next appearance.
        const std::unique_ptr<QWidget> view(page(
            {new PageHeader(QStringLiteral("Analytics · Conversion"),
                            QStringLiteral("Sample data · Synthetic App Store report fixtures"), nullptr),
             new NoticeBanner(Icon::Testtube,
                              QStringLiteral("Sample data — these are synthetic numbers, not a connected "
                                             "App Store account."),
                              Theme::warning),
             content},
            1280));
        writePNG(snapshot(*view, 1000), folder.filePath("conversion-" + appearance.label + ".png"));
    }
}

// The fixture rewritten into one of the screen's data states before it is decoded.
JSONValue paywallState(const JSONValue &fixture, const QString &state)
{
    // Works on a copy, so each state starts from the untouched fixture. A fixture that is no
    // object starts from an empty one.
    JSONValue::Object members = fixture.isObject() ? fixture.objectValue() : JSONValue::Object{};
    // The state's name is written as the status in every case; "ready" changes nothing else.
    members["status"] = JSONValue(state);
    if (state == QLatin1String("stale"))
        members["freshness"] = JSONValue(QStringLiteral("stale"));
    if (state == QLatin1String("empty")) {
        // No users means no rate: 0 of 0 has no percentage, so that member gets a default value
        // instead of a number. The daily and group lists are emptied too, to agree with the zero
        // totals.
        members["totals"] = JSONValue::object(
            {{"paywall_users", 0}, {"converted_users", 0}, {"conversion_rate_pct", JSONValue()}});
        members["daily"] = JSONValue(JSONValue::Array{});
        members["groups"] = JSONValue(JSONValue::Array{});
    }
    // The numbers stay as they are here; only the flag tells a partial period from a ready one.
    if (state == QLatin1String("partial"))
        members["partial_period"] = JSONValue(true);
    return JSONValue(std::move(members));
}

// Draws each of the four data states in each appearance, so two appearances give eight pictures.
void capturePaywalls(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    const QDir folder(folderOf(value));
    for (const QString &state : {QStringLiteral("ready"), QStringLiteral("empty"), QStringLiteral("partial"),
                                 QStringLiteral("stale")}) {
        // Decoded once for each state, outside the appearance loop, so the pictures of one state
        // differ in look and not in data.
        const PaywallAnalytics data = PaywallAnalytics::decode(paywallState(fixture, state));
        for (const CaptureAppearance &appearance : appearances()) {
            apply(appearance);
            auto *content = new PaywallsContent;
            content->setData(data);
            const std::unique_ptr<QWidget> view(page(
                {new PageHeader(QStringLiteral("Analytics · Paywalls"),
                                QStringLiteral("See which paywalls turn app users into paying customers."),
                                nullptr),
                 content},
                1280));
            // The state is part of the name, as in "paywalls-empty-" and the label; without it the
            // four states would overwrite each other.
            writePNG(snapshot(*view, 300),
                     folder.filePath("paywalls-" + state + "-" + appearance.label + ".png"));
        }
    }
}

// The description and subtitle changes of the fixture's events, in order: the text changes a
// word comparison shows best.
std::vector<CompetitorsAPI::CompetitorChange> timelineEvents(const JSONValue &fixture)
{
    std::vector<CompetitorsAPI::CompetitorChange> kept;
    for (const JSONValue &event : fixture["events"].arrayValue()) {
        const std::optional<QString> field = event["field"].string();
        // An event whose field is missing or not text gives an empty optional, which equals
        // neither name, so the event is dropped.
        if (field == QLatin1String("description") || field == QLatin1String("subtitle"))
            kept.push_back(CompetitorsAPI::decodeCompetitorChange(event));
    }
    return kept;
}

// The changes are decoded once, and new cards are built from them for each appearance.
void captureTimeline(const QString &value)
{
    const std::vector<CompetitorsAPI::CompetitorChange> events = timelineEvents(readFixture(value));
    const QDir folder(folderOf(value));
    const auto &sizes = Theme::metrics().font;
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new ThemedLabel(QStringLiteral("Brightnote · US"), Fonts::system(sizes.caption),
                                             Theme::secondary));
        rowLayout->addStretch(1);
        rowLayout->addWidget(new ThemedLabel(QStringLiteral("All fields · Newest first"),
                                             Fonts::system(sizes.caption), Theme::secondary));
        // The order of this list is the order on the page: title, filter row, note, then the cards
        // added below.
        std::vector<QWidget *> parts = {
            new ThemedLabel(QStringLiteral("Competitors · Listing change timeline"),
                            Fonts::system(sizes.title, QFont::Bold), Theme::foreground),
            row,
            new ThemedLabel(QStringLiteral("Live sync against a synthetic older listing"),
                            Fonts::system(sizes.caption), Theme::muted),
        };
        // Nothing here sorts. The row above reads "Newest first", so the fixture has to list its
        // newest change first for the picture to be true to it.
        for (const CompetitorsAPI::CompetitorChange &event : events)
            parts.push_back(new CompetitorEventCard(event));
        const std::unique_ptr<QWidget> view(page(std::move(parts), 1100, 16));
        writePNG(image(*view), folder.filePath("timeline-" + appearance.label + ".png"));
    }
}

// Shows the new-competitors card beside the alerts section, the first fed by the fixture and both
// given the demo state.
void captureNewCompetitors(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    NewCompetitorsStore::Preview preview;
    // The card gets this threshold inside the preview and the alerts section gets it directly, so
    // the two agree in the picture.
    preview.threshold = 60;
    for (const JSONValue &candidate : fixture["candidates"].arrayValue()) {
        // Tested before adding, so at most five are kept: eight candidates in the fixture give the
        // first five, three give all three.
        if (preview.candidates.size() == 5)
            break;
        preview.candidates.push_back(CompetitorsAPI::decodeNewCompetitorCandidate(candidate));
    }
    // The demo state: answered in the app, no engine, its own suites in the run's sandbox.
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    const QDir folder(folderOf(value));
    const auto &sizes = Theme::metrics().font;
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(Theme::metrics().spacing.xxxl);
        // The card and the alerts section take the state by reference. It is made outside the
        // loop, so it outlives the widgets of each turn.
        auto *card = new NewCompetitorsCard(*state, preview);
        card->setFixedWidth(340);
        auto *alerts = new CompetitorAlertsSection(*state, preview.threshold);
        alerts->setFixedWidth(520);
        // Aligned to the top, the shorter of the two keeps its own height instead of being centred
        // or stretched to match its neighbour.
        rowLayout->addWidget(card, 0, Qt::AlignTop);
        rowLayout->addWidget(alerts, 0, Qt::AlignTop);
        // Takes up the width left over beside the two fixed-width parts, which keeps them together
        // at the left.
        rowLayout->addStretch(1);
        const std::unique_ptr<QWidget> view(page(
            {new ThemedLabel(QStringLiteral("Overview · New competitors"), Fonts::system(sizes.title, QFont::Bold),
                             Theme::foreground),
             new ThemedLabel(QStringLiteral("Live sync against synthetic older keyword and chart snapshots · US"),
                             Fonts::system(sizes.caption), Theme::muted),
             row},
            932, 16));
        writePNG(image(*view), folder.filePath("new-competitors-" + appearance.label + ".png"));
    }
}

// Keeps the members whose value is text and drops the rest: {"title": "Notes", "rank": 3} gives
// only the title.
BulkEdit::Values textMembers(const JSONValue &object)
{
    BulkEdit::Values values;
    for (const auto &[key, value] : object.objectValue()) {
        if (value.isString())
            values.emplace(key, *value.string());
    }
    return values;
}

// Nothing is connected to the button, as it is only drawn; `enabled` decides whether it looks
// available.
HButton *resultsButton(const QString &title, Icon symbol, bool enabled, QWidget *parent)
{
    auto *button = new HButton(title, HButton::Kind::Secondary, parent);
    button->setSymbol(symbol);
    button->setControlSize(ControlSize::Small);
    button->setEnabled(enabled);
    return button;
}

// Writes two pictures for each appearance, the edit page with its review and then the results
// page, all from one fixture.
void captureBulkEdit(const QString &value)
{
    // Throws when the grid or either batch is missing, which is before the first picture is
    // written.
    const BulkEditInputs fixture = bulkEditInputs(readFixture(value));
    // The grid view draws from a store; this one is bound to nothing, so it saves nothing.
    ListingEditorStore store;
    store.setColumns(fixture.grid.columns);
    store.setGrid(fixture.grid);
    const QDir folder(folderOf(value));
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        // The view reads from the store above, which is declared outside the loop and so outlives
        // the view of each turn.
        auto *grid = new BulkGridView(store);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A picture can't be scrolled, so the grid is made as high as its content. With the scroll
        // bars off, none takes up room in the frame.
        grid->setFixedHeight(grid->fullHeight());
        grid->selectRowIDs(fixture.selection);
        // The counts come from the grid itself: two changed and one in error read "2 changes · 1
        // with errors".
        auto *tag = new SourceTag(QString::number(fixture.grid.changedCount()) + QStringLiteral(" changes · ") +
                                  QString::number(fixture.grid.errorCount()) + QStringLiteral(" with errors"));
        // The review panel draws the batch stored in the fixture; it isn't worked out from the
        // grid shown above it.
        auto *review = new BulkReviewContent;
        review->setBatch(fixture.review);
        review->setFixedHeight(520);
        const std::unique_ptr<QWidget> editPage(page(
            {new PageHeader(QStringLiteral("Keywords & ASO · Bulk Edit"),
                            QStringLiteral("Sample data · Mock App Store Connect fixture, nothing written"), nullptr),
             new Panel(QStringLiteral("Edit"), tag, false, grid), new Panel(std::nullopt, nullptr, false, review)},
            1320));
        writePNG(snapshot(*editPage, 1000), folder.filePath("bulk-edit-" + appearance.label + ".png"));

        auto *buttons = new QWidget;
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Theme::metrics().spacing.s);
        // Retry and Undo follow what the results batch reports about itself, so a fixture with
        // nothing to retry shows that button disabled. Export is enabled whatever the batch holds.
        row->addWidget(resultsButton(QStringLiteral("Retry Failed"), Icon::ArrowClockwise, fixture.results.canRetry(),
                                     buttons));
        row->addWidget(resultsButton(QStringLiteral("Undo Batch"), Icon::ArrowUturnBackwardCircle,
                                     fixture.results.canUndo(), buttons));
        row->addWidget(resultsButton(QStringLiteral("Export CSV"), Icon::SquareAndArrowUp, true, buttons));
        const std::unique_ptr<QWidget> resultsPage(page(
            {new PageHeader(QStringLiteral("Keywords & ASO · Bulk Edit · Results"),
                            QStringLiteral("Sample data · Engine results against a mock App Store Connect (409, 500 "
                                           "and a read-back mismatch injected)"),
                            nullptr),
             new Panel(QStringLiteral("Results"), buttons, false, new BatchResultsTable(fixture.results))},
            1100));
        writePNG(snapshot(*resultsPage, 1000), folder.filePath("bulk-results-" + appearance.label + ".png"));
    }
}

// The history header's app mark: a rounded accent square with a white seal.
class AppMark final : public QWidget {
public:
    // The fixed size keeps the header's layout from stretching the square.
    AppMark() { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), Theme::metrics().radius.thumbnail, Theme::metrics().radius.thumbnail);
        // The square takes the theme's accent and so follows the appearance, while the seal on it
        // is white in each.
        painter.fillPath(square, Theme::shared().color(Theme::accent));
        Icons::paint(painter, Icon::CheckmarkSealFill, QRectF(rect()), 24, Qt::white);
    }
};

// Puts together a header, a tab row and the history view. The first two are built here by hand,
// and the history gets its content from the fixture.
void captureListingHistory(const QString &value)
{
    const ListingHistoryInputs inputs = listingHistoryInputs(readFixture(value));
    const QDir folder(folderOf(value));
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        auto *header = new QWidget;
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(Theme::metrics().spacing.l);
        headerRow->addWidget(new AppMark, 0, Qt::AlignVCenter);
        // The stretch gives the title all the width the mark leaves over.
        headerRow->addWidget(
            new PageHeader(inputs.appName, QStringLiteral("Mocked App Store Connect · \U0001F1FA\U0001F1F8 United States"), nullptr),
            1, Qt::AlignVCenter);
        auto *tabs = new HSegmented({{QStringLiteral("overview"), QStringLiteral("Overview")},
                                     {QStringLiteral("history"), QStringLiteral("History")}});
        // The value has to be one of the two identifiers given above. Nothing listens to the
        // control, so it shows History as chosen without switching anything.
        tabs->setSelection(QStringLiteral("history"));
        tabs->setFixedWidth(220);
        auto *tabRow = new QWidget;
        auto *tabLayout = new QHBoxLayout(tabRow);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->addWidget(tabs);
        tabLayout->addStretch(1);
        // Each appearance draws a store of its own, so no view state carries over.
        auto *store = new ListingHistoryStore(inputs.content);
        auto *history = new ListingHistoryView(store);
        // The view needs the store in its constructor, so the store can be given its parent only
        // afterwards. As a child it is deleted with the view, after the view's own destructor has
        // run, and so stays usable until then.
        store->setParent(history);
        const std::unique_ptr<QWidget> view(page({header, tabRow, history}, 1280, 16));
        writePNG(snapshot(*view, 1000), folder.filePath("history-" + appearance.label + ".png"));
    }
}

// Unlike the captures that read a fixture, this one takes the value as the output folder itself;
// what it draws comes from the demo state.
void captureMCPSetup(const QString &value)
{
    // Made absolute at once, so the message below names the full path even when the variable held
    // a relative one.
    const QString folder = QFileInfo(value).absoluteFilePath();
    // Succeeds when the folder is already there, so a second run into the same folder writes over
    // its pictures.
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("The folder %1 could not be created.").arg(folder));
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        const std::unique_ptr<QWidget> view(
            page({new ThemedLabel(QStringLiteral("Settings → AI & MCP"), textFont(TextRole::title, QFont::DemiBold),
                                  Theme::foreground),
                  new MCPSettingsView(*state)},
                 1120, 16));
        // Draws the page as the content of a titled window of a set size, where the other page
        // captures draw the page alone.
        writePNG(window(*view, QStringLiteral("Orvane — AI & MCP"), QSize(1120, 900), 2000),
                 QDir(folder).filePath("mcp-setup-" + appearance.label + ".png"));
    }
}

// The frozen page of one view: "approval" shows the listing run waiting for review, "tasks"
// the fixture's run as the selected task's history.
JSONValue scheduledSnapshot(const JSONValue &fixture, const QString &view)
{
    // Starts from a copy of the fixture and changes it for one view, so both views can be made
    // from the same fixture. Something other than an object counts as empty.
    JSONValue::Object members = fixture.isObject() ? fixture.objectValue() : JSONValue::Object{};
    // Both switches are forced on, whatever the fixture says.
    members["background_enabled"] = JSONValue(true);
    members["notifications_enabled"] = JSONValue(true);
    if (view == QLatin1String("approval")) {
        // May be absent, in which case the approval view has no run at all and an empty history.
        const std::optional<JSONValue> listingRun = fixture.find(QStringLiteral("listing_run"));
        // The fixture's own run goes first: without this, a fixture lacking a listing run would
        // show an unrelated run on the approval page.
        members.erase(QStringLiteral("run"));
        members.erase(QStringLiteral("pending_run"));
        if (listingRun) {
            // The same run is both the current one and the pending one, and it is also the single
            // entry of the history below.
            members["run"] = *listingRun;
            members["pending_run"] = *listingRun;
        }
        members["selected"] = JSONValue(QStringLiteral("listing_improvement"));
        members["history"] = listingRun ? JSONValue(JSONValue::Array{*listingRun}) : JSONValue(JSONValue::Array{});
    } else {
        // These three may describe the approval case, so they are removed before the task view is
        // put together; the fixture's run itself stays.
        members.erase(QStringLiteral("change"));
        members.erase(QStringLiteral("pending_run"));
        members.erase(QStringLiteral("selected"));
        // With a run, its workflow becomes the selected task and the history holds that run alone.
        // Without one, nothing is selected and the fixture's history is left as it was.
        if (const std::optional<JSONValue> run = fixture.find(QStringLiteral("run"))) {
            // A run whose workflow is not text still fills the history, but leaves the selection
            // out.
            if (const std::optional<QString> workflow = (*run)["workflow_id"].string())
                members["selected"] = JSONValue(*workflow);
            members["history"] = JSONValue(JSONValue::Array{*run});
        }
    }
    return JSONValue(std::move(members));
}

// Draws the task view and then the approval view, each in each appearance, on one demo state made
// before the loops.
void captureScheduledTasks(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    const QDir folder(folderOf(value));
    for (const QString &view : {QStringLiteral("tasks"), QStringLiteral("approval")}) {
        // This name, and `page` further down, hide the helper functions of the same names used
        // elsewhere here, so those can't be called by their short names inside the loop.
        const JSONValue snapshot = scheduledSnapshot(fixture, view);
        for (const CaptureAppearance &appearance : appearances()) {
            apply(appearance);
            // No hover highlight lands on the page.
            QCursor::setPos(2, 2);
            // Each appearance gets a store of its own made from the same snapshot, so nothing
            // changed while one picture is drawn shows in the next.
            auto *store = new ScheduledTasksStore(*state, snapshot);
            ScheduledTasksView page(*state, store);
            writePNG(window(page, QStringLiteral("Orvane — Scheduled Tasks"), QSize(1240, 900), 300),
                     folder.filePath("scheduled-" + view + "-" + appearance.label + ".png"));
        }
    }
}

// Each row ties an environment variable to the start of its failure message and to the function
// that gets the variable's value. A new capture needs a row here, and variables and run then find
// it without further change.
const std::vector<Mode> &modes()
{
    // Built on the first call and kept until the process ends, so the reference handed out stays
    // valid.
    static const std::vector<Mode> list = {
        {QStringLiteral("ORVANE_CAPTURE_PAYWALLS"), QStringLiteral("Paywalls capture failed: "), capturePaywalls},
        {QStringLiteral("ORVANE_CAPTURE_CONVERSION"), QStringLiteral("Conversion capture failed: "),
         captureConversion},
        {QStringLiteral("ORVANE_CAPTURE_BULK_EDIT"), QStringLiteral("Bulk edit capture failed: "), captureBulkEdit},
        {QStringLiteral("ORVANE_CAPTURE_MCP_SETUP"), QStringLiteral("MCP setup capture failed: "), captureMCPSetup},
        {QStringLiteral("ORVANE_CAPTURE_WORKFLOWS"), QStringLiteral("Workflow capture failed: "),
         captureScheduledTasks},
        {QStringLiteral("ORVANE_CAPTURE_COMPETITOR_TIMELINE"), QStringLiteral("Timeline capture failed: "),
         captureTimeline},
        {QStringLiteral("ORVANE_CAPTURE_LISTING_HISTORY"), QStringLiteral("Listing history capture failed: "),
         captureListingHistory},
        {QStringLiteral("ORVANE_CAPTURE_NEW_COMPETITORS"), QStringLiteral("New competitors capture failed: "),
         captureNewCompetitors},
        {QStringLiteral("ORVANE_CAPTURE_LISTING_LINT"), QStringLiteral("Listing health capture failed: "),
         ListingHealthCapture::capture},
        {QStringLiteral("ORVANE_CAPTURE_ONBOARDING"), QStringLiteral("Onboarding capture failed: "),
         OnboardingCapture::capture},
    };
    return list;
}

} // namespace

// Turns the fixture into what the bulk edit pages draw. The three main parts are required, while
// odd entries inside the grid are skipped or left blank.
BulkEditInputs bulkEditInputs(const JSONValue &fixture)
{
    const std::optional<JSONValue> grid = fixture.find(QStringLiteral("grid"));
    const std::optional<JSONValue> review = fixture.find(QStringLiteral("review"));
    // A review that is present but can't be read as a batch ends up empty, the same as a missing
    // one; the results below are treated alike.
    const std::optional<BulkEdit::Batch> reviewBatch = review ? BulkEdit::Batch::fromToolResult(*review) : std::nullopt;
    const std::optional<JSONValue> results = fixture.find(QStringLiteral("results"));
    const std::optional<BulkEdit::Batch> resultsBatch =
        results ? BulkEdit::Batch::fromToolResult(*results) : std::nullopt;
    // A page drawn with one part missing would look finished, so the lack of a part stops the
    // capture.
    if (!grid || !reviewBatch || !resultsBatch)
        throw OrvaneError(QStringLiteral("fixture"));
    // Anything but text becomes an empty string, so a row with a number as its name keeps its
    // place in the grid and shows a blank there.
    const auto text = [](const JSONValue &value) { return value.isString() ? *value.string() : QString(); };
    // The two empty braces are the grid and the selection, which the loops below fill.
    BulkEditInputs made{{}, {}, *reviewBatch, *resultsBatch};
    for (const JSONValue &column : (*grid)["columns"].arrayValue()) {
        // Other values are skipped, so the columns keep their order but may be fewer than the
        // fixture lists.
        if (column.isString())
            made.grid.columns.append(*column.string());
    }
    for (const JSONValue &row : (*grid)["rows"].arrayValue()) {
        // The braces fill the row by position. The first three are all text, so two of them
        // swapped would still compile and show the wrong values.
        made.grid.rows.push_back({text(row["app_id"]), text(row["app_name"]), text(row["locale"]),
                                  textMembers(row["current"]), textMembers(row["edits"])});
    }
    for (const JSONValue &id : (*grid)["selected"].arrayValue()) {
        // The selection is a set, so an identifier listed twice counts once.
        if (id.isString())
            made.selection.insert(*id.string());
    }
    return made;
}

ListingHistoryInputs listingHistoryInputs(const JSONValue &fixture)
{
    ListingHistoryInputs inputs;
    inputs.appName = fixture["app_name"].isString() ? *fixture["app_name"].string() : QStringLiteral("Your app");
    inputs.content.versions = ListingHistoryAPI::decodeVersions(fixture);
    if (const std::optional<JSONValue> diff = fixture.find(QStringLiteral("diff"))) {
        // The older end comes first as named in the fixture: a diff from version 4 to version 6
        // selects 4, then 6.
        for (const char *end : {"from", "to"}) {
            const JSONValue id = (*diff)[end]["id"];
            // An end without a numeric id is passed over, so the selection can hold fewer than two
            // versions.
            if (id.isNumber())
                inputs.content.selected.append(id.intOr(0));
        }
        // The decoder is handed an object with a "diff" member, not the bare diff, so the part
        // taken out above is wrapped again.
        inputs.content.diff = ListingHistoryAPI::decodeDiff(JSONValue::object({{"diff", *diff}}));
    }
    return inputs;
}

// Read from the same table that run searches, so each name given out here has a function behind
// it.
QStringList variables()
{
    QStringList names;
    for (const Mode &mode : modes())
        names.append(mode.variable);
    return names;
}

// Finds the mode by its variable's name and runs that one alone, even when other capture variables
// are set too.
void run(const QString &variable, const QProcessEnvironment &environment)
{
    for (const Mode &mode : modes()) {
        if (mode.variable != variable)
            continue;
        // Whatever a screen saves while it is drawn lands in a folder of this run, never in
        // the user's settings, caches or data; the folder goes with the run.
        QTemporaryDir sandbox;
        if (sandbox.isValid()) {
            // Set before the capture starts, so that paths looked up while screens are made lead
            // into the sandbox. The change holds for the whole process.
            qputenv("XDG_CONFIG_HOME", sandbox.filePath(QStringLiteral("config")).toLocal8Bit());
            qputenv("XDG_CACHE_HOME", sandbox.filePath(QStringLiteral("cache")).toLocal8Bit());
            qputenv("XDG_DATA_HOME", sandbox.filePath(QStringLiteral("data")).toLocal8Bit());
            // The AI clients' files a settings screen inspects are looked for under home.
            QDir().mkpath(sandbox.filePath(QStringLiteral("home")));
            qputenv("HOME", sandbox.filePath(QStringLiteral("home")).toLocal8Bit());
            // Lies inside the data folder set above, so the app's own data goes when the sandbox
            // does.
            qputenv("ORVANE_DATA_DIR", sandbox.filePath(QStringLiteral("data/Orvane")).toLocal8Bit());
        }
        // The environment passed on is a copy taken by the caller, so it still holds the capture
        // variable and the values from launch, not the folders set above.
        runIfRequested(mode, environment);
        // Leaving this scope removes the sandbox, which happens only after the capture has
        // returned.
        return;
    }
    // Every capture the launch can choose has its mode; the shell's tests hold the two lists
    // together.
    Q_ASSERT_X(false, "ScreenCaptures::run", qPrintable(variable));
}

} // namespace Orvane::ScreenCaptures
