// The records the state keeps in the user defaults (exact JSON form both ways) and the ones it
// reads from engine answers.
#include "EngineAPI/AppRow.h"
#include "EngineAPI/ProviderStatus.h"
#include "State/Models/SavedApp.h"
#include "State/Models/SavedIdea.h"
#include "Storage/StoredForm.h"
#include "EngineAPI/SyncSummary.h"
#include "EngineAPI/TrackedKeyword.h"
#include "StateTestSupport.h"

#include <limits>

using namespace Orvane;

namespace {

// Checks how the state's value types convert from and to JSON. Stored records go both ways and are
// strict: one wrong member makes decode return nothing. Types read from engine answers only have
// fromJSON, which needs an identifying member and otherwise falls back to other keys, defaults or
// absent values. The remaining tests build values directly and check the sort keys and identities
// derived from them.
JSONValue json(const char *text) { return JSONValue::parse(QByteArray(text)); }

// Written exactly as a plain encoder writes it, and read back to the same record.
template <typename T> void expectRoundTrip(const char *stored, const T &record)
{
    // Several records share the checks below, so the trace adds the stored text to a failure and
    // shows which one it was.
    SCOPED_TRACE(stored);
    EXPECT_EQ(record.encode(), json(stored));
    const std::optional<T> decoded = T::decode(json(stored));
    // A failed assertion leaves only this helper, before the empty optional is dereferenced; the
    // calling test goes on with its next record.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, record);
}

// Written in lower case here while the stored forms use upper case. Comparison is by value, so the
// two match.
const QUuid eventID = QUuid::fromString(QStringLiteral("6f1c2b0a-3d4e-4f50-8a6b-7c8d9e0f1a2b"));

TEST(StoredRecords, RoundTripInTheirExactForm)
{
    // Absent optionals are left out of the JSON altogether, not written as null.
    expectRoundTrip(R"({"id":42,"name":"Pocket","developer":"Me"})",
                    SavedApp{42, "Pocket", "Me", std::nullopt, std::nullopt});
    // false is kept as false, not dropped as absent.
    expectRoundTrip(
        R"({"id":7,"name":"A","developer":"","icon":"https://is1.mzstatic.com/a.png","unverified":false})",
        SavedApp{7, "A", "", QString("https://is1.mzstatic.com/a.png"), false});

    // Stored dates are seconds, with fractions, counted from the start of 2001 in UTC, which is
    // 978,307,200,000 ms in Unix time. Adding 750,000,000,250 ms therefore gives 750000000.25, and
    // the quarter second must survive both ways.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(978'307'200'000 + 750'000'000'250, Qt::UTC);
    expectRoundTrip(
        R"({"date":750000000.25,"appsChecked":2,"keywordsChecked":14,"failures":1,"events":[)"
        R"({"id":"6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B","type":"new_competitor","country":"US",)"
        R"("subject":"Rival","detail":"3 → 7"}]})",
        SyncSummary{when, 2, 14, 1, {SyncEventItem{eventID, "new_competitor", "US", "Rival", "3 → 7"}}});

    // A moment before the reference date is stored as a negative number: 10,500 ms earlier becomes
    // -10.5.
    expectRoundTrip(
        R"({"id":"6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B","keyword":"habit","country":"DE",)"
        R"("score":61.5,"summary":"Room to grow","saved":-10.5,"note":""})",
        SavedIdea{eventID, "habit", "DE", 61.5, "Room to grow",
                  QDateTime::fromMSecsSinceEpoch(978'307'200'000 - 10'500, Qt::UTC), ""});
}

TEST(StoredRecords, ReadLowerCaseUUIDsAndNullAsAbsent)
{
    // Unknown members such as "extra" are ignored, so they do not make a record unreadable.
    const auto idea = SavedIdea::decode(json(
        R"({"id":"6f1c2b0a-3d4e-4f50-8a6b-7c8d9e0f1a2b","keyword":"k","country":"US","score":null,)"
        R"("summary":"s","saved":0,"note":"n","extra":true})"));
    ASSERT_TRUE(idea);
    EXPECT_EQ(idea->id, eventID);
    EXPECT_EQ(idea->score, std::nullopt);
    // A stored 0 is a real date, the reference moment itself, and must not be taken for a missing
    // one.
    EXPECT_EQ(idea->saved, QDateTime::fromMSecsSinceEpoch(978'307'200'000, Qt::UTC));
    // Written back in upper case, without the absent score.
    EXPECT_EQ(idea->encode()["id"], JSONValue("6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B"));
    EXPECT_FALSE(idea->encode().contains("score"));

    const auto app = SavedApp::decode(json(R"({"id":1,"name":"n","developer":"d","icon":null})"));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->icon, std::nullopt);
}

TEST(StoredRecords, AnyBrokenMemberMakesTheWholeValueUnreadable)
{
    // In order: no id, a null id, an id as text, a fractional id, a name that is a number, an
    // optional flag given as text, and an array in place of an object. Optional members may be
    // missing or null, but a value of the wrong type still spoils the record.
    const char *unreadableApps[] = {
        R"({"name":"n","developer":"d"})",
        R"({"id":null,"name":"n","developer":"d"})",
        R"({"id":"42","name":"n","developer":"d"})",
        R"({"id":4.5,"name":"n","developer":"d"})",
        R"({"id":4,"name":7,"developer":"d"})",
        R"({"id":4,"name":"n","developer":"d","unverified":"true"})",
        R"([1,2])",
    };
    for (const char *text : unreadableApps)
        EXPECT_EQ(SavedApp::decode(json(text)), std::nullopt) << text;

    // A summary needs its events; an event needs a UUID.
    EXPECT_FALSE(SyncSummary::decode(
        json(R"({"date":1,"appsChecked":1,"keywordsChecked":1,"failures":0})")));
    EXPECT_FALSE(SyncSummary::decode(json(
        R"({"date":1,"appsChecked":1,"keywordsChecked":1,"failures":0,"events":[)"
        R"({"id":"not-a-uuid","type":"t","country":"c","subject":"s","detail":"d"}]})")));
    // QUuid itself reads the form with braces, so refusing it takes a stricter check in the
    // decoder.
    EXPECT_FALSE(SyncSummary::decode(json(
        R"({"date":1,"appsChecked":1,"keywordsChecked":1,"failures":0,"events":[)"
        R"({"id":"{6f1c2b0a-3d4e-4f50-8a6b-7c8d9e0f1a2b}","type":"t","country":"c","subject":"s","detail":"d"}]})")));
    // An idea without a note is unreadable; one without a score is not.
    EXPECT_FALSE(SavedIdea::decode(json(
        R"({"id":"6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B","keyword":"k","country":"US","summary":"s","saved":0})")));

    // In a list, one bad element spoils the list.
    EXPECT_FALSE(StoredForm::decodeList<SavedApp>(
        json(R"([{"id":1,"name":"a","developer":"b"},{"id":2}])")));
    // An empty list is a value of its own, distinct from the absent result an unreadable list
    // gives.
    EXPECT_EQ(StoredForm::decodeList<SavedApp>(json("[]")), QList<SavedApp>());
}

TEST(StoredRecords, NewEventsAndIdeasGetFreshIDs)
{
    // The ID is made anew for each default-built object, so two of them never compare equal unless
    // the ID is copied over.
    EXPECT_NE(SyncEventItem{}.id, SyncEventItem{}.id);
    EXPECT_NE(SavedIdea{}.id, SavedIdea{}.id);
    EXPECT_FALSE(SyncEventItem{}.id.isNull());
}

TEST(AppRowFromEngine, ReadsWithItsKeyFallbacks)
{
    // The present key wins even when its value is unusable.
    EXPECT_FALSE(AppRow::fromJSON(json(R"({"app_id":null,"id":5})")));
    EXPECT_FALSE(AppRow::fromJSON(json(R"({"name":"x"})")));
    EXPECT_FALSE(AppRow::fromJSON(json("[]")));

    // An id given as text is accepted here, although SavedApp::decode refuses it. The missing name
    // is built from the id as "App 42", and two text fields get a dash.
    const auto bare = AppRow::fromJSON(json(R"({"id":"42"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (AppRow{42, std::nullopt, "App 42", std::nullopt, "—", "—"}));

    // Mixes types on purpose. The null position hides chart_position 3, and the null icon_small
    // hides icon. The text "120" reads as a number and version 3 becomes text, but "true" as text
    // is no boolean, so free stays absent.
    const auto row = AppRow::fromJSON(json(
        R"({"app_id":9,"position":null,"chart_position":3,"name":"Nine","subtitle":"Sub",)"
        R"("developer":"D","category":"Games","rating":4.5,"rating_count":"120","price":2.99,)"
        R"("currency":"EUR","free":"true","version":3,"last_updated":"2024-03-05T10:00:00.123Z",)"
        R"("days_since_update":12,"languages_count":4,"size_mb":55.5,"url":"https://apps.apple.com/x",)"
        R"("icon_small":null,"icon":"https://is1.mzstatic.com/i.png"})"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->position, std::nullopt);
    EXPECT_EQ(row->ratingCount, 120);
    EXPECT_EQ(row->free, std::nullopt);
    EXPECT_EQ(row->version, "3");
    EXPECT_EQ(row->lastUpdated,
              QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(row->languages, 4);
    EXPECT_EQ(row->sizeMB, 55.5);
    EXPECT_EQ(row->icon, std::nullopt);

    // Fallback keys count only when the preferred one is missing: position 2 beats chart_position
    // 3, which is used in the next line, where position is not there at all.
    EXPECT_EQ(AppRow::fromJSON(json(R"({"id":1,"position":2,"chart_position":3})"))->position, 2);
    EXPECT_EQ(AppRow::fromJSON(json(R"({"id":1,"chart_position":3,"icon":"i"})"))->position, 3);
    EXPECT_EQ(AppRow::fromJSON(json(R"({"id":1,"icon":"i"})"))->icon, "i");
    EXPECT_TRUE(AppRow::fromJSON(json(R"({"id":1,"last_updated":"2024-03-05"})"))->lastUpdated);
    EXPECT_TRUE(AppRow::fromJSON(json(R"({"id":1,"last_updated":"2024-03-05T10:00:00Z"})"))->lastUpdated);
    // An unreadable date costs only that field; the row itself is still returned, otherwise the
    // dereference here would be invalid.
    EXPECT_FALSE(AppRow::fromJSON(json(R"({"id":1,"last_updated":"March 5"})"))->lastUpdated);
}

TEST(AppRowFromEngine, SortKeysGiveEveryRowAValue)
{
    // With only an id set, missing numbers sort as -1, below any real value, and a missing
    // position as the largest integer, after every real rank.
    AppRow row{1};
    EXPECT_EQ(row.sortRatings(), -1);
    EXPECT_EQ(row.sortRating(), -1);
    EXPECT_EQ(row.sortPrice(), -1);
    EXPECT_EQ(row.sortUpdated().date(), QDate(1, 1, 1));
    EXPECT_EQ(row.sortPosition(), std::numeric_limits<std::int64_t>::max());
    // A free app sorts at 0 even though a price of 2.99 is set, which still keeps it above rows
    // whose price is unknown at -1.
    row.free = true;
    row.price = 2.99;
    EXPECT_EQ(row.sortPrice(), 0);
    row.free = false;
    EXPECT_EQ(row.sortPrice(), 2.99);
}

TEST(KeywordVolumeFromEngine, FirstReadableScoreWins)
{
    EXPECT_FALSE(KeywordVolume::fromJSON(std::nullopt));
    // A score alone is not enough, since the band is required; the band-only case further down
    // does give a value.
    EXPECT_FALSE(KeywordVolume::fromJSON(json(R"({"score":40})")));
    // An unreadable score falls through to volume_score, so "n/a" and 40 give 40. This differs
    // from AppRow, where a key that is present wins even if unusable. Missing confidence reads as
    // "low".
    EXPECT_EQ(KeywordVolume::fromJSON(json(R"({"score":"n/a","volume_score":40,"band":"high"})")),
              (KeywordVolume{40, "high", "low", ""}));
    EXPECT_EQ(KeywordVolume::fromJSON(json(R"({"band":"unknown"})")),
              (KeywordVolume{std::nullopt, "unknown", "low", ""}));
    EXPECT_EQ(KeywordVolume::fromJSON(
                  json(R"({"score":12,"volume_score":40,"band":"low","confidence":"high","explanation":"e"})")),
              (KeywordVolume{12, "low", "high", "e"}));
}

TEST(ProviderStatusFromEngine, DefaultsAndTextLists)
{
    EXPECT_FALSE(ProviderStatus::fromJSON(json(R"({"name":"x"})")));
    // The numeric id becomes the text "7" and also stands in for the missing name.
    EXPECT_EQ(ProviderStatus::fromJSON(json(R"({"id":7})")),
              (ProviderStatus{"7", "7", false, false, "", {}, {}}));
    // The text "true" does not count as a boolean, so configured stays false. In the list, 2
    // becomes text while null and the object are dropped, and a bare string in place of a list
    // gives an empty one.
    const auto status = ProviderStatus::fromJSON(json(
        R"({"id":"asc","name":"App Store Connect","requires_credentials":true,"configured":"true",)"
        R"("auth_status":"configured","missing_without_it":["a",2,null,{}],"known_limitations":"none"})"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->requiresCredentials);
    EXPECT_FALSE(status->configured);
    EXPECT_EQ(status->unlocks, QStringList({"a", "2"}));
    EXPECT_TRUE(status->limitations.isEmpty());
}

TEST(TrackedKeywordValues, IdentityChangeAndSortKeys)
{
    // Points from this helper differ only in day and position, so any difference between results
    // comes from those two.
    auto point = [](int day, std::optional<std::int64_t> position) {
        return RankPoint{QDateTime(QDate(2024, 1, day), QTime(9, 0), Qt::UTC), position, 100, {}};
    };
    TrackedKeyword keyword{"photo editor", "US", 123, {point(1, 8), point(2, 5)}, std::nullopt,
                           std::nullopt};
    EXPECT_EQ(keyword.id(), "photo editor|US|123");
    // The change is the earlier position minus the later one, 8 - 5 = 3, so climbing towards rank
    // 1 is positive.
    EXPECT_EQ(keyword.change(), 3);
    EXPECT_EQ(keyword.sortPosition(), 5);
    EXPECT_EQ(keyword.sortVolume(), -1);

    // Only the last two points count.
    keyword.points = {point(1, 8), point(2, 5), point(3, std::nullopt)};
    // The newest point has no position, so there is no change to compute and the keyword sorts
    // last. The 5 from the day before is not used in its place.
    EXPECT_EQ(keyword.change(), std::nullopt);
    EXPECT_EQ(keyword.sortPosition(), std::numeric_limits<std::int64_t>::max());
    keyword.points = {};
    EXPECT_EQ(keyword.sortPosition(), std::numeric_limits<std::int64_t>::max());

    // A volume whose score is absent sorts like no volume at all, so callers need not tell the two
    // apart.
    keyword.volume = KeywordVolume{std::nullopt, "low", "low", ""};
    EXPECT_EQ(keyword.sortVolume(), -1);
    keyword.volume->score = 33;
    EXPECT_EQ(keyword.sortVolume(), 33);

    // Equality looks at every field; identity does not.
    TrackedKeyword other = keyword;
    other.points = {point(4, 1)};
    EXPECT_EQ(other.id(), keyword.id());
    EXPECT_NE(other, keyword);
    // A point's ID leaves out its position: 8 and 2 on the same day and time give equal IDs.
    EXPECT_EQ(point(1, 8).id(), point(1, 2).id());
}

} // namespace
