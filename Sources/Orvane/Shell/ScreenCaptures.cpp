#include "Shell/ScreenCaptures.h"

#include "Analytics/ConversionContent.h"
#include "Analytics/PaywallsContent.h"
#include "Competitors/CompetitorAlertsSection.h"
#include "Competitors/CompetitorEventCard.h"
#include "Competitors/NewCompetitorsCard.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "Kit/Fonts.h"
#include "Kit/NoticeBanner.h"
#include "Kit/PageHeader.h"
#include "Kit/ThemedLabel.h"
#include "Rules/ConversionAnalytics.h"
#include "Rules/PaywallAnalytics.h"
#include "Settings/MCPSettingsView.h"
#include "Shell/CaptureRender.h"
#include "Shell/ListingHealthCapture.h"
#include "Shell/OnboardingCapture.h"
#include "Tasks/ScheduledTasksStore.h"
#include "Tasks/ScheduledTasksView.h"
#include "State/TourDemo.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace Orvane::ScreenCaptures {

namespace {

using namespace CaptureRender;

void captureConversion(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    const ConversionAnalytics data = ConversionAnalytics::decode(fixture);
    const QDir folder(folderOf(value));
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        auto *content = new ConversionContent;
        content->setData(data, QStringLiteral("source"));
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
    JSONValue::Object members = fixture.isObject() ? fixture.objectValue() : JSONValue::Object{};
    members["status"] = JSONValue(state);
    if (state == QLatin1String("stale"))
        members["freshness"] = JSONValue(QStringLiteral("stale"));
    if (state == QLatin1String("empty")) {
        members["totals"] = JSONValue::object(
            {{"paywall_users", 0}, {"converted_users", 0}, {"conversion_rate_pct", JSONValue()}});
        members["daily"] = JSONValue(JSONValue::Array{});
        members["groups"] = JSONValue(JSONValue::Array{});
    }
    if (state == QLatin1String("partial"))
        members["partial_period"] = JSONValue(true);
    return JSONValue(std::move(members));
}

void capturePaywalls(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    const QDir folder(folderOf(value));
    for (const QString state : {QStringLiteral("ready"), QStringLiteral("empty"), QStringLiteral("partial"),
                                QStringLiteral("stale")}) {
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
        if (field == QLatin1String("description") || field == QLatin1String("subtitle"))
            kept.push_back(CompetitorsAPI::decodeCompetitorChange(event));
    }
    return kept;
}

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
        std::vector<QWidget *> parts = {
            new ThemedLabel(QStringLiteral("Competitors · Listing change timeline"),
                            Fonts::system(sizes.title, QFont::Bold), Theme::foreground),
            row,
            new ThemedLabel(QStringLiteral("Live sync against a synthetic older listing"),
                            Fonts::system(sizes.caption), Theme::muted),
        };
        for (const CompetitorsAPI::CompetitorChange &event : events)
            parts.push_back(new CompetitorEventCard(event));
        const std::unique_ptr<QWidget> view(page(std::move(parts), 1100, 16));
        writePNG(image(*view), folder.filePath("timeline-" + appearance.label + ".png"));
    }
}

void captureNewCompetitors(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    NewCompetitorsStore::Preview preview;
    preview.threshold = 60;
    for (const JSONValue &candidate : fixture["candidates"].arrayValue()) {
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
        rowLayout->setSpacing(24);
        auto *card = new NewCompetitorsCard(*state, preview);
        card->setFixedWidth(340);
        auto *alerts = new CompetitorAlertsSection(*state, preview.threshold);
        alerts->setFixedWidth(520);
        rowLayout->addWidget(card, 0, Qt::AlignTop);
        rowLayout->addWidget(alerts, 0, Qt::AlignTop);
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

void captureMCPSetup(const QString &value)
{
    const QString folder = QFileInfo(value).absoluteFilePath();
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("The folder %1 could not be created.").arg(folder));
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    for (const CaptureAppearance &appearance : appearances()) {
        apply(appearance);
        const std::unique_ptr<QWidget> view(page(
            {new ThemedLabel(QStringLiteral("Settings → AI & MCP"), Fonts::system(24, QFont::DemiBold),
                             Theme::foreground),
             new MCPSettingsView(*state)},
            1120, 16));
        writePNG(window(*view, QStringLiteral("Orvane — AI & MCP"), QSize(1120, 900), 2000),
                 QDir(folder).filePath("mcp-setup-" + appearance.label + ".png"));
    }
}

// The frozen page of one view: "approval" shows the listing run waiting for review, "tasks"
// the fixture's run as the selected task's history.
JSONValue scheduledSnapshot(const JSONValue &fixture, const QString &view)
{
    JSONValue::Object members = fixture.isObject() ? fixture.objectValue() : JSONValue::Object{};
    members["background_enabled"] = JSONValue(true);
    members["notifications_enabled"] = JSONValue(true);
    if (view == QLatin1String("approval")) {
        const std::optional<JSONValue> listingRun = fixture.find(QStringLiteral("listing_run"));
        members.erase(QStringLiteral("run"));
        members.erase(QStringLiteral("pending_run"));
        if (listingRun) {
            members["run"] = *listingRun;
            members["pending_run"] = *listingRun;
        }
        members["selected"] = JSONValue(QStringLiteral("listing_improvement"));
        members["history"] = listingRun ? JSONValue(JSONValue::Array{*listingRun}) : JSONValue(JSONValue::Array{});
    } else {
        members.erase(QStringLiteral("change"));
        members.erase(QStringLiteral("pending_run"));
        members.erase(QStringLiteral("selected"));
        if (const std::optional<JSONValue> run = fixture.find(QStringLiteral("run"))) {
            if (const std::optional<QString> workflow = (*run)["workflow_id"].string())
                members["selected"] = JSONValue(*workflow);
            members["history"] = JSONValue(JSONValue::Array{*run});
        }
    }
    return JSONValue(std::move(members));
}

void captureScheduledTasks(const QString &value)
{
    const JSONValue fixture = readFixture(value);
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    const QDir folder(folderOf(value));
    for (const QString view : {QStringLiteral("tasks"), QStringLiteral("approval")}) {
        const JSONValue snapshot = scheduledSnapshot(fixture, view);
        for (const CaptureAppearance &appearance : appearances()) {
            apply(appearance);
            // No hover highlight lands on the page.
            QCursor::setPos(2, 2);
            auto *store = new ScheduledTasksStore(*state, snapshot);
            ScheduledTasksView page(*state, store);
            writePNG(window(page, QStringLiteral("Orvane — Scheduled Tasks"), QSize(1240, 900), 300),
                     folder.filePath("scheduled-" + view + "-" + appearance.label + ".png"));
        }
    }
}

const std::vector<Mode> &modes()
{
    static const std::vector<Mode> list = {
        {QStringLiteral("ORVANE_CAPTURE_PAYWALLS"), QStringLiteral("Paywalls capture failed: "), capturePaywalls},
        {QStringLiteral("ORVANE_CAPTURE_CONVERSION"), QStringLiteral("Conversion capture failed: "),
         captureConversion},
        {QStringLiteral("ORVANE_CAPTURE_MCP_SETUP"), QStringLiteral("MCP setup capture failed: "), captureMCPSetup},
        {QStringLiteral("ORVANE_CAPTURE_WORKFLOWS"), QStringLiteral("Workflow capture failed: "),
         captureScheduledTasks},
        {QStringLiteral("ORVANE_CAPTURE_COMPETITOR_TIMELINE"), QStringLiteral("Timeline capture failed: "),
         captureTimeline},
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

bool run(const QString &variable, const QProcessEnvironment &environment)
{
    for (const Mode &mode : modes()) {
        if (mode.variable != variable)
            continue;
        // Whatever a screen saves while it is drawn lands in a folder of this run, never in
        // the user's settings, caches or data; the folder goes with the run.
        QTemporaryDir sandbox;
        if (sandbox.isValid()) {
            qputenv("XDG_CONFIG_HOME", sandbox.filePath(QStringLiteral("config")).toLocal8Bit());
            qputenv("XDG_CACHE_HOME", sandbox.filePath(QStringLiteral("cache")).toLocal8Bit());
            qputenv("XDG_DATA_HOME", sandbox.filePath(QStringLiteral("data")).toLocal8Bit());
            // The AI clients' files a settings screen inspects are looked for under home.
            QDir().mkpath(sandbox.filePath(QStringLiteral("home")));
            qputenv("HOME", sandbox.filePath(QStringLiteral("home")).toLocal8Bit());
            qputenv("ORVANE_DATA_DIR", sandbox.filePath(QStringLiteral("data/Orvane")).toLocal8Bit());
        }
        return runIfRequested(mode, environment);
    }
    return false;
}

} // namespace Orvane::ScreenCaptures
