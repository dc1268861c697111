// The listing history: its texts, the merging and export of impacts, and the screen over the
// project's engine and the App Store Connect stand-in: comparing two versions, naming one,
// restoring one as a staged change or into an editor's draft, and the impact panel.
#include "AppChanges/ChangesTestSupport.h"

#include "Changes/ChangeCard.h"
#include "Engine/EngineError.h"
#include "Changes/ListingHistoryHost.h"
#include "Kit/AppearancePreference.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Listing/ListingHistoryStore.h"
#include "Listing/ListingHistoryView.h"
#include "Rules/CSV.h"
#include "Support/ToolCalls.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace Orvane::ListingHistoryAPI;

namespace {

// Checks run from plain functions up to the whole screen: decoded JSON goes into the title,
// summary, merge and export functions first, then a host widget joins store, view and change card.
// For the screen tests the fixture reads the listing twice with an edit in between, which gives
// the engine two versions to compare, restore and measure. Tests act on the store or the view,
// wait for the state to settle, and let posted events run before looking at widgets, because the
// view follows the store through its change signal. Where a failure must be forced, a scripted
// engine takes over, and the last tests give the store ready content and no app state.
constexpr std::int64_t pulseID = 100000001;

// The helper is called by its full name because the parameter, also named json, hides it here.
Version version(const char *json) { return decodeVersion(Orvane::Testing::json(json)); }

TEST(ListingHistoryTexts, TitlesAndSummariesOfVersions)
{
    // The cases fix which source wins. An empty name is kept as an empty title, while a missing
    // name with an unreadable date gives the dash. In a field list the number 3 is shown as it is
    // and the object is dropped. A parent_id of "7" is text and not a number, so that version
    // counts as the first one saved, unlike the same record with 7.
    const struct {
        const char *version;
        const char *title;
        const char *summary;
    } cases[] = {
        {R"({"name": "Spring", "ts": "2026-03-02T10:00:00Z", "phase": "before", "changed_fields": ["name"]})", "Spring",
         "Before applied change"},
        {R"({"name": "", "changed_fields": ["name", 3, {}, "keywords"], "parent_id": 1})", "", "Title, 3, Keyword field changed"},
        {R"({"ts": "nonsense", "changed_fields": ["app_previews"]})", "—", "App Previews changed"},
        {R"({"parent_id": "7"})", "—", "First saved version"},
        {R"({"parent_id": 7, "source": "import"})", "—", "Imported listing"},
        {R"({"parent_id": 7})", "—", "Saved listing"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ListingHistoryView::title(version(c.version)), QString::fromUtf8(c.title)) << c.version;
        EXPECT_EQ(ListingHistoryView::summary(version(c.version)), QString::fromUtf8(c.summary)) << c.version;
    }
    EXPECT_EQ(ListingHistoryView::title(std::nullopt), "—");
    EXPECT_EQ(ListingHistoryView::fieldLabel("custom_note"), "Custom Note");
    // An icon change alone does not offer the impact view; adding screenshots to the same version
    // does, so one qualifying field is enough.
    EXPECT_FALSE(ListingHistoryView::offersImpact(version(R"({"changed_fields": ["icon"]})")));
    EXPECT_TRUE(ListingHistoryView::offersImpact(version(R"({"changed_fields": ["icon", "screenshots"]})")));
}

TEST(ListingHistoryTexts, WhatFollowedAVersionAndTheDifferences)
{
    // Windows are decoded as part of a version's results, so the helper wraps a single one and
    // takes it out again. It relies on the decoder keeping at least that window.
    const auto window = [](const char *json) {
        return version(QString(R"({"results": {"windows": [%1]}})").arg(json).toUtf8().constData()).windows.first();
    };
    // A comparison needs its "after" side: a rating or keyword whose "after" is null is left out,
    // and with nothing left the text says there are no observations. An empty "after" object still
    // counts, so keyword c shows dashes on both sides. Keyword d has a position but is not listed,
    // so the text is not a complete list. Missing days read as 0.
    const struct {
        const char *window;
        const char *text;
    } cases[] = {
        {R"({"days": 14, "status": "unavailable"})", "14d: no observations"},
        {R"({"days": 7, "status": "pending"})", "7d: not yet"},
        {R"({"days": 7, "rating": {"before": {"rating": 4.5}, "after": {"rating": 4.62}}})", "7d: rating 4.50 → 4.62"},
        {R"({"days": 7, "rating": {"before": {"rating": 4.5}, "after": null}, "keywords": [{"keyword": "a", "after": null}]})",
         "7d: no observations"},
        {R"({"days": 7, "keywords": [{"keyword": "a", "before": {"position": 12}, "after": {"position": 9}},
            {"keyword": "b", "after": null}, {"keyword": "c", "after": {}}, {"keyword": "d", "after": {"position": 1}}]})",
         "7d: a #12 → #9, c #— → #—"},
        {R"({"status": "observed"})", "0d: no observations"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListingHistoryView::windowText(window(c.window)), QString::fromUtf8(c.text)) << c.window;

    // Changes have one decimal and a plus sign when positive. Zero has no sign, and a missing
    // value gives the dash so that it cannot be taken for no change.
    const std::pair<std::optional<double>, const char *> deltas[] = {{12, "+12.0"}, {0, "0.0"}, {-3.4, "-3.4"}, {std::nullopt, "—"}};
    for (const auto &[value, text] : deltas)
        EXPECT_EQ(ListingHistoryView::deltaText(value, QString()), QString::fromUtf8(text));
    EXPECT_EQ(ListingHistoryView::deltaText(2.5, " pp"), "+2.5 pp");
    EXPECT_EQ(ListingHistoryView::deltaText(std::nullopt, " pp"), "—") << "no suffix without a value";
}

TEST(ListingHistoryTexts, LocalesOfImpactRequests)
{
    // Storefronts without a language of their own borrow one: NZ takes en-AU, IN and ZA take
    // en-GB. The lower-case "us" also ends at en-GB, so callers should pass codes in capitals.
    const std::pair<const char *, const char *> storefronts[] = {{"NZ", "en-AU"}, {"IN", "en-GB"}, {"ZA", "en-GB"}, {"JP", "ja"}, {"us", "en-GB"}};
    for (const auto &[storefront, locale] : storefronts)
        EXPECT_EQ(ListingHistoryStore::localeForStorefront(storefront), QString(locale)) << storefront;

    // The order of preference: an explicit choice, even one that is not in the list; then the
    // fallback if the list has it; then the first listed locale; and the fallback again when the
    // list is empty. Two spaces count as a choice and come back untrimmed.
    const struct {
        QStringList locales;
        const char *chosen;
        const char *fallback;
        const char *expected;
    } pickers[] = {
        {{"de-DE", "en-US"}, "", "fr-FR", "de-DE"},
        {{"de-DE", "en-US"}, "", "en-US", "en-US"},
        {{"de-DE", "en-US"}, "en-US", "de-DE", "en-US"},
        {{}, "", "en-US", "en-US"},
        {{}, "  ", "", "  "},
        {{}, "ja", "en-US", "ja"},
    };
    for (const auto &c : pickers)
        EXPECT_EQ(ListingHistoryView::dateLocale(c.locales, c.chosen, c.fallback), QString(c.expected)) << c.chosen;
}

TEST(ListingHistoryImpacts, TheNewestRequestsAnswerIsKeptWhateverOrderAnswersArriveIn)
{
    // An impact for a version is identified by the change id and one for a date by date plus
    // locale. These two helpers build one answer of each kind, differing in period, so the
    // surviving entry can be told apart.
    const auto forVersion = [](std::int64_t id, int days) {
        return decodeImpact(json(QString(R"({"change": {"id": %1}, "period_days": %2})").arg(id).arg(days).toUtf8().constData()));
    };
    const auto forDate = [](const char *date, const char *locale, int days) {
        return decodeImpact(json(QString(R"({"change": null, "event_date": "%1", "locale": "%2", "period_days": %3})")
                                     .arg(date, locale)
                                     .arg(days)
                                     .toUtf8()
                                     .constData()));
    };
    // Each merge carries its request number. Version 9 starts with 14 days from request 1; request
    // 4 replaces it with 28 and moves it to the end, and the late answer of request 3 is dropped
    // as older. German is a new key and is appended. Request 6 then replaces the en-US date entry,
    // which moves behind the German one.
    QList<ListingHistoryStore::ImpactEntry> entries;
    ListingHistoryStore::merge(entries, forVersion(9, 14), 1);
    ListingHistoryStore::merge(entries, forDate("2026-03-10", "en-US", 14), 2);
    // Asked for 7 days (request 3), then 28 (request 4); the 28-day answer comes first.
    ListingHistoryStore::merge(entries, forVersion(9, 28), 4);
    ListingHistoryStore::merge(entries, forVersion(9, 7), 3);
    ListingHistoryStore::merge(entries, forDate("2026-03-10", "de-DE", 7), 5);
    ListingHistoryStore::merge(entries, forDate("2026-03-10", "en-US", 28), 6);
    QStringList shown;
    // Version entries have no locale and date entries no change id, so "-" and 0 stand in for them
    // in the compared text.
    for (const auto &entry : entries)
        shown.append(QString("%1/%2/%3").arg(entry.impact.changeID.value_or(0)).arg(entry.impact.locale.value_or("-")).arg(entry.impact.periodDays));
    EXPECT_EQ(shown, (QStringList{"9/-/28", "0/de-DE/7", "0/en-US/28"}))
        << "one entry per change and per date and locale, the newest request's, last when replaced";
}

TEST(ListingHistoryImpacts, TheCSVHasEveryColumnWithItsFallbacks)
{
    // Some values are chosen to expose shortcuts. The ratio goes from 10 to 15 but its difference
    // is given as 5.5, so the column must copy the engine's difference and not work it out. The
    // comma in the explanation has to survive quoting. The stray 7 among the overlaps is still
    // counted, which makes the count 2.
    const Impact full = decodeImpact(json(R"({"app_id": "42", "locale": "en-US", "storefront_country": "US",
        "storefront": "USA", "event_date": "2026-03-10", "period_days": 7, "status": "ready", "explanation": "Up, a bit",
        "before": {"start": "2026-03-03", "end": "2026-03-09", "total_downloads": 70, "product_page_views": 700,
                   "impressions": 7000, "download_to_page_view_ratio_pct": 10, "days_with_both_reports": 7, "requested_days": 7},
        "after": {"start": "2026-03-11", "end": "2026-03-17", "total_downloads": 105, "product_page_views": 700,
                  "impressions": 7000, "download_to_page_view_ratio_pct": 15, "days_with_both_reports": 6, "requested_days": 7},
        "differences": {"total_downloads": {"absolute": 35}, "product_page_views": {"absolute": 0},
                        "impressions": {"absolute": 0}, "download_to_page_view_ratio_pct": {"absolute": 5.5}},
        "overlap_changes": [{"date": "2026-03-12", "locale": "de-DE"}, 7], "history_missing": true,
        "metric_definitions": {"download_to_page_view_ratio_pct": "Own words"}})"));
    // The text "true" is not a boolean, so it must be exported as false.
    const Impact bare = decodeImpact(json(R"({"history_missing": "true"})"));
    const std::vector<QStringList> lines = CSV::parse(ListingHistoryStore::impactCSV({full, bare}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 31);
    EXPECT_EQ(lines[0].first(), "app_id");
    EXPECT_EQ(lines[0].last(), "ratio_definition");
    EXPECT_EQ(lines[1], (QStringList{"42", "en-US", "US", "USA", "2026-03-10", "7", "2026-03-03", "2026-03-09", "2026-03-11",
                                     "2026-03-17", "7", "6", "7", "7000", "7000", "0", "700", "700", "0", "70", "105", "35",
                                     "10", "15", "5.5", "ready", "", "true", "2", "Up, a bit", "Own words"}));
    // Missing values stay blank, the period included, so a reader of the file can tell "unknown"
    // from zero. The exceptions are the history flag, the overlap count and the definition of the
    // ratio, which has a standard wording when the engine sends none.
    QStringList empty(31, QString());
    empty[27] = "false";
    empty[28] = "0";
    empty[30] = "Calculated downloads divided by product-page views; not Apple's Conversion Rate";
    EXPECT_EQ(lines[2], empty);
    EXPECT_EQ(CSV::parse(ListingHistoryStore::impactCSV({})).size(), 1u) << "the header alone";
}

TEST(ListingHistoryExport, TheJSONFileHasFieldsThenLocale)
{
    // The input names subtitle before name on purpose, so the sorted order in the file cannot come
    // from the input.
    const Restore restore = decodeRestore(json(R"({"mode": "manual", "version_id": 12, "locale": "en-US",
        "fields": {"subtitle": "S", "name": "N", "screenshots": ["a.png"]}})"));
    const QByteArray file = ListingHistoryView::exportJSON(restore.manual);
    EXPECT_EQ(ListingHistoryView::exportName(restore.manual), "listing-version-12-en-US.json");
    // Order is checked on the raw bytes, because comparing parsed objects, as done below, would
    // not notice it.
    EXPECT_TRUE(file.indexOf("\"fields\"") < file.indexOf("\"locale\""));
    EXPECT_TRUE(file.indexOf("\"name\"") < file.indexOf("\"subtitle\"")) << "keys sorted";
    EXPECT_EQ(json(file), json(R"({"fields": {"name": "N", "screenshots": ["a.png"], "subtitle": "S"}, "locale": "en-US"})"));
    // An empty restore still gives a file with both keys, so a reader need not handle missing
    // ones.
    EXPECT_EQ(json(ListingHistoryView::exportJSON(decodeRestore(json("{}")).manual)), json(R"({"fields": {}, "locale": ""})"));
}

// The screen over the project's engine, whose listing history holds two readings of the
// stand-in's listing with a new subtitle between them.
class ListingHistoryScreen : public ChangesTest {
protected:
    // The order matters: the app must exist before the first reading, and the subtitle changes
    // between the two, so that the second reading differs from the first in that field alone.
    void SetUp() override
    {
        installLook();
        ChangesTest::SetUp();
        readListing();
        m_asc->control("/_control/listing", JSONValue::object({{"app_id", "100000001"},
                                                               {"fields", JSONValue::object({{"subtitle", "Steps and sleep"}})}}));
        readListing();
    }

    void TearDown() override
    {
        // The theme is shared by the whole process, so a dark setting left behind would carry over
        // into the tests that follow.
        Theme::shared().setPreference(AppearancePreference::Light);
        ChangesTest::TearDown();
    }

    void readListing()
    {
        const JSONValue answer = await(toolCall(*m_root, "get_my_listing", {{"app_id", "100000001"}}));
        // The reading tool records history as a side effect, and "recorded" in its answer shows
        // that it did. Without this check a missing version would surface later as a timeout in
        // host().
        ASSERT_TRUE(answer.contains("recorded")) << answer.serialize().toStdString();
    }

    // Whether a sink is passed decides where a restore goes: without one it becomes a change card
    // on this screen, with one the values go to the editor's draft.
    std::unique_ptr<ListingHistoryHost> host(std::optional<ListingDraftSink> sink = std::nullopt)
    {
        auto made = std::make_unique<ListingHistoryHost>(m_root.get(), pulseID, std::move(sink), m_toasts);
        made->resize(900, 1200);
        made->show();
        // Returns once loading has ended with both versions present, so tests may index them at
        // once. The function returns a value and so cannot use a fatal assertion; a failed wait is
        // reported and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return !made->store()->loading() && made->store()->versions().size() == 2; }));
        return made;
    }

    // The reading with the new subtitle: the version being prepared still has the old one.
    std::int64_t newerID(const ListingHistoryStore &store) const { return store.versions().first().id; }

    // Renders the widget in light and dark. The height is taken from the size hint at the moment
    // of drawing, after the events have run, since the content decides how tall the screen is. It
    // leaves the theme light.
    void shootBoth(QWidget &widget, const QString &name)
    {
        // The store's news reaches the view once per turn.
        QApplication::processEvents();
        QApplication::processEvents();
        renderToPNG(widget, name, QSize(900, widget.sizeHint().height() + 40));
        Theme::shared().setPreference(AppearancePreference::Dark);
        QApplication::processEvents();
        renderToPNG(widget, name + "-dark", QSize(900, widget.sizeHint().height() + 40));
        Theme::shared().setPreference(AppearancePreference::Light);
    }
};

TEST_F(ListingHistoryScreen, ComparesTwoVersionsOldestFirstAndNamesOne)
{
    const std::unique_ptr<ListingHistoryHost> screen = host();
    ListingHistoryStore &store = *screen->store();
    ListingHistoryView &view = *screen->view();
    EXPECT_EQ(view.locales(), QStringList{"en-US"});
    EXPECT_EQ(view.activeLocale(), "en-US");
    ASSERT_EQ(view.visibleVersions().size(), 2);
    // Rows are listed newest first, so index 0 is the reading with the changed subtitle.
    const std::int64_t newer = view.visibleVersions()[0].id;
    const std::int64_t older = view.visibleVersions()[1].id;
    EXPECT_EQ(ListingHistoryView::summary(view.visibleVersions()[0]), "Subtitle changed");
    // The timeline keeps its rows: opening one makes that row again, the other stays the same
    // widget; news of the store that changes no version keeps them all.
    const auto rowButton = [&](std::int64_t id) {
        // A QPointer turns null when its widget is destroyed, so a row that was rebuilt cannot
        // pass for the old one even if the new widget gets the same address.
        return QPointer<QPushButton>(view.findChild<QPushButton *>(QString("version-%1").arg(id)));
    };
    // Widgets removed with deleteLater stay findable until their deletion event is handled, and
    // processEvents alone does not deliver it here. Sending those events explicitly makes the
    // lookups see the rows that remain.
    const auto settleDeletes = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    QApplication::processEvents();
    const QPointer<QPushButton> olderRow = rowButton(older);
    ASSERT_TRUE(olderRow);
    view.tapRow(newer);
    settleDeletes();
    EXPECT_EQ(rowButton(older), olderRow);
    const QPointer<QPushButton> openRow = rowButton(newer);
    // Announces a change although nothing has changed, to show that the timeline compares contents
    // before it replaces rows.
    emit store.changed();
    settleDeletes();
    EXPECT_EQ(rowButton(older), olderRow);
    EXPECT_EQ(rowButton(newer), openRow);
    EXPECT_EQ(openRow->accessibleName(), "Collapse version " + ListingHistoryView::title(view.visibleVersions()[0]));
    shootBoth(*screen, "listing-history-details");

    // From here a tap picks a version for the comparison instead of opening its row.
    view.startComparing();
    view.tapRow(newer);
    view.tapRow(older);
    // The selection keeps the order of the taps, newer first. The comparison sorts the pair
    // itself, so its "from" is still the older one.
    EXPECT_EQ(store.selected(), (QList<std::int64_t>{newer, older}));
    ASSERT_TRUE(waitUntil([&] { return store.diff().has_value(); }));
    EXPECT_EQ(store.diff()->from->id, older) << "the smaller id is the older version";
    QStringList changed;
    for (const FieldDiff &field : store.diff()->fields)
        if (field.changed)
            changed.append(field.label);
    EXPECT_EQ(changed, QStringList{"Subtitle"});
    shootBoth(*screen, "listing-history-compare");

    // A third choice drops the oldest; choosing one again drops it and the comparison.
    view.tapRow(older);
    EXPECT_EQ(store.selected(), QList<std::int64_t>{newer});
    EXPECT_FALSE(store.diff());
    // Leaving the mode also has to clear the remaining pick, or it would count as the first choice
    // when comparing starts again.
    view.cancelComparing();
    EXPECT_TRUE(store.selected().isEmpty());
    EXPECT_FALSE(view.inCompareMode());

    await(store.rename(older, "Before holiday update"));
    EXPECT_EQ(store.versions().last().name, QString("Before holiday update"));
    await(store.rename(older, QString()));
    // The cleared name is stored as absent and not as an empty string. The difference shows in the
    // title: an empty name would give a blank one.
    EXPECT_EQ(store.versions().last().name, std::nullopt) << "an empty name clears it";
}

TEST_F(ListingHistoryScreen, ARestoreIsStagedAsAChangeCardWithoutTheEditor)
{
    const std::unique_ptr<ListingHistoryHost> screen = host();
    ListingHistoryStore &store = *screen->store();
    // No sink was given, so the restore is proposed to the engine as a pending change. Only the
    // differing field becomes a row, hence the single subtitle row below.
    await(store.restore(newerID(store)));
    ASSERT_TRUE(store.staged()) << (store.error() ? store.error()->text.toStdString() : std::string());
    EXPECT_EQ(store.staged()->status, "pending");
    ASSERT_EQ(store.staged()->rows.size(), 1u);
    EXPECT_EQ(store.staged()->rows[0].field, "subtitle");
    EXPECT_EQ(store.staged()->rows[0].after, QString("Steps and sleep"));
    // The store has its staged change as soon as the restore ends, but the card is built later
    // through the event loop.
    ASSERT_TRUE(waitUntil([&] { return screen->card() != nullptr; }));
    EXPECT_EQ(screen->card()->change().id, store.staged()->id);
    EXPECT_FALSE(store.exported());
    shootBoth(*screen, "listing-history-staged");

    // Discarding it writes nothing, so the App Store Connect revision stays.
    const std::int64_t revision = m_root->connections().ascRevision();
    await(screen->changes()->act(store.staged()->id, ChangeStore::Action::Discard));
    EXPECT_TRUE(waitUntil([&] { return screen->changes()->change(store.staged()->id)->status == "discarded"; }));
    EXPECT_EQ(m_root->connections().ascRevision(), revision);
}

TEST_F(ListingHistoryScreen, ApplyingTheRestoreCountsAsAWriteAndTheHistoryReloads)
{
    const std::unique_ptr<ListingHistoryHost> screen = host();
    ListingHistoryStore &store = *screen->store();
    await(store.restore(newerID(store)));
    ASSERT_TRUE(store.staged());
    ASSERT_TRUE(waitUntil([&] { return screen->card() != nullptr; }));
    const std::int64_t revision = m_root->connections().ascRevision();
    // Goes through the same change store the card uses, so the screen hears of the result as it
    // would after a click.
    await(screen->changes()->apply(store.staged()->id, std::nullopt, {}));
    ASSERT_TRUE(waitUntil([&] { return screen->changes()->change(store.staged()->id)->status == "applied"; }));
    // Exactly one higher: applying counts as one write. The new revision is what makes the history
    // load again.
    EXPECT_TRUE(waitUntil([&] { return m_root->connections().ascRevision() == revision + 1; }));
    // The reload brings the listing as it stood before the write.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.versions().size() == 3; }));
    EXPECT_EQ(ListingHistoryView::summary(store.versions().first()), "Before applied change");
}

TEST_F(ListingHistoryScreen, TheEditorsSheetTakesTheValuesAndTheProposalIsDiscarded)
{
    std::vector<std::pair<QString, std::map<QString, QString>>> received;
    // The sink is a coroutine, so the store can wait until the editor has taken the values. It
    // takes its arguments by value, which keeps them alive for as long as it runs.
    ListingDraftSink sink{[&received](QString locale, std::map<QString, QString> fields) -> QCoro::Task<> {
        received.emplace_back(locale, fields);
        co_return;
    }};
    const std::unique_ptr<ListingHistoryHost> screen = host(sink);
    ListingHistoryStore &store = *screen->store();
    await(store.restore(newerID(store)));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, "en-US");
    // The draft receives the changed field alone. Passing the whole listing could overwrite other
    // edits in the editor.
    EXPECT_EQ(received[0].second, (std::map<QString, QString>{{"subtitle", "Steps and sleep"}}));
    EXPECT_FALSE(store.staged()) << "no card: the values live in the draft";
    EXPECT_FALSE(store.undiscarded());
    EXPECT_FALSE(screen->card());
    // Asks the engine itself, because an empty screen would look the same if the proposal had been
    // left pending.
    const JSONValue listed = await(toolCall(*m_root, "list_changes", {{"app_id", "100000001"}, {"limit", 30}}));
    ASSERT_EQ(listed["changes"].count(), 1u);
    EXPECT_EQ(listed["changes"][0]["status"], JSONValue("discarded"));
}

// An engine that stages the restore but cannot discard it: the proposal stays pending.
class UndiscardedProposal : public StateTest {
protected:
    void SetUp() override { installLook(); }

    // The same proposal goes into two answers, that of the restore and that of the change list, so
    // the id and the pending status agree wherever the screen looks.
    const char *change = R"({"id": "chg_1", "revision": "r1", "kind": "listing", "status": "pending",
        "app_id": "100000001", "locale": "de-DE", "summary": "Restore the listing saved 2026-03-02.",
        "rows": [{"field": "subtitle", "label": "Subtitle", "before": "Neu", "after": "Alt", "max": 30,
                  "goes_live": "after_review", "where": "App Information"}], "warnings": [],
        "next_step": "Review the values, then apply the ones you want. Nothing changes until you do."})";
    ErrorToastCenter m_toasts{std::make_shared<ManualClock>()};
};

TEST_F(UndiscardedProposal, StaysInViewForTheUserToDiscard)
{
    QStringList calls;
    std::unique_ptr<AppState> state = makeRoot(false, std::nullopt, [&](const QString &tool, const JSONValue::Object &) {
        // Calls are noted before a branch can throw, so the failed discard can be found in the
        // list afterwards.
        calls.append(tool);
        if (tool == "list_listing_versions")
            return json(R"({"versions": [{"id": 4, "locale": "de-DE", "ts": "2026-03-02T10:00:00Z", "changed_fields": ["subtitle"],
                "parent_id": 3, "fields": {"subtitle": "Alt"}}, {"id": 3, "locale": "de-DE", "ts": "2026-03-01T10:00:00Z"}]})");
        if (tool == "restore_listing_version")
            return json(QString(R"({"mode": "staged", "change": %1, "skipped": []})").arg(change).toUtf8().constData());
        // The one step that fails. The change list keeps reporting the proposal as pending, as an
        // engine would that could not discard it.
        if (tool == "discard_change")
            throw EngineError::toolFailure("SERVICE_UNAVAILABLE", "The engine could not discard the proposal.");
        if (tool == "list_changes")
            return json(QString(R"({"changes": [%1]})").arg(change).toUtf8().constData());
        return JSONValue(JSONValue::Object{});
    });
    std::vector<QString> drafts;
    ListingDraftSink sink{[&drafts](QString locale, std::map<QString, QString>) -> QCoro::Task<> {
        drafts.push_back(locale);
        co_return;
    }};
    ListingHistoryHost screen(state.get(), pulseID, sink, m_toasts);
    screen.resize(900, 1000);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.store()->versions().size() == 2; }));
    // The failed discard does not escape from the restore: the await returns normally and the
    // failure is found in the store's error.
    await(screen.store()->restore(4));
    EXPECT_EQ(drafts, std::vector<QString>{"de-DE"}) << "the editor got the values first";
    // The store keeps this leftover apart from a staged restore. The card is shown for either, but
    // here the draft already has the values, so it is there to be discarded.
    ASSERT_TRUE(screen.store()->undiscarded());
    EXPECT_TRUE(calls.contains("discard_change"));
    ASSERT_TRUE(screen.store()->error());
    ASSERT_TRUE(waitUntil([&] { return screen.card() != nullptr; }));
    EXPECT_EQ(screen.card()->change().id, "chg_1");
    EXPECT_EQ(screen.card()->change().status, "pending");
    EXPECT_FALSE(screen.store()->staged()) << "not a restore to review: a leftover to discard";
    QApplication::processEvents();
    renderToPNG(screen, "listing-history-undiscarded", QSize(900, screen.sizeHint().height() + 40));
    Theme::shared().setPreference(AppearancePreference::Dark);
    QApplication::processEvents();
    renderToPNG(screen, "listing-history-undiscarded-dark", QSize(900, screen.sizeHint().height() + 40));
    Theme::shared().setPreference(AppearancePreference::Light);

    // Once the engine says it is discarded, the card goes.
    screen.store()->noteStagedStatus("chg_1", "discarded");
    // The status is matched to the proposal by its id, and "discarded" is enough to clear the
    // leftover without another call to the engine.
    EXPECT_FALSE(screen.store()->undiscarded());
}

class ListingHistoryActions : public StateTest {};

// A failed import ends the import and reads nothing; the same failure for a retry is a new one.
TEST_F(ListingHistoryActions, AFailedImportShowsAgainForARetry)
{
    int reads = 0;
    std::unique_ptr<AppState> state = makeRoot(false, std::nullopt, [&](const QString &tool, const JSONValue::Object &) {
        if (tool == "import_listing_versions")
            throw EngineError::toolFailure("SERVICE_UNAVAILABLE", "App Store Connect did not answer.");
        if (tool == "list_listing_versions")
            ++reads;
        // Other tools get an empty list as well, so the failed import is the only source of an
        // error here.
        return json(R"({"versions": []})");
    });
    ListingHistoryStore store(state.get(), pulseID);
    await(store.load());
    await(store.importNow());
    ASSERT_TRUE(store.error());
    // A copy, because the second import replaces the error in the store and the two have to be
    // compared.
    const ScreenError failed = *store.error();
    EXPECT_FALSE(store.importing());
    // The one read belongs to the load above.
    EXPECT_EQ(reads, 1) << "nothing to read again after a failed import";
    await(store.importNow());
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text, failed.text);
    // The text is the same both times, so the occurrence is what lets a screen tell a repeated
    // failure from the one it has already shown.
    EXPECT_NE(store.error()->occurrence, failed.occurrence);
}

// Imports and renames are not serialised: a second one while the first runs is sent, and each
// lasts until the list read after it has ended.
TEST_F(ListingHistoryScreen, ASecondImportOrRenameWhileOneRunsIsSent)
{
    // A store of its own and no screen, so that no second store adds to the engine calls counted
    // below.
    ListingHistoryStore store(m_root.get(), pulseID);
    await(store.load());
    ASSERT_FALSE(store.error());
    bool importingWhileReading = false;
    // Collects over the signals whether importing and loading were ever true together, a moment
    // that has passed by the time the awaits return.
    QObject::connect(&store, &ListingHistoryStore::changed, &store,
                     [&] { importingWhileReading |= store.loading() && store.importing(); });
    const std::int64_t before = m_root->gateway().engineCalls();
    // The tasks start running when they are called, so both imports are under way before either is
    // awaited, and importing() is already true on the next lines.
    auto first = store.importNow();
    auto second = store.importNow();
    EXPECT_TRUE(store.importing());
    EXPECT_TRUE(store.busy());
    // Awaited in reverse order, so the test does not depend on the first import being collected
    // first.
    await(std::move(second));
    await(std::move(first));
    EXPECT_FALSE(store.error()) << store.error()->text.toStdString();
    // Two import calls and two list reads make 4. Joining the second import to the first would
    // give fewer.
    EXPECT_EQ(m_root->gateway().engineCalls() - before, 4) << "two imports, each read the list again";
    EXPECT_TRUE(importingWhileReading) << "still importing while the list is read again";
    EXPECT_FALSE(store.importing());

    // The second name typed while the first is being written is the one kept.
    const std::int64_t older = store.versions().last().id;
    auto naming = store.rename(older, "Spring");
    auto renaming = store.rename(older, "Spring sale");
    await(std::move(naming));
    await(std::move(renaming));
    // Each rename is followed by a list read, and the name is settled once the last of these has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_FALSE(store.error());
    EXPECT_EQ(store.versions().last().name, QString("Spring sale"));
}

TEST_F(ListingHistoryScreen, ACopyByHandWhenNoVersionCanTakeTheTexts)
{
    // Set before the restore, as the state of the store version decides its outcome: with the
    // version waiting for review the texts cannot be staged, and the restore returns them for
    // copying by hand.
    m_asc->control("/_control/state", JSONValue::object({{"app_id", "100000001"}, {"state", "WAITING_FOR_REVIEW"}}));
    const std::unique_ptr<ListingHistoryHost> screen = host();
    ListingHistoryStore &store = *screen->store();
    await(store.restore(newerID(store)));
    ASSERT_TRUE(store.exported()) << (store.error() ? store.error()->text.toStdString() : std::string());
    EXPECT_FALSE(store.staged());
    EXPECT_TRUE(store.exported()->text.contains("Steps and sleep"));
    screen->view()->copyExported();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), store.exported()->text);

    TempDir folder;
    QString suggested;
    // Replaces the system's file dialogs. The chosen path has no extension, and the file is later
    // opened as version.json, so the export adds the ending itself. The last callback turns a
    // failed write into a test failure.
    screen->view()->setExportPanels({[&](QWidget *, const QString &name, Exporter::Format) -> std::optional<QString> {
                                         suggested = name;
                                         return folder.file("version");
                                     },
                                     [](QWidget *, const QString &) { return true; },
                                     [](QWidget *, const UserFacingError &) { ADD_FAILURE() << "the write failed"; }});
    screen->view()->exportExported();
    EXPECT_EQ(suggested, QString("listing-version-%1-en-US.json").arg(newerID(store)));
    QFile written(folder.file("version.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Reading the file back checks what was written, not only which name was suggested.
    EXPECT_EQ(json(written.readAll())["locale"], JSONValue("en-US"));
    shootBoth(*screen, "listing-history-manual");
    store.closeExport();
    EXPECT_FALSE(store.exported());
}

TEST_F(ListingHistoryScreen, TheImpactPanelOverStoredReports)
{
    // Seven days either side of 2026-03-10, the day itself far off, as the analytics import leaves them.
    JSONValue::Array rows;
    // Fifteen days from 3 to 17 March. Days 0 to 6 have 10 downloads each, 70 together; days 8 to
    // 14 have 15 each, 105 together. Page views are 100 a day, 700 on either side, so the ratio
    // goes from 10 to 15 percent.
    for (int i = 0; i < 15; ++i) {
        const QDate day = QDate(2026, 3, 3).addDays(i);
        // The day of the change gets huge numbers, so if either period included it, the sums below
        // would be far off.
        const bool change = day == QDate(2026, 3, 10);
        rows.push_back(JSONValue::object({{"app_id", 100000001}, {"territory", "US"}, {"day", day.toString(Qt::ISODate)},
                                          {"impressions", change ? 99999 : 1000}, {"page_views", change ? 99999 : 100},
                                          {"downloads", change ? 99999 : (day < QDate(2026, 3, 10) ? 10 : 15)}}));
    }
    m_data.write("reports.json", JSONValue(std::move(rows)).serialize());
    QProcess seed;
    // The reports are put straight into the engine's database by a helper script. This happens
    // before the screen opens, and a failed run prints the script's own error output.
    seed.start(nodeRuntime(), {sourceRoot() + "/engine/test/helpers/seed-page-reports.mjs", m_data.file("aso.db"),
                               m_data.file("reports.json")});
    ASSERT_TRUE(seed.waitForFinished(60000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();

    const std::unique_ptr<ListingHistoryHost> screen = host();
    ListingHistoryStore &store = *screen->store();
    ListingHistoryView &view = *screen->view();
    EXPECT_FALSE(view.impactVisible());
    view.compareByDate();
    EXPECT_TRUE(view.impactVisible());
    shootBoth(*screen, "listing-history-impact-empty");

    // The store's news of the same state keeps the panel: the date being picked and the opened
    // explanation stay as they are.
    QApplication::processEvents();
    // Clears away widgets already replaced, so that the search below finds the date field in use
    // and not one waiting for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<QDateEdit> date = screen->findChild<QDateEdit *>();
    ASSERT_TRUE(date);
    date->setDate(QDate(2026, 3, 10));
    HButton *how = nullptr;
    for (HButton *button : screen->findChildren<HButton *>())
        if (button->text() == "How this comparison works")
            how = button;
    ASSERT_NE(how, nullptr);
    how->click();
    QLabel *explanation = nullptr;
    for (QLabel *label : screen->findChildren<QLabel *>())
        if (label->text().startsWith("Compares equal periods"))
            explanation = label;
    ASSERT_NE(explanation, nullptr);
    const QPointer<QLabel> opened = explanation;
    emit store.changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both pointers would be null if the panel had been rebuilt, and the picked date and the
    // opened text would be lost with it.
    ASSERT_TRUE(date && opened);
    EXPECT_EQ(screen->findChild<QDateEdit *>(), date.data());
    EXPECT_EQ(date->date(), QDate(2026, 3, 10));
    EXPECT_TRUE(opened->isVisibleTo(screen.get()));

    store.setImpactDays(7);
    // A comparison by date needs a locale and a storefront of its own, as there is no version to
    // take the locale from.
    await(store.loadImpact(std::nullopt, QString("2026-03-10"), QString("en-US"), "US", 7));
    ASSERT_EQ(store.impacts().size(), 1) << (store.error() ? store.error()->text.toStdString() : std::string());
    const Impact ready = store.impacts().first();
    EXPECT_EQ(ready.status, QString("ready"));
    // 105 minus 70 downloads, and 15 minus 10 percent. Had the day of the change been included,
    // neither number would come out.
    EXPECT_EQ(ready.downloadsDelta, 35.0);
    EXPECT_EQ(ready.ratioDelta, 5.0);
    EXPECT_TRUE(ready.historyMissing) << "no version was saved that day";

    // The newest version changed today: its after period has no reports yet.
    view.viewImpact(view.visibleVersions().first().id);
    // viewImpact only starts the request, so the test waits for loading to end. The new result is
    // added after the first one, which is kept.
    ASSERT_TRUE(waitUntil([&] { return !store.impactLoading(); }));
    ASSERT_EQ(store.impacts().size(), 2);
    EXPECT_EQ(store.impacts().last().status, QString("no_data"));
    shootBoth(*screen, "listing-history-impact");

    TempDir folder;
    QString suggested;
    view.setExportPanels({[&](QWidget *, const QString &name, Exporter::Format format) -> std::optional<QString> {
                              suggested = name;
                              // The format is checked inside the callback, since that is the one
                              // place where the test sees it.
                              EXPECT_EQ(format, Exporter::Format::csv);
                              return folder.file("impact");
                          },
                          [](QWidget *, const QString &) { return true; },
                          [](QWidget *, const UserFacingError &) { ADD_FAILURE() << "the write failed"; }});
    view.exportImpacts();
    EXPECT_EQ(suggested, "product-page-impact-100000001.csv");
    QFile written(folder.file("impact.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::vector<QStringList> lines = CSV::parse(QString::fromUtf8(written.readAll()));
    ASSERT_EQ(lines.size(), 3u) << "the header and one row per result";
    // Column 25 is the status. The rows follow the order of the results: the date comparison
    // first, then the version without reports.
    EXPECT_EQ(lines[1][25], "ready");
    EXPECT_EQ(lines[2][25], "no_data");

    view.closeImpact();
    EXPECT_FALSE(view.impactVisible());
    EXPECT_EQ(store.impacts().size(), 2) << "closing keeps the results";
}

// Requests for different keys run side by side; a second one for the same date and language
// takes over from the first, whose answer is dropped even if it comes last.
TEST_F(ListingHistoryScreen, ImpactRequestsRunSideBySideAndTheNewestPerKeyCounts)
{
    const std::unique_ptr<ListingHistoryHost> screen = host();
    ListingHistoryStore &store = *screen->store();
    // The three requests are started without being awaited, so they overlap. The first and third
    // share a key, date plus language, and differ in the period; the second belongs to a version.
    store.loadImpact(std::nullopt, QString("2026-03-10"), QString("en-US"), "US", 7);
    store.loadImpact(newerID(store), std::nullopt, std::nullopt, "US", 7);
    store.loadImpact(std::nullopt, QString("2026-03-10"), QString("en-US"), "US", 28);
    EXPECT_TRUE(store.impactLoading());
    ASSERT_TRUE(waitUntil([&] { return !store.impactLoading(); }));
    ASSERT_EQ(store.impacts().size(), 2) << (store.error() ? store.error()->text.toStdString() : std::string());
    int dates = 0;
    // The order of the results is left open, because it depends on which answer arrives first.
    for (const Impact &impact : store.impacts()) {
        if (impact.changeID) {
            EXPECT_EQ(*impact.changeID, newerID(store));
            continue;
        }
        ++dates;
        EXPECT_EQ(impact.periodDays, 28) << "the newer request for the date counts";
    }
    // One entry for the date, so the 7-day request has left no result beside the 28-day one, and
    // being replaced is no error either.
    EXPECT_EQ(dates, 1);
    EXPECT_FALSE(store.error());
}

} // namespace

namespace {

class ImpactPreferences : public StateTest {
protected:
    void SetUp() override { installLook(); }
};

TEST_F(ImpactPreferences, TheChosenStorefrontThenThePreferredThenTheApps)
{
    // Written before the store exists, so that it is in place when the store looks for its first
    // storefront.
    standard()->set("listingHistoryPrefStorefront", JSONValue("DE"));
    const std::unique_ptr<AppState> state = makeRoot();
    state->navigation().setStorefront("NZ");
    ListingHistoryStore store(state.get(), pulseID);
    // The two defaults come from different places: the locale follows the app's storefront, NZ,
    // while the storefront for the impact follows the saved preference, DE.
    EXPECT_EQ(store.defaultImpactLocale(), "en-AU") << "the storefront's locale without a preferred one";
    EXPECT_EQ(store.impactStorefront(), "DE");
    store.setImpactStorefront("FR");
    EXPECT_EQ(store.impactStorefront(), "FR");
    // A change of the app's storefront replaces both the preference and the FR chosen just before.
    // It reaches the store through a signal, hence the wait.
    state->navigation().setStorefront("JP");
    EXPECT_TRUE(waitUntil([&] { return store.impactStorefront() == "JP"; })) << "a new storefront of the app wins";

    // Saved while the store is already in use and still honoured, so the preferred locale is
    // looked up when asked for and not kept from the start.
    standard()->set("listingHistoryPrefLocale", JSONValue("it"));
    EXPECT_EQ(store.defaultImpactLocale(), "it");
}

} // namespace

// Given content is shown as it stands: nothing loads and nothing is asked of an engine, even
// when the user picks other versions.
TEST(ListingHistoryGiven, ShowsTheGivenComparisonAndAsksNothing)
{
    // Versions, selection and comparison must fit together, as the store takes them as given: the
    // ids 1 and 2 appear in each of the three.
    ListingHistoryStore::Content content;
    content.versions = {version(R"({"id": 1, "locale": "en-US", "name": "Spring"})"),
                        version(R"({"id": 2, "locale": "en-US", "name": "Summer"})")};
    content.selected = {1, 2};
    content.diff = decodeDiff(json(R"({"diff": {"from": {"id": 1}, "to": {"id": 2},
        "fields": [{"label": "Subtitle", "kind": "text", "changed": true, "before": "Old", "after": "New"}]}})"));
    // Built from content and without an app state, so the store has no engine it could ask.
    ListingHistoryStore store(content);
    ListingHistoryView view(&store);
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.canImport());
    EXPECT_TRUE(store.diff());
    EXPECT_TRUE(view.inCompareMode());
    // Searches the labels for an exact text whether they are visible or not, so replaced labels
    // have to be deleted before it can report that something is gone.
    const auto shows = [&](const QString &text) {
        for (const QLabel *label : view.findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows("Compare")) << "the comparison panel";
    EXPECT_TRUE(shows("Subtitle"));

    // Another pick drops the given comparison instead of asking for one.
    view.tapRow(1);
    QCoreApplication::processEvents();
    // Removes the labels of the closed comparison panel; otherwise the search for "Compare" below
    // could still find the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Version 1 was already selected, so tapping it drops it and leaves 2. One version cannot be
    // compared, so the given comparison goes as well.
    EXPECT_EQ(store.selected(), QList<std::int64_t>{2});
    EXPECT_FALSE(store.diff());
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(shows("Compare"));

    content.canImport = false;
    // Whether importing is offered comes from the content as given; the check above shows that it
    // is on unless switched off.
    EXPECT_FALSE(ListingHistoryStore(content).canImport());
}

namespace {

// With no version yet, the note says how the first one comes: a sync or an import when App Store
// Connect is connected; without it neither adds one, so it says to connect it first.
TEST(ListingHistoryEmpty, TheNoteSaysHowTheFirstVersionComes)
{
    const struct {
        bool connected;
        const char *note;
        const char *picture;
    } cases[] = {
        {true, "Sync or import your listing to save the first version.", "listing-history-empty"},
        {false,
         "Versions come from App Store Connect. Connect it in Integrations, then sync or import your listing to "
         "save the first version.",
         "listing-history-empty-without-asc"},
    };
    // Each case gets its own store and view, so the note cannot be left over from the case before.
    for (const auto &c : cases) {
        ListingHistoryStore::Content content;
        // The version list stays empty, which brings up the note; this flag alone decides between
        // the two wordings.
        content.canImport = c.connected;
        ListingHistoryStore store(content);
        ListingHistoryView view(&store);
        QCoreApplication::processEvents();
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains("No versions yet")) << c.note;
        // On failure the texts that were found are printed together, which shows at once whether
        // the wording changed or the note is missing.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.note))) << texts.join(" | ").toStdString();
        renderToPNG(view, c.picture, QSize(900, 420));
    }
}

} // namespace
