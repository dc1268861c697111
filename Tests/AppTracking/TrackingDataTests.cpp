// The tracking data service: its readings of the engine's answers, and its operations against
// the project's engine with the recorded store answers and the App Store Connect stand-in.
#include "Engine/EngineError.h"
#include "TrackingEngineFixture.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingData.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The decoder keeps an entry only if its phase isn't "before", its timestamp can be read and at
// least one changed field is a string. Entries stay in the order given, so 3 June, 30 May and 4
// June come out unsorted. A missing phase is accepted.
TEST(TrackingDataAnswers, ListingChangesKeepTheEnginesOrderAndSkipWhatCannotBeShown)
{
    // Of the eight entries three survive. The second is dropped for its "before" phase, the third
    // and fourth for an absent or unreadable timestamp, the fifth and sixth because no field name
    // is left. In the seventh the number 7 is removed but the other fields stay, and the fraction
    // .250 is kept as 250 milliseconds.
    const QList<ListingChange> changes = ListingAPI::decodeListingVersions(json(R"({"versions": [
        {"phase": "after", "ts": "2026-06-03T10:00:00Z", "changed_fields": ["description"]},
        {"phase": "before", "ts": "2026-06-02T10:00:00Z", "changed_fields": ["name"]},
        {"phase": "after", "changed_fields": ["name"]},
        {"phase": "after", "ts": "yesterday", "changed_fields": ["name"]},
        {"phase": "after", "ts": "2026-06-01", "changed_fields": []},
        {"phase": "after", "ts": "2026-06-01", "changed_fields": [3, null]},
        {"ts": "2026-05-30T08:00:00.250Z", "changed_fields": ["whats_new", 7, "name", "marketing_url"]},
        {"phase": "after", "ts": "2026-06-04T10:00:00Z", "changed_fields": ["description"]}]})")).changes;
    EXPECT_EQ(changes, (QList<ListingChange>{
                           {QDateTime(QDate(2026, 6, 3), QTime(10, 0), Qt::UTC), {"description"}},
                           {QDateTime(QDate(2026, 5, 30), QTime(8, 0, 0, 250), Qt::UTC),
                            {"whats_new", "name", "marketing_url"}},
                           {QDateTime(QDate(2026, 6, 4), QTime(10, 0), Qt::UTC), {"description"}}}));
    // An object where the list belongs counts as no changes, not as a failure.
    EXPECT_TRUE(ListingAPI::decodeListingVersions(json(R"({"versions": {}})")).changes.isEmpty());
}

// Keys have the form storefront, bar, keyword, with the storefront in upper case and the keyword
// in lower case, so "gb" and "Photo Editor" meet as "GB|photo editor".
TEST(TrackingDataAnswers, DifficultiesAreKeyedByTheAskedStorefront)
{
    // "Photo Editor" and "photo editor" share one key, and the later figure, 12, replaces the
    // earlier. A number written as a string still counts, so "7" gives 7. Entries with no keyword,
    // no figure or a null figure get no key.
    const QHash<QString, std::int64_t> difficulties = TrackingData::decodeDifficulties(KeywordsAPI::decodeBulkAnalysis(json(R"({"keywords": [
        {"keyword": "Photo Editor", "estimated_difficulty": 41.5},
        {"keyword": "collage", "estimated_difficulty": 41.49},
        {"keyword": "photo editor", "estimated_difficulty": 12},
        {"keyword": "blur", "estimated_difficulty": "7"},
        {"keyword": "no figure"},
        {"estimated_difficulty": 50},
        {"keyword": "nan", "estimated_difficulty": null}]})")), "gb");
    EXPECT_EQ(difficulties, (QHash<QString, std::int64_t>{
                                {"GB|photo editor", 12}, {"GB|collage", 41}, {"GB|blur", 7}}));
    // Figures are rounded to the nearest whole number: 41.49 above became 41, while 41.5 becomes
    // 42. It needs its own answer because the 41.5 above is overwritten by 12.
    EXPECT_EQ(TrackingData::decodeDifficulties(KeywordsAPI::decodeBulkAnalysis(json(R"({"keywords": [{"keyword": "a", "estimated_difficulty": 41.5}]})")), "US"),
              (QHash<QString, std::int64_t>{{"US|a", 42}}));
}

TEST(TrackingDataAnswers, VolumesListingAndIdeas)
{
    // A volume needs a text keyword and a band; a score alone, as for "no band", isn't enough. The
    // second "focus timer" replaces the first whole, so 35 and "low" are gone. A score that is no
    // number leaves the score empty but keeps the band, and a missing confidence reads as "low".
    const QHash<QString, KeywordVolume> volumes = TrackingData::decodeVolumes(KeywordsAPI::decodeBulkAnalysis(json(R"({"keywords": [
        {"keyword": "Focus Timer", "volume": {"band": "low", "volume_score": 35}},
        {"keyword": "focus timer", "volume": {"band": "high", "score": 80, "confidence": "medium", "explanation": "E"}},
        {"keyword": "no band", "volume": {"score": 20}},
        {"keyword": "none"},
        {"keyword": 5, "volume": {"band": "low"}},
        {"keyword": "minimal", "volume": {"band": "minimal", "score": "n/a"}}]})")));
    EXPECT_EQ(volumes, (QHash<QString, KeywordVolume>{
                           {"focus timer", {80, "high", "medium", "E"}},
                           {"minimal", {std::nullopt, "minimal", "low", ""}}}));
    // The score may also arrive as volume_score, which is used here because the entry has no score
    // field.
    EXPECT_EQ(TrackingData::decodeVolumes(KeywordsAPI::decodeBulkAnalysis(json(R"({"keywords": [{"keyword": "a", "volume": {"band": "low", "volume_score": 35}}]})"))),
              (QHash<QString, KeywordVolume>{{"a", {35, "low", "low", ""}}}));

    // Name and subtitle are taken from app_infos and the keywords from versions, then joined in
    // one listing text. The locale comes from the app's primary_locale, so it is empty here, and
    // in the next check it is the only part filled.
    const TrackingData::Listing listing = TrackingData::listingOf(ListingAPI::decodeMyListing(json(R"({
        "app_infos": [{"state": "READY_FOR_DISTRIBUTION", "fields": {"name": {"value": "Pulse"}, "subtitle": {"value": "Steps"}}}],
        "versions": [{"state": "READY_FOR_SALE", "fields": {"keywords": {"value": "steps,run"}}}]})")));
    EXPECT_EQ(listing, (TrackingData::Listing{{"Pulse", "Steps", "steps,run"}, std::nullopt}));
    EXPECT_EQ(TrackingData::listingOf(ListingAPI::decodeMyListing(json(R"({"app": {"primary_locale": "en-US"}})"))),
              (TrackingData::Listing{{}, QString("en-US")}));

    // Ideas are put in lower case. Unlike the volumes above, a numeric keyword is kept as text, so
    // 12 becomes "12"; an entry without a keyword and a bare string are skipped.
    EXPECT_EQ(TrackingData::decodeIdeas(KeywordsAPI::decodeKeywordSuggestions(json(R"({"suggestions": [{"keyword": "Step Counter"}, {"term": "x"}, {"keyword": 12}, "y"]})"))),
              (QStringList{"step counter", "12"}));
}

// GoogleTest builds a new fixture object for each test, and each test calls makeApp() itself
// before it uses app().
class TrackingDataService : public TrackingEngineTest {
protected:
    // An app the engine cannot describe: its saved name gives the seed "fitness tracker".
    const SavedApp undescribed{987654321, "Pulse - Fitness Tracker", "Someone", std::nullopt, std::nullopt};
};

TEST_F(TrackingDataService, KeywordIdeasStartWithTheSeedsAndDropBrandsAndRepeats)
{
    makeApp();
    EXPECT_EQ(await(TrackingData::keywordIdeas(&app(), undescribed, {}, 15)),
              (QStringList{"fitness tracker", "fitness tracker app", "fitness tracker free",
                           "fitness tracker watch", "fitness tracker for women"}));
    // A rival's brand word removes the ideas that hold it; the limit cuts the rest.
    EXPECT_EQ(await(TrackingData::keywordIdeas(&app(), undescribed, {"Watch - Run Coach"}, 15)),
              (QStringList{"fitness tracker", "fitness tracker app", "fitness tracker free",
                           "fitness tracker for women"}));
    // The limit counts the seed too: 2 leaves the seed and one idea.
    EXPECT_EQ(await(TrackingData::keywordIdeas(&app(), undescribed, {}, 2)),
              (QStringList{"fitness tracker", "fitness tracker app"}));
    // Described by the engine: its category is the only usable seed, and nothing is suggested
    // for it.
    const SavedApp pulse{ownApp, "Pulse Fitness Tracker", "Orvane Test Labs", std::nullopt, std::nullopt};
    EXPECT_EQ(await(TrackingData::keywordIdeas(&app(), pulse, {}, 15)), (QStringList{"health & fitness"}));
}

TEST_F(TrackingDataService, SuggestionsLeaveOutTrackedIdeasAndCarryVolumes)
{
    makeApp();
    // Two of the five ideas for this app are passed as tracked, so three remain, in the order the
    // ideas had.
    const QList<TrackingSuggestion> suggestions =
        await(TrackingData::suggestions(&app(), undescribed, {"fitness tracker app", "fitness tracker free"}));
    // An ASSERT, since the lines below index the list and must not run if it is shorter.
    ASSERT_EQ(suggestions.size(), 3);
    EXPECT_EQ(suggestions[0].keyword, "fitness tracker");
    EXPECT_EQ(suggestions[1].keyword, "fitness tracker watch");
    EXPECT_EQ(suggestions[2].keyword, "fitness tracker for women");
    for (const TrackingSuggestion &suggestion : suggestions) {
        // The volume is optional, so its presence is asserted before the next line dereferences
        // it.
        ASSERT_TRUE(suggestion.volume) << suggestion.keyword.toStdString();
        EXPECT_FALSE(suggestion.volume->band.isEmpty());
    }
    EXPECT_TRUE(app().sync().batchProgress().empty())
        << "the batch's progress is gone once it ended";

    const QSet<QString> everything{"fitness tracker", "fitness tracker app", "fitness tracker free",
                                   "fitness tracker watch", "fitness tracker for women"};
    // With each idea already tracked the result is an empty list and no error.
    EXPECT_TRUE(await(TrackingData::suggestions(&app(), undescribed, everything)).isEmpty());
}

TEST_F(TrackingDataService, DifficultiesAreKeyedByTheStorefrontAskedFor)
{
    makeApp();
    EXPECT_TRUE(await(TrackingData::difficulty(&app(), {})).isEmpty());
    // The storefront is read when the request is built: a switch meanwhile changes no key.
    QCoro::Task<QHash<QString, std::int64_t>> request =
        TrackingData::difficulty(&app(), {"Fitness Tracker", "step counter"});
    // A QCoro::Task starts running when it is called, up to its first suspension, so the request
    // was built under US before this switch.
    app().navigation().setStorefront("DE");
    const QHash<QString, std::int64_t> difficulties = await(std::move(request));
    // Compared as sets, because a QHash has no defined key order.
    EXPECT_EQ(QSet<QString>(difficulties.keyBegin(), difficulties.keyEnd()),
              (QSet<QString>{"US|fitness tracker", "US|step counter"}));
    for (std::int64_t difficulty : difficulties)
        EXPECT_TRUE(difficulty >= 0 && difficulty <= 100) << difficulty;
    // The storefront is still DE, so a request started now gets DE keys. The lower-casing handles
    // the umlaut as well.
    const QHash<QString, std::int64_t> german = await(TrackingData::difficulty(&app(), {"Schrittzähler"}));
    EXPECT_EQ(german.keys(), (QList<QString>{"DE|schrittzähler"}));
}

// The fault this guards: the engine takes 200 keywords a call, so a longer list loaded no
// difficulty at all.
TEST_F(TrackingDataService, MoreKeywordsThanTheEngineTakesAtOnceAllGetADifficulty)
{
    makeApp();
    QStringList keywords;
    // 201 is one more than fits in a call, the smallest list that needs a second one. The names
    // are all different, so no two share a key and the size below counts each keyword.
    for (int i = 0; i < 201; ++i)
        keywords.append(QString("keyword %1").arg(i));
    const QHash<QString, std::int64_t> difficulties = await(TrackingData::difficulty(&app(), keywords));
    EXPECT_EQ(difficulties.size(), 201);
    // The last keyword, the 201st, is the one that would be lost if only the first 200 were sent.
    EXPECT_TRUE(difficulties.contains("US|keyword 200"));
}

TEST_F(TrackingDataService, ListingAndItsChangesThroughAppStoreConnect)
{
    connectAppStoreConnect();
    makeApp();
    const TrackingData::Listing listing = await(TrackingData::listing(&app(), ownApp));
    EXPECT_EQ(listing, (TrackingData::Listing{{"Pulse Fitness Tracker", "Steps, runs and heart rate",
                                               "fitness,tracker,steps,heart rate,running"},
                                              QString("en-US")}));
    // The first reading recorded where the listing stood; nothing has changed yet.
    EXPECT_TRUE(await(TrackingData::listingChanges(&app(), ownApp, listing.locale)).isEmpty());

    // The second taken off leaves room for a change time stored without fractions, which could
    // otherwise fall just before this moment.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    m_connect->changeLiveFields(QString::number(ownApp), JSONValue::object({{"subtitle", "Steps and sleep"}}));
    // This second reading comes before the changes are asked for, because readings are what record
    // the state of the listing.
    EXPECT_EQ(await(TrackingData::listing(&app(), ownApp)).text.subtitle, QString("Steps and sleep"));
    const QList<ListingChange> changes = await(TrackingData::listingChanges(&app(), ownApp, listing.locale));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].fields, QStringList{"subtitle"});
    EXPECT_GE(changes[0].date, before);
    // Changes belong to a locale: the one found under en-US doesn't show under de-DE.
    EXPECT_TRUE(await(TrackingData::listingChanges(&app(), ownApp, QString("de-DE"))).isEmpty());
}

// A storefront switch while the engine works: the request finishes in its own storefront.
TEST_F(TrackingDataService, TrackedKeywordsAndTrackingKeepTheStorefrontTheyStartedIn)
{
    makeApp();
    QCoro::Task<> saving = app().requests().track({"fitness tracker", "step counter"}, ownApp);
    app().navigation().setStorefront("GB");
    await(std::move(saving));
    // Asked under GB, the names are empty, which shows that the save begun under US didn't follow
    // the switch.
    EXPECT_TRUE(await(app().requests().trackedKeywordNames(ownApp)).isEmpty());
    // Back to US, so that the reading starts where the keywords were saved; the next switch comes
    // while it is under way.
    app().navigation().setStorefront("US");
    QCoro::Task<QList<TrackedKeyword>> reading = app().requests().trackedKeywords(ownApp);
    app().navigation().setStorefront("GB");
    const QList<TrackedKeyword> keywords = await(std::move(reading));
    // Both keywords must be there before index 1 is read, and they come back in the order they
    // were tracked.
    ASSERT_EQ(keywords.size(), 2);
    EXPECT_EQ(keywords[1].keyword, "step counter");
    EXPECT_EQ(keywords[1].country, "US");
    EXPECT_FALSE(keywords[1].points.isEmpty());
}

TEST_F(TrackingDataService, ACompetitorIsWatchedInTheStorefrontItWasAddedIn)
{
    makeApp();
    constexpr std::int64_t rival = 200000002;
    QCoro::Task<> adding = app().requests().addCompetitor(rival);
    app().navigation().setStorefront("GB");
    await(std::move(adding));
    // The list read under GB is empty, so the rival was stored for US, where the adding began.
    EXPECT_TRUE(await(app().requests().competitorIDs()).isEmpty());
    app().navigation().setStorefront("US");
    QCoro::Task<QList<std::int64_t>> listing = app().requests().competitorIDs();
    app().navigation().setStorefront("GB");
    // Read from a task started under US and awaited under GB, the list still holds the rival.
    EXPECT_EQ(await(std::move(listing)), QList<std::int64_t>{rival});
}

TEST_F(TrackingDataService, WithoutAppStoreConnectTheListingFails)
{
    makeApp();
    // An exception thrown inside a QCoro task is rethrown when the task is awaited, so the await
    // has to stand inside EXPECT_THROW. This test differs from the listing test above in not
    // calling connectAppStoreConnect().
    EXPECT_THROW(await(TrackingData::listing(&app(), ownApp)), EngineError);
}

} // namespace
