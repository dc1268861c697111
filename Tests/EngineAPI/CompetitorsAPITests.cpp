// The competitor tools' typed calls: what goes on the wire, how answers are read, and the
// product profile's limits against the project's own engine.
#include "Engine/EngineClient.h"
#include "Engine/EngineError.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "EngineAPI/TextLimit.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using namespace Orvane::CompetitorsAPI;

// One call with what it should send. A null arguments pointer means that the table checks just the
// tool and the batch key, and the arguments are examined elsewhere.
struct WireCase {
    const char *name;
    std::function<QCoro::Task<void>(EngineCaller)> call;
    const char *tool;
    const char *arguments;
};

// Waits for the call and drops its typed result, so that calls with unrelated answer types can sit
// in one array.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

TEST(CompetitorsAPI, RequestsGoOnTheWireInTheirOneEncoding)
{
    // A fixed moment in UTC keeps the expected text stable: seven days earlier is
    // 2026-03-03T12:00:00Z, whatever the time zone or the day of the test run.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    // Two more ids than an overlap request may carry, to show the cut.
    QList<std::int64_t> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(i);
    // App ids are not encoded alike: signals and overlap send text, such as "42", while changes,
    // new-competitor actions and profiles send integers, such as 7. The cases pin this down tool
    // by tool.
    const WireCase cases[] = {
        {"signals: the id as text",
         [](EngineCaller e) {
             return drop(watchSignals(e, {42, "GB"}));
         },
         "watch_signals", R"({"app_id": "42", "country": "GB"})"},
        {"changes: every app, every field",
         [](EngineCaller e) {
             // App 0 and an empty field name stand for no filter, so neither "app" nor "fields" is
             // sent, and the same goes for the absent time.
             return drop(listCompetitorChanges(e, {"US", 500, 0, "", std::nullopt}));
         },
         "list_competitor_changes", R"({"country": "US", "limit": 500})"},
        {"changes: one app as an integer, one field, since",
         [now](EngineCaller e) {
             // The single field name is wrapped in a list on the wire, because the member is
             // "fields".
             return drop(listCompetitorChanges(e, {"GB", 5, 123, "icon", now.addDays(-7)}));
         },
         "list_competitor_changes",
         R"({"country": "GB", "limit": 5, "app": 123, "fields": ["icon"], "since": "2026-03-03T12:00:00Z"})"},
        {"new competitors",
         [](EngineCaller e) {
             return drop(listNewCompetitors(e, {"US", 5}));
         },
         "list_new_competitors", R"({"country": "US", "limit": 5})"},
        {"action: the id as an integer",
         [](EngineCaller e) {
             return drop(newCompetitorAction(e, {7, "DE", NewCompetitorAction::Watch}));
         },
         "new_competitor_action", R"({"app_id": 7, "country": "DE", "action": "watch"})"},
        {"action: dismiss",
         [](EngineCaller e) {
             return drop(newCompetitorAction(e, {7, "US", NewCompetitorAction::Dismiss}));
         },
         "new_competitor_action", R"({"app_id": 7, "country": "US", "action": "dismiss"})"},
        {"settings: a read sends nothing",
         [](EngineCaller e) { return drop(newCompetitorSettings(e, {})); },
         "new_competitor_settings", "{}"},
        {"settings: a write names its order",
         [](EngineCaller e) {
             // The time is passed on as the given text, milliseconds included, and is not parsed
             // and written anew.
             return drop(newCompetitorSettings(e, {65, QString("2026-03-10T12:00:00.000Z"), 3}));
         },
         "new_competitor_settings",
         R"({"alert_threshold": 65, "chosen_at": "2026-03-10T12:00:00.000Z", "seq": 3})"},
        {"overlap: ids as text, cut to ten, with the target",
         [twelve](EngineCaller e) {
             // The first ten ids are kept in their order and 11 and 12 are dropped. The target is
             // sent on its own and does not count towards the ten.
             return drop(compareKeywordOverlap(e, {twelve, "US", 99}));
         },
         "compare_keyword_overlap",
         R"({"app_ids": ["1","2","3","4","5","6","7","8","9","10"], "country": "US", "target_app_id": "99"})"},
        {"overlap: without a target",
         [](EngineCaller e) {
             return drop(compareKeywordOverlap(e, {{5, 6}, "US", std::nullopt}));
         },
         "compare_keyword_overlap", R"({"app_ids": ["5","6"], "country": "US"})"},
        {"profile: the id as an integer",
         [](EngineCaller e) {
             return drop(getProductProfile(e, {7, "GB", true}));
         },
         "get_product_profile", R"({"app_id": 7, "country": "GB", "refresh": true})"},
        {"profile update: within the limits",
         [](EngineCaller e) {
             // Goes past several limits on purpose. The expected arguments would be long to write
             // out, so this case has none and the same profile is checked member by member after
             // the loop.
             ProductProfile profile{QString(700, u's'),
                                    "m",
                                    {"a", QString(75, u'x')},
                                    {QString(130, u'n')},
                                    " notes "};
             for (int i = 0; i < 10; ++i)
                 profile.notCompetitors.append(QString::number(i));
             return drop(updateProductProfile(e, {7, "GB", profile}));
         },
         "update_product_profile", nullptr},
    };
    for (const WireCase &c : cases) {
        RecordingEngine engine;
        await(c.call(engine.caller()));
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        // None of these calls may carry a batch key.
        EXPECT_EQ(engine.sent()[0].batchKey, std::nullopt) << c.name;
        // A null pointer holds no JSON to parse, so the comparison is skipped for that case.
        if (c.arguments)
            EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }

    RecordingEngine engine;
    ProductProfile profile{
        QString(700, u's'), "m", {"a", QString(75, u'x')}, {QString(130, u'n')}, " notes "};
    // Ten more names after the long one make eleven entries.
    for (int i = 0; i < 10; ++i)
        profile.notCompetitors.append(QString::number(i));
    await(updateProductProfile(engine.caller(), {7, "GB", profile}));
    const JSONValue sent = engine.sent()[0].arguments;
    EXPECT_EQ(sent["app_id"], JSONValue(7));
    // size() counts UTF-16 units, which equals the number of code points here because the text is
    // plain ASCII: 700 are cut to 600.
    EXPECT_EQ(sent["summary"].string()->size(), 600);
    EXPECT_EQ(sent["core_mechanic"], JSONValue("m"));
    // Spells out the array ["a", "xxx…"] with 60 letters: the short term stays whole and the one
    // of 75 is cut.
    EXPECT_EQ(sent["search_terms"], json(QByteArray(R"(["a",")") + QByteArray(60, 'x') + "\"]"));
    // Both limits apply to this list: eleven entries become eight, and the entry of 130 letters,
    // still in first place, becomes 120.
    EXPECT_EQ(sent["not_competitors"].arrayValue().size(), 8u);
    EXPECT_EQ(sent["not_competitors"][0].string()->size(), 120);
    EXPECT_EQ(sent["owner_notes"], JSONValue(" notes ")) << "the engine trims, not the app";
}

TEST(CompetitorsAPI, AnswersReadWithTheirFallbacks)
{
    // Present, missing, of another type, and with members the app does not know.
    EXPECT_EQ(decodeWatchSignals(json(R"({"name": "Rival", "rating_growth": {"status": "ok",
                  "daily_rating_growth_recent": 3.25, "daily_rating_growth_prior": 1, "accelerating": true,
                  "note": "n", "later": 1}, "chart_appearances_30d": [{}, {}], "extra": true})")),
              (WatchSignals{"Rival", "ok", 3.25, 1.0, true, 2, QString("n")}));
    // An empty object gives the same result as a default-constructed value, so no member is
    // required.
    EXPECT_EQ(decodeWatchSignals(json("{}")), WatchSignals{});
    // Values of the wrong type fall back as if they were missing. The number 5 is not turned into
    // a name here, and "yes" does not count as true.
    EXPECT_EQ(
        decodeWatchSignals(json(R"({"name": 5, "rating_growth": {"status": 1, "accelerating": "yes",
                  "note": []}, "chart_appearances_30d": 3})")),
        WatchSignals{});

    // Four elements give three events: the bare text is dropped, but the empty object is kept and
    // filled with fallbacks.
    const CompetitorChanges changes = decodeCompetitorChanges(json(R"({"events": [
        {"id": 9, "app_id": 5, "name": "Rival", "icon": "https://i/1.png", "field": "screenshots",
         "ts": "2026-03-01T00:00:00Z", "country": "US", "before": ["https://a", 3], "after": null,
         "diff": {"added": ["x"], "removed": [], "replaced": 1, "reordered": true}, "future": {}},
        "not an event",
        {"app_id": "6", "field": 4, "before": "Old", "after": ["EN", "FR"]},
        {}]})"));
    ASSERT_EQ(changes.events.size(), 3);
    const CompetitorChange &shots = changes.events[0];
    // An event's identity is its own id when it has one, then its app id, then 0. The three events
    // show one step each: "9", "6" and "0".
    EXPECT_EQ(shots.identity(), "9");
    EXPECT_EQ(shots.field, QString("screenshots"));
    // An element that is no text becomes an empty one instead of being removed, so the images
    // after it keep their positions.
    EXPECT_EQ(shots.beforeImages, (QStringList{"https://a", ""}));
    EXPECT_TRUE(shots.afterImages.isEmpty());
    // A null value is shown as "Unavailable", and so is a missing one, as the last event shows.
    EXPECT_EQ(shots.afterText, "Unavailable");
    // "added" and "removed" are lists and are counted, giving 1 and 0, while "replaced" arrives as
    // a number and is used directly. The last word appears because "reordered" is true.
    EXPECT_EQ(shots.screenshotSummary, "1 added · 0 removed · 1 replaced · reordered");
    // The line is built even when no ratings came with the event; each missing number shows as a
    // dash.
    EXPECT_EQ(shots.contextLines, QStringList{"Rating — → — · Ratings — → —"});
    const CompetitorChange &line = changes.events[1];
    EXPECT_EQ(line.identity(), "6") << "the app id read from its text";
    EXPECT_EQ(line.field, std::nullopt);
    // The text is taken over without a check that it looks like an address.
    EXPECT_EQ(line.beforeURL, QString("Old"));
    // A list is joined with commas for display.
    EXPECT_EQ(line.afterText, "EN, FR");
    EXPECT_EQ(changes.events[2].identity(), "0");
    EXPECT_EQ(changes.events[2].beforeText, "Unavailable");
    // A price reads in each side's currency; a side without one, or no number, as it stands.
    const QLocale locale;
    // Prices are formatted by the default locale, so it is set to one whose output is known. The
    // previous default was copied just above and is put back after the loop.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const CompetitorChanges prices = decodeCompetitorChanges(json(R"({"events": [
        {"field": "price", "before": 0.99, "after": 1.99, "before_currency": "USD", "after_currency": "EUR"},
        {"field": "price", "before": 0, "after": 2, "before_currency": "USD"},
        {"field": "price", "before": "0.99", "after": null, "before_currency": "USD", "after_currency": "USD"},
        {"field": "price", "before": 1, "after": 2, "before_currency": 5, "after_currency": ["USD"]},
        {"field": "subtitle", "before": 1, "after": 2, "before_currency": "USD", "after_currency": "USD"}]})"));
    // Zero with a currency reads "Free", and 2 without one stays "2". The text "0.99" is not
    // formatted although its currency is known. A currency that is not text is ignored, and so is
    // one on a field other than price, as the subtitle shows.
    const std::vector<std::pair<QString, QString>> sides = {
        {"$0.99", "€1.99"}, {"Free", "2"}, {"0.99", "Unavailable"}, {"1", "2"}, {"1", "2"}};
    // Both lists are walked with one index below, so their lengths must agree first. The casts
    // bridge Qt's signed sizes and the unsigned ones of the standard library.
    ASSERT_EQ(prices.events.size(), qsizetype(sides.size()));
    for (size_t i = 0; i < sides.size(); ++i)
        EXPECT_EQ(std::pair(prices.events[qsizetype(i)].beforeText, prices.events[qsizetype(i)].afterText), sides[i]) << i;
    QLocale::setDefault(locale);
    EXPECT_TRUE(decodeCompetitorChanges(json(R"({"events": {}})")).events.isEmpty());
    EXPECT_TRUE(decodeCompetitorChanges(json("{}")).events.isEmpty());

    const NewCompetitors found =
        decodeNewCompetitors(json(R"({"alert_threshold": 70, "candidates": [
        {"app_id": 5, "score": 88, "name": "Rival", "summary": ["entered the top 10", "x"],
         "signals": ["keyword_entry", 3, {}], "generic": true, "generic_reason": "Huge",
         "first_seen": "2026-03-01T00:00:00Z", "country": "GB", "later": 1},
        {"score": "high", "generic": "true", "summary": [{}]}, 7]})"));
    EXPECT_EQ(found.alertThreshold, 70);
    // The bare number 7 is dropped, while an object is kept even when it has no app id.
    ASSERT_EQ(found.candidates.size(), 2);
    const NewCompetitorCandidate &rival = found.candidates[0];
    EXPECT_EQ(rival.appID, 5);
    EXPECT_EQ(rival.score, 88);
    // Uses the first entry of the summary list, with its first letter raised; the second entry "x"
    // does not appear.
    EXPECT_EQ(rival.summaryLine, "Entered the top 10");
    // The number is kept as the text "3", and the object is left out.
    EXPECT_EQ(rival.signalKeys, (QStringList{"keyword_entry", "3"}));
    EXPECT_TRUE(rival.generic);
    EXPECT_EQ(rival.genericReason, "Huge");
    EXPECT_EQ(rival.country, QString("GB"));
    const NewCompetitorCandidate &anonymous = found.candidates[1];
    EXPECT_EQ(anonymous.appID, std::nullopt) << "kept: the card names it App 0";
    // A score that is no number reads as 0.
    EXPECT_EQ(anonymous.score, 0);
    EXPECT_FALSE(anonymous.generic) << "only a JSON true";
    EXPECT_EQ(anonymous.summaryLine, "");
    // A candidate without an app id still needs an identity that does not collide with another's.
    EXPECT_NE(anonymous.identity, rival.identity);
    // A threshold has to be a whole number. The fraction 62.5 is neither rounded nor cut, "7.5" as
    // text is refused as well, and true does not become 1.
    for (const char *threshold : {R"({"alert_threshold": 62.5})", R"({"alert_threshold": "7.5"})",
                                  R"({"alert_threshold": "many"})", R"({"alert_threshold": true})", "{}"})
        EXPECT_EQ(decodeNewCompetitors(json(threshold)).alertThreshold, std::nullopt) << threshold;
    EXPECT_EQ(decodeNewCompetitors(json(R"({"alert_threshold": "70"})")).alertThreshold, 70)
        << "a whole number written as text";

    // A false "applied" is kept as false, which is different from having no answer.
    EXPECT_EQ(
        decodeNewCompetitorSettings(json(R"({"alert_threshold": 45, "applied": false, "x": 1})")),
        (NewCompetitorSettings{45, false}));
    // The threshold may be text, but "applied" must be a real boolean: 0 reads as unknown, not as
    // false.
    EXPECT_EQ(decodeNewCompetitorSettings(json(R"({"alert_threshold": "45", "applied": 0})")),
              (NewCompetitorSettings{45, std::nullopt}));

    const KeywordOverlapResult overlap = decodeKeywordOverlap(json(R"({"per_app": [
        {"id": 1, "name": "Mine", "terms": ["run", 3]}, {"name": "no id"}, {"id": 2, "terms": ["walk"]}],
        "gap_terms_for_target": [{"term": "walk", "used_by_others": 1}], "shared_by_most": "x", "new": 1})"));
    // The app without an id is dropped, since there is nothing to tell it by.
    ASSERT_EQ(overlap.apps.size(), 2);
    // The number 3 is left out here, whereas the profile's search terms below turn a number into
    // text.
    EXPECT_EQ(overlap.apps[0].terms, QStringList{"run"});
    // An app with an id but no name is named after the id.
    EXPECT_EQ(overlap.apps[1].name, "App 2");
    ASSERT_EQ(overlap.candidates.size(), 1);
    EXPECT_EQ(overlap.candidates[0].term, "walk");
    // The term came from gap_terms_for_target, so it is marked as missing for the target app.
    EXPECT_TRUE(overlap.candidates[0].missing);

    // Profile texts accept numbers: 3 becomes "3" and the search term 2 becomes "2". The object
    // among the terms is dropped, a text where a list belongs gives an empty list, and missing
    // notes are an empty text.
    EXPECT_EQ(decodeProductProfile(json(R"({"profile": {"summary": "Sleep", "core_mechanic": 3,
                  "search_terms": ["a", 2, {}], "not_competitors": "x", "extra": 1}, "confirmed_by_owner": true})")),
              (ProductProfileAnswer{ProductProfile{"Sleep", "3", {"a", "2"}, {}, ""}, true}));
    // A missing profile, a null one and an array all mean that there is no profile, which differs
    // from a profile with empty members. The text "yes" does not confirm anything.
    for (const char *none :
         {"{}", R"({"profile": null, "confirmed_by_owner": "yes"})", R"({"profile": []})"})
        EXPECT_EQ(decodeProductProfile(json(none)), ProductProfileAnswer{}) << none;
}

TEST(CompetitorsAPI, AnAnswerThatIsNoObjectFailsNamingTheTool)
{
    RecordingEngine engine;
    // Decoding alone would fall back to defaults, so the refusal of an array has to happen before
    // the members are read.
    engine.answerAll(json("[1, 2]"));
    try {
        await(watchSignals(engine.caller(), {1, "US"}));
        ADD_FAILURE() << "an array was read as signals";
    } catch (const EngineError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("watch_signals")) << error.what();
    }
}

TEST(TextLimit, CutsAtTheEndOfACharacterWithinTheCodePoints)
{
    // Three people held together by two joiners: one visible character, five code points and eight
    // UTF-16 units. The three ways of counting therefore give different results.
    const QString family =
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // 5 code points
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");     // 2 code points
    const struct {
        QString text;
        // The limit counts code points, yet the cut must not split a visible character, so the
        // result can be shorter than allowed. "ab" plus the thumb at 3 gives "ab", because the
        // third code point would keep the hand and lose its skin tone. Two families at 9 keep one,
        // which is 5, and a thumb at 1 leaves nothing.
        qsizetype most;
        QString kept;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab" + thumb, 3, "ab"},
        {"ab" + thumb, 4, "ab" + thumb},
        {family + family, 9, family},
        {family + family, 10, family + family},
        {"e\u0301e\u0301", 3, "e\u0301"},
        {thumb, 1, ""},
        {"", 5, ""},
        {"abc", 0, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextLimit::cut(c.text, c.most), c.kept) << c.text << " at " << c.most;
        // Checks the limit by itself, apart from the expected text, so a wrong entry in the table
        // cannot hide a cut that is too long.
        EXPECT_LE(TextLimit::codePoints(TextLimit::cut(c.text, c.most)), c.most);
    }
    EXPECT_EQ(TextLimit::codePoints(family + thumb), 7);
    // Half of a surrogate pair is no valid character, but it still has to be counted and must not
    // be skipped.
    EXPECT_EQ(TextLimit::codePoints(QString(QChar(0xD800))), 1) << "a lone surrogate";
}

// The engine counts code points: a summary of 400 emoji, each several code points, is cut to
// what it accepts, never refused, and no emoji is split.
TEST(CompetitorsAPIEngine, AnEmojiSummaryIsSavedNotRefused)
{
    const std::optional<EngineLocator> locator = projectEngine();
    ASSERT_TRUE(locator) << "the project's engine was not found";
    // The directory and the variable are declared before the client, so they are destroyed after
    // it and remain in place for as long as it exists in this test.
    TempDir data;
    ScopedEnv dataDir{"ORVANE_DATA_DIR", data.path().toUtf8()};
    const QString fixtures = sourceRoot() + "/engine/test/fixtures/store";
    // The application's own channel: its saves are the owner's.
    auto client = std::make_shared<EngineClient>(*locator, 60, [fixtures] {
        return EngineLocator::Environment{{"ASO_STORE_FIXTURES", fixtures}, {"ASO_APP_CHANNEL", "1"}};
    });
    // Adapts the client to the caller type that the API functions take. The captured shared
    // pointer keeps the client alive as long as the caller.
    const EngineCaller engine = [client](EngineCall call) {
        return client->call(call.tool, call.arguments);
    };

    // The five emoji have 2, 3, 4, 2 and 4 code points, so one round of the pattern is 15 and the
    // 400 emoji below make 80 rounds, or 1200 code points.
    const QStringList emoji{QStringLiteral("\U0001F44D\U0001F3FD"),             // skin tone
                            QStringLiteral("\U0001F469\u200D\U0001F4BB"),       // ZWJ
                            QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308"), // ZWJ with selector
                            QStringLiteral("\U0001F1EC\U0001F1E7"),             // flag
                            QStringLiteral("\U0001F468\U0001F3FF\u200D\U0001F9B0")}; // tone and ZWJ
    QString summary;
    for (int i = 0; i < 400; ++i)
        summary += emoji[i % emoji.size()];
    // Makes sure that the summary really is over the limit; otherwise the checks below would pass
    // without any cut.
    ASSERT_GT(TextLimit::codePoints(summary), 600);
    QString note;
    // 1100 thumbs of two code points make 2200, which is above the 2000 kept for the notes.
    for (int i = 0; i < 1100; ++i)
        note += emoji[0];
    QString term;
    // 40 flags of four code points make 160, well above the 60 of a search term; doubled, they
    // also exceed the 120 of a competitor's name.
    for (int i = 0; i < 40; ++i)
        term += emoji[2];

    ProductProfile profile{summary, summary, {term}, {term + term}, note};
    const ProductProfileAnswer saved =
        await(updateProductProfile(engine, {100000001, "US", profile}));
    ASSERT_TRUE(saved.profile);
    EXPECT_TRUE(saved.confirmedByOwner);
    // The saved text must be the beginning of what was written: shortened, but otherwise
    // unchanged.
    EXPECT_TRUE(summary.startsWith(saved.profile->summary));
    EXPECT_LE(TextLimit::codePoints(saved.profile->summary), 600);
    EXPECT_GT(TextLimit::codePoints(saved.profile->summary), 590)
        << "cut no more than one emoji short";
    // Whole emoji only: what was kept is a run of the pattern's emoji.
    QString rebuilt;
    // Repeats the pattern until it is at least as long as the saved text. Had an emoji been split,
    // the last one added here would make the rebuilt text longer, and the comparison would fail.
    for (int i = 0; rebuilt.size() < saved.profile->summary.size(); ++i)
        rebuilt += emoji[i % emoji.size()];
    EXPECT_EQ(rebuilt, saved.profile->summary);
    // The exact limit can be reached because 1000 whole thumbs are 2000 code points.
    EXPECT_EQ(TextLimit::codePoints(saved.profile->ownerNotes), 2000);
    ASSERT_EQ(saved.profile->searchTerms.size(), 1);
    EXPECT_LE(TextLimit::codePoints(saved.profile->searchTerms[0]), 60);
    // The term repeats one emoji of six UTF-16 units, so a length that is a multiple of six means
    // the cut fell between two emoji.
    EXPECT_EQ(saved.profile->searchTerms[0].size() % emoji[2].size(), 0);
    ASSERT_EQ(saved.profile->notCompetitors.size(), 1);
    EXPECT_LE(TextLimit::codePoints(saved.profile->notCompetitors[0]), 120);

    // Reads the profile back without a refresh. It must equal the answer to the save, so that
    // answer reported what was stored.
    const ProductProfileAnswer read = await(getProductProfile(engine, {100000001, "US", false}));
    EXPECT_EQ(read, saved);
}

} // namespace
