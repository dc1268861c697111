// The listing history's typed calls: what goes on the wire and how answers are read.
#include "EngineAPI/ListingHistoryAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace Orvane::ListingHistoryAPI;

namespace {

// Awaits a call and ignores its answer, so that calls with different result types can share the
// signature used in the table.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Takes tasks that carry no value. For such a task both overloads match, and the language prefers
// this one because it is not a template.
QCoro::Task<void> drop(QCoro::Task<> task)
{
    co_await std::move(task);
}

TEST(ListingHistoryAPI, RequestsGoOnTheWireInTheirOneEncoding)
{
    // The two sorts of id are encoded differently: an app id is sent as text ("42"), a version id
    // as a number (7). Swapping them would change the arguments and fail the row.
    const struct {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"versions: app id as text, limit", [](EngineCaller e) { return drop(listVersions(e, {42, 300})); },
         "list_listing_versions", R"({"app_id": "42", "limit": 300})"},
        {"import", [](EngineCaller e) { return drop(importVersions(e, {42})); }, "import_listing_versions",
         R"({"app_id": "42"})"},
        {"name as typed", [](EngineCaller e) { return drop(nameVersion(e, {7, QString("  ")})); },
         "name_listing_version", R"({"id": 7, "name": "  "})"},
        {"no name clears it", [](EngineCaller e) { return drop(nameVersion(e, {7, std::nullopt})); },
         "name_listing_version", R"({"id": 7, "name": null})"},
        {"diff: integer ids", [](EngineCaller e) { return drop(diffVersions(e, {5, 12})); }, "diff_listing_versions",
         R"({"from_id": 5, "to_id": 12})"},
        {"restore", [](EngineCaller e) { return drop(restoreVersion(e, {9})); }, "restore_listing_version",
         R"({"id": 9})"},
        {"impact of a version",
         [](EngineCaller e) { return drop(listingImpact(e, {42, 7, "DE", 9, std::nullopt, std::nullopt})); },
         "get_listing_impact", R"({"app_id": "42", "period_days": 7, "storefront": "DE", "version_id": 9})"},
        {"impact of a date",
         [](EngineCaller e) {
             // The members are given by position: app, days, storefront, version id, date, locale.
             // The version id is empty here, so the date and its locale identify the change
             // instead.
             return drop(listingImpact(e, {42, 28, "US", std::nullopt, QString("2026-03-10"), QString("en-US")}));
         },
         "get_listing_impact",
         R"({"app_id": "42", "period_days": 28, "storefront": "US", "date": "2026-03-10", "locale": "en-US"})"},
        {"a date without its locale sends neither",
         [](EngineCaller e) {
             // Date and locale travel as a pair. With the locale missing, the date is dropped as
             // well and the request holds just app, period and storefront.
             return drop(listingImpact(e, {42, 14, "US", std::nullopt, QString("2026-03-10"), std::nullopt}));
         },
         "get_listing_impact", R"({"app_id": "42", "period_days": 14, "storefront": "US"})"},
    };
    for (const auto &c : cases) {
        RecordingEngine engine;
        // No answer is prepared, so these calls must all cope with the recording engine's default
        // one.
        await(c.call(engine.caller()));
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }
}

TEST(ListingHistoryAPI, VersionsReadWithTheirFallbacks)
{
    // One full version, one element that is not an object and one nearly empty version. The first
    // holds values of many types, so each conversion below can be traced to its input.
    const QList<Version> versions = decodeVersions(json(R"({"versions": [
        {"id": 12, "name": null, "locale": "en-US", "ts": "2026-03-02T10:00:00Z", "label": "Imported from App Store Connect",
         "fields": {"name": "Pulse", "subtitle": 3, "screenshots": ["a.png", 4, "b.png"], "icon": "i.png",
                    "promotional_text": null, "whats_new": [], "flag": true},
         "changed_fields": ["subtitle", 7, "icon"], "parent_id": 11, "source": "import", "future": {},
         "results": {"windows": [
            {"days": 7, "status": "observed", "rating": {"before": {"rating": 4.5}, "after": {"rating": 4.62}},
             "keywords": [{"keyword": "steps", "before": {"position": 12}, "after": {"position": "9"}},
                          {"keyword": "run", "before": {"position": 3}, "after": null}, {"before": {}}]},
            {"days": "14", "status": "pending"}, "junk"]}},
        "not a version",
        {"id": "x", "phase": "before"}], "more": 1})"));
    // The text element is dropped, but the object with the unusable id "x" is kept, so two
    // versions remain.
    ASSERT_EQ(versions.size(), 2) << "non-objects are skipped";
    const Version &first = versions[0];
    EXPECT_EQ(first.id, 12);
    EXPECT_EQ(first.name, std::nullopt);
    EXPECT_EQ(first.locale, QString("en-US"));
    EXPECT_EQ(first.label, "Imported from App Store Connect");
    // The 7 becomes "7" and keeps its place. ListingAPI's decodeListingVersions differs: it drops
    // entries of changed_fields that are not text.
    EXPECT_EQ(first.changedFields, (QStringList{"subtitle", "7", "icon"}));
    EXPECT_EQ(first.parentID, 11);
    using K = FieldValue::Kind;
    // The JSON type decides the kind: text and numbers become Text, a filled list becomes Images,
    // null becomes NotRecorded, and an empty list or a boolean becomes None.
    EXPECT_EQ(first.fields.at("name"), (FieldValue{K::Text, "Pulse", {}}));
    EXPECT_EQ(first.fields.at("subtitle"), (FieldValue{K::Text, "3", {}}));
    // The number 4 in the list is turned into text and not skipped, so the images keep their
    // positions.
    EXPECT_EQ(first.fields.at("screenshots"), (FieldValue{K::Images, {}, {"a.png", "4", "b.png"}}));
    // Null is kept apart from an empty value: here the field was not recorded, while whats_new
    // below is recorded with nothing in it.
    EXPECT_EQ(first.fields.at("promotional_text").kind, K::NotRecorded);
    EXPECT_EQ(first.fields.at("whats_new").kind, K::None);
    EXPECT_EQ(first.fields.at("flag").kind, K::None);
    // Three elements were sent; "junk" is not an object and is skipped.
    ASSERT_EQ(first.windows.size(), 2);
    const ResultWindow &week = first.windows[0];
    EXPECT_TRUE(week.ratingObserved);
    EXPECT_EQ(week.ratingBefore, 4.5);
    EXPECT_EQ(week.ratingAfter, 4.62);
    ASSERT_EQ(week.keywords.size(), 3);
    // Both sides have a position, 12 and "9", and the last member is true. In the next row "after"
    // is null, so that position is absent and the flag is false.
    EXPECT_EQ(week.keywords[0], (KeywordObservation{"steps", 12, 9, true}));
    EXPECT_EQ(week.keywords[1], (KeywordObservation{"run", 3, std::nullopt, false}));
    // An element without a keyword still gives a row, with an empty name and no positions.
    EXPECT_EQ(week.keywords[2], (KeywordObservation{"", std::nullopt, std::nullopt, false}));
    // The text "14" reads as the number 14. This window is pending and has no rating, so the check
    // below expects none observed.
    EXPECT_EQ(first.windows[1].days, 14);
    EXPECT_FALSE(first.windows[1].ratingObserved);

    const Version &bare = versions[1];
    EXPECT_EQ(bare.id, 0) << "an id that is no number reads as 0";
    // The label has a default text, whereas a missing locale stays absent.
    EXPECT_EQ(bare.label, "Saved listing");
    EXPECT_EQ(bare.phase, QString("before"));
    EXPECT_EQ(bare.locale, std::nullopt);
    // An object where the list should be gives no versions and no error.
    EXPECT_TRUE(decodeVersions(json(R"({"versions": {}})")).isEmpty());
}

TEST(ListingHistoryAPI, ADiffReadsEachKindAndADiffMissingIsNone)
{
    // Holds one field of each kind, keywords, screenshots and image, plus a 3 that is no field and
    // must be skipped.
    const std::optional<VersionDiff> diff = decodeDiff(json(R"({"diff": {
        "from": {"id": 5, "locale": "en-US"}, "to": {"id": 9, "locale": "de-DE"}, "same_locale": false,
        "fields": [
          {"label": "Keyword field", "kind": "keywords", "changed": true, "before": "a,b", "after": "b,c",
           "diff": {"added": ["c", 1], "removed": ["a"], "kept": ["b"]}},
          {"label": "Screenshots", "kind": "screenshots", "changed": true,
           "diff": {"rows": [{"before": "1.png", "after": "2.png"}, {"before": "3.png"}], "added": ["2.png"],
                    "removed": ["1.png", "3.png"], "replaced": 1, "reordered": true}},
          {"label": "Icon", "kind": "image", "changed": "yes", "before": null, "after": "i.png"}, 3]}})"));
    ASSERT_TRUE(diff);
    // The flag is the reverse of same_locale, and only a present false raises it, as the empty
    // diff at the end of the test confirms.
    EXPECT_TRUE(diff->differentLocales);
    EXPECT_EQ(diff->from->id, 5);
    ASSERT_EQ(diff->fields.size(), 3);
    // The number 1 is listed as "1" instead of being dropped.
    EXPECT_EQ(diff->fields[0].added, (QStringList{"c", "1"}));
    EXPECT_EQ(diff->fields[0].kept, QStringList{"b"});
    const FieldDiff &shots = diff->fields[1];
    // Each row pairs the image before with the one after. The second row has only "3.png" before,
    // so its other side is empty.
    EXPECT_EQ(shots.rows.size(), 2);
    EXPECT_EQ(shots.rows[1].second, std::nullopt) << "a missing side counts as null";
    // For screenshots the lists are read as counts: one name in added gives 1, two in removed give
    // 2.
    EXPECT_EQ(shots.addedCount, 1);
    EXPECT_EQ(shots.removedCount, 2);
    EXPECT_EQ(shots.replaced, 1);
    EXPECT_TRUE(shots.reordered);
    EXPECT_FALSE(diff->fields[2].changed) << "only the JSON true says changed";
    EXPECT_EQ(diff->fields[2].before, std::nullopt);

    // Null and a missing key both mean there is no diff. An empty object, by contrast, is a diff
    // without fields.
    EXPECT_FALSE(decodeDiff(json(R"({"diff": null})")));
    EXPECT_FALSE(decodeDiff(json("{}")));
    const std::optional<VersionDiff> same = decodeDiff(json(R"({"diff": {}})"));
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->differentLocales) << "a missing same_locale is no warning";
}

TEST(ListingHistoryAPI, ARestoreIsStagedOnlyWithADecodableChange)
{
    // A change complete enough to decode. The table below uses {"id": 5} as its counterpart that
    // does not.
    const char *change = R"({"id": "chg_1", "revision": "r1", "kind": "listing", "status": "pending", "app_id": "42",
        "locale": "de-DE", "rows": [{"field": "subtitle", "label": "Subtitle", "before": "b", "after": "a", "max": 30,
        "goes_live": "after_review", "where": "App Information"}], "warnings": [], "next_step": "Review."})";
    // The change is inserted at %1 before parsing. The UTF-8 bytes behind constData() are a
    // temporary that lives to the end of this statement, so parsing and decoding have to happen
    // within it.
    const Restore staged = decodeRestore(json(QString(R"({"mode": "staged", "change": %1, "skipped": ["n", 3, {}]})").arg(change).toUtf8().constData()));
    ASSERT_TRUE(staged.staged);
    EXPECT_EQ(staged.staged->id, "chg_1");
    // Of "n", 3 and {}, the text and the number are kept and the object is dropped.
    EXPECT_EQ(staged.notes, (QStringList{"n", "3"}));

    // Three different answers must all end as a manual restore with the same contents: mode
    // "manual", "staged" with no change, and "staged" with a change that fails to decode. The mode
    // alone is therefore not enough to count as staged.
    const struct {
        const char *name;
        const char *answer;
    } manual[] = {
        {"manual mode", R"({"mode": "manual", "reason": "r", "text": "T", "skipped": ["s", 1], "version_id": 12,
           "locale": "en-US", "fields": {"name": "A"}})"},
        {"staged without a change", R"({"mode": "staged", "reason": "r", "text": "T", "skipped": ["s", 1],
           "version_id": 12, "locale": "en-US", "fields": {"name": "A"}})"},
        {"a change that does not decode", R"({"mode": "staged", "change": {"id": 5}, "reason": "r", "text": "T",
           "skipped": ["s", 1], "version_id": "12", "locale": "en-US", "fields": {"name": "A"}})"},
    };
    for (const auto &c : manual) {
        const Restore restore = decodeRestore(json(c.answer));
        EXPECT_FALSE(restore.staged) << c.name;
        EXPECT_EQ(restore.manual.reason, "r") << c.name;
        EXPECT_EQ(restore.manual.text, "T") << c.name;
        // The 1 is left out here, although the notes of a staged restore above turn a 3 into "3".
        EXPECT_EQ(restore.manual.skipped, QStringList{"s"}) << c.name << ": only texts are listed";
        // One of the cases sends the id as the text "12", which must read the same as the number.
        EXPECT_EQ(restore.manual.versionID, 12) << c.name;
        EXPECT_EQ(restore.manual.fields, json(R"({"name": "A"})")) << c.name;
    }
    const Restore empty = decodeRestore(json("{}"));
    EXPECT_EQ(empty.manual, ManualRestore{}) << "everything missing: empty texts, version 0, no fields";
}

TEST(ListingHistoryAPI, AnImpactReadsItsPeriodsDifferencesAndWarnings)
{
    // Only the "before" period is present, and the differences mix a number, numeric text and a
    // missing entry, so each rule below has an input of its own.
    const Impact impact = decodeImpact(json(R"({"app_id": "42", "locale": "en-US", "storefront_country": "US",
        "storefront": "USA", "event_date": "2026-03-10", "period_days": 7, "status": "ready", "explanation": "e",
        "before": {"start": "2026-03-03", "end": "2026-03-09", "total_downloads": 70, "product_page_views": 700.5,
                   "impressions": "7000", "days_with_both_reports": 7, "requested_days": 7,
                   "missing_engagement_dates": ["2026-03-04", 5], "missing_download_dates": [], "provisional": true,
                   "sample_sufficient": false},
        "differences": {"total_downloads": {"absolute": 35}, "product_page_views": {"absolute": "3"},
                        "download_to_page_view_ratio_pct": {"absolute": -2.5}},
        "overlap_changes": [{"date": "2026-03-12", "locale": "de-DE"}, {"locale": "fr-FR"}, 1],
        "history_missing": true, "change": {"id": 9}})"));
    EXPECT_EQ(impact.periodDays, 7);
    EXPECT_TRUE(impact.before.present);
    // A missing period is marked as not present, so its empty figures are not mistaken for
    // measured ones.
    EXPECT_FALSE(impact.after.present);
    // Figures are held as text whether they came as numbers or not: 70 gives "70", 700.5 gives
    // "700.5", and "7000" stays as it is.
    EXPECT_EQ(impact.before.totalDownloads, QString("70"));
    EXPECT_EQ(impact.before.productPageViews, QString("700.5"));
    EXPECT_EQ(impact.before.impressions, QString("7000"));
    // The 5 is dropped, as only texts are taken as dates.
    EXPECT_EQ(impact.before.missingEngagementDates, QStringList{"2026-03-04"});
    EXPECT_EQ(impact.before.provisional, true);
    EXPECT_EQ(impact.before.sampleSufficient, false);
    EXPECT_EQ(impact.downloadsDelta, 35.0);
    // Stricter than the figures above: the text "3" is not converted and gives no difference.
    EXPECT_EQ(impact.pageViewsDelta, std::nullopt) << "only a number is a difference";
    EXPECT_EQ(impact.impressionsDelta, std::nullopt);
    // The ratio is read twice, as a number and as the text "-2.5".
    EXPECT_EQ(impact.ratioDelta, -2.5);
    EXPECT_EQ(impact.ratioDeltaText, QString("-2.5"));
    // The entry 1 is skipped. The entry without a date is kept with that side empty, so an overlap
    // needs only one of the two.
    EXPECT_EQ(impact.overlaps, (QList<Overlap>{{QString("2026-03-12"), QString("de-DE")}, {std::nullopt, QString("fr-FR")}}));
    EXPECT_TRUE(impact.historyMissing);
    EXPECT_EQ(impact.changeID, 9);
    EXPECT_FALSE(impact.changeIsNull);

    // The change is null here, not missing. That sets changeIsNull, which stayed false above where
    // the change had an id. The text "yes" does not count as true.
    const Impact bare = decodeImpact(json(R"({"change": null, "history_missing": "yes"})"));
    EXPECT_EQ(bare.periodDays, 14) << "no period_days reads as 14";
    EXPECT_TRUE(bare.changeIsNull);
    EXPECT_FALSE(bare.historyMissing);
    EXPECT_EQ(bare.status, std::nullopt);
    EXPECT_FALSE(decodeImpact(json(R"({"change": {"id": 2.5}})")).changeID) << "a fractional id is no id";
}

} // namespace
