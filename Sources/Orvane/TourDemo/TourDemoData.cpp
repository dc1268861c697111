/*
 * Answers the tour's tool calls from fixed tables in memory, with dates counted back or ahead from
 * the current clock. TourDemo::answer looks the tool name up in the table that answerers() returns
 * and calls the function paired with it, which builds a fresh JSON value from the arguments. Those
 * functions share the app and keyword rows and a few small builders, so one app keeps the same
 * name, rating and price from one screen to the next. Many figures are written by hand to agree
 * with those rows or with each other, so a change to one row has to be followed through the
 * answers that restate it. The functions change no shared data, so calls need no order between
 * them.
 */
#include "TourDemo/TourDemo.h"

#include "EngineAPI/TrackingAPI.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <functional>
#include <map>
#include <set>

// The sample world of the guided tour: a made-up app, "Habitly (sample)", four apps around it,
// five keywords with a week of positions, reviews, a listing with two drafts, three workflows
// and the data connections. It tells one story: "habit tracker" slipped from 8 to 12 after
// Streak Garden put the phrase in its subtitle.

namespace Orvane {

namespace {

using Object = JSONValue::Object;
using Array = JSONValue::Array;

// The moment `days` ago (negative: ahead), as ISO-8601 UTC with whole seconds.
JSONValue ago(double days)
{
    // Days are turned into seconds and rounded, so fractions work: 0.5 gives 43200 seconds. A
    // negative count subtracts a negative and lands ahead: ago(-1) is this time tomorrow. The
    // clock is read on each call, so two dates in one answer can differ by a second.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - qint64(std::llround(days * 86400));
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(Qt::ISODate);
}

// One estimate stands in for every keyword, so the history, analysis, draft, opportunity and niche
// answers show the same volume whatever word was asked about.
JSONValue volume()
{
    return JSONValue::object({{"band", "medium"},
                              {"score", 52},
                              {"confidence", "medium"},
                              {"explanation", "Sample estimate."}});
}

// Copies the members of `base` and lays `extra` over them, so the shared record stays as it was
// and a key present in both takes the value from `extra`. This is how an app record gains a
// position, a score or a country for one answer.
JSONValue merged(const JSONValue &base, const Object &extra)
{
    Object members = base.objectValue();
    // insert_or_assign is what lets `extra` win; emplace would keep the base's value for a key
    // that is already there.
    for (const auto &[key, value] : extra)
        members.insert_or_assign(key, value);
    return JSONValue(std::move(members));
}

// Wraps each text as {"value": text}, the shape myListing uses for its fields: {"subtitle", "Build
// daily routines"} becomes "subtitle": {"value": "Build daily routines"}. The localization and
// saved-version answers use bare texts instead, so they don't go through here.
JSONValue fields(std::initializer_list<std::pair<QString, QString>> texts)
{
    Object members;
    for (const auto &[key, text] : texts)
        members.emplace(key, JSONValue::object({{"value", text}}));
    return JSONValue(std::move(members));
}

// One row of the app table. `price` is in US dollars, as record() labels it, and 0 marks a free
// app.
struct SampleApp {
    std::int64_t id;
    const char *name;
    const char *developer;
    double rating;
    int ratingCount;
    double price;
};

// The order carries meaning: apps() slices by index, ranked() and analyzeKeyword() number the rows
// from 1 in this order, and the first row must stay the tour's own app, with the id in
// TourDemo::appID. The ids are repeated as plain numbers in competitorChanges() and
// keywordOverlap(), and developerApps() restates totals taken from these rows.
constexpr SampleApp sampleApps[] = {
    {1000000001, "Habitly (sample)", "Sample Studio", 4.7, 2100, 0},
    {1000000002, "Streak Garden", "Leaf Labs", 4.5, 8400, 0},
    {1000000003, "Daily Done", "Small Steps", 4.2, 640, 2.99},
    {1000000004, "Routine Owl", "Night Desk", 4.6, 3200, 0},
    {1000000005, "Tiny Wins", "Bright Co", 4.1, 310, 0},
};

// Builds the full record of one app. The name, developer, rating, rating count and price come from
// the row; the rest is the same for each app.
JSONValue record(const SampleApp &app)
{
    // `free` follows from the price, so the two can't disagree: Daily Done at 2.99 is paid, the
    // rows at 0 are free. `last_updated` and `days_since_update` state the same twelve days and
    // have to change together.
    return JSONValue::object({
        {"app_id", JSONValue(app.id)},
        {"name", app.name},
        {"developer", app.developer},
        {"category", "Productivity"},
        {"rating", app.rating},
        {"rating_count", app.ratingCount},
        {"price", app.price},
        {"free", app.price == 0},
        {"currency", "USD"},
        {"version", "2.4"},
        {"last_updated", ago(12)},
        {"days_since_update", 12},
        {"languages_count", 6},
        {"size_mb", 48},
    });
}

// All five records; `from` and `to` pick a slice (mine 0..1, rivals 1..3, others 3..5).
Array apps(size_t from = 0, size_t to = std::size(sampleApps))
{
    // The range is half open, `to` being one past the last row, and isn't checked against the
    // table, so callers must keep it within 0 to 5. apps(1, 3) gives Streak Garden and Daily Done.
    Array list;
    for (size_t i = from; i < to; ++i)
        list.push_back(record(sampleApps[i]));
    return list;
}

// Returns a copy on purpose: front() refers into a temporary list that is gone once the expression
// ends, so a reference returned from here would dangle.
JSONValue mine() { return apps(0, 1).front(); }
// The two apps the tour treats as tracked competitors; watchList() puts them on the watch list.
Array rivals() { return apps(1, 3); }
// Routine Owl and Tiny Wins, the apps not on the watch list. They serve as suggested competitors,
// as the top apps of the idea answers and as the rest of the sample developer's portfolio.
Array others() { return apps(3, 5); }

// A keyword with the tour app's position a week ago (`first`) and now (`last`). A smaller number
// is a better rank, so 8 to 12 is a drop and 24 to 17 a climb.
struct SampleKeyword {
    const char *keyword;
    int first;
    int last;
};

// The first row repeats the move told in the sample chat, from 8 to 12, and oneHistory() starts
// from the same pair as its default. The other rows give the screens two small gains, a large one
// and a flat line.
constexpr SampleKeyword sampleKeywords[] = {
    {"habit tracker", 8, 12}, {"daily routine", 8, 6}, {"streak app", 24, 17},
    {"morning habits", 5, 4}, {"goal planner", 31, 31},
};

// A text argument, or none when it is missing or of another type.
std::optional<QString> text(const Object &arguments, const char *key)
{
    // The value's type is checked as well as its presence, so a number sent where text is expected
    // counts as missing and the caller falls back to its default.
    const auto found = arguments.find(QString::fromLatin1(key));
    if (found == arguments.end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}

// Reads a list of texts. A missing argument, or one that isn't an array, gives an empty list, so
// the callers then answer with an empty result rather than a failure.
QStringList texts(const Object &arguments, const char *key)
{
    QStringList list;
    const auto found = arguments.find(QString::fromLatin1(key));
    if (found == arguments.end() || !found->second.isArray())
        return list;
    for (const JSONValue &element : found->second.arrayValue()) {
        // Elements of other types are skipped and the rest keep their order; the check is also
        // what allows the optional text to be dereferenced on the next line.
        if (element.isString())
            list.append(*element.string());
    }
    return list;
}

// Parses an app id sent as text. Anything that isn't a whole number within 64 bits gives none:
// "1000000003" parses, while "Habitly", "12.5" and an empty text don't.
std::optional<std::int64_t> wholeNumber(const QString &text)
{
    // `ok` is needed because toLongLong returns 0 on failure, which can't be told from a text that
    // really reads "0".
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// MARK: Apps and keywords

JSONValue watchList(const Object &)
{
    // The competitors come from rivals(), so a renamed row in the app table changes its label here
    // too.
    Array watched;
    for (const JSONValue &rival : rivals())
        watched.push_back(JSONValue::object(
            {{"app_id", rival["app_id"]}, {"country", "US"}, {"label", rival["name"]}}));
    // Each keyword is tied to the tour's own app; positions are left out here and come from the
    // history answer.
    Array keywords;
    for (const SampleKeyword &row : sampleKeywords)
        keywords.push_back(JSONValue::object({{"keyword", row.keyword},
                                              {"app_id", JSONValue(TourDemo::appID)},
                                              {"country", "US"}}));
    return JSONValue::object({{"apps", JSONValue(watched)}, {"keywords", JSONValue(keywords)}});
}

// Builds the history of one keyword: eight daily points running in a straight line from its first
// to its last position. With no keyword, or one that isn't in the table, it uses the "habit
// tracker" figures, 8 to 12, so a chart still has something to draw.
JSONValue oneHistory(const std::optional<QString> &keyword)
{
    int first = 8;
    int last = 12;
    if (keyword) {
        for (const SampleKeyword &row : sampleKeywords) {
            // The match is exact, including case: "Habit Tracker" isn't found and gets the default
            // line.
            if (*keyword == QString::fromUtf8(row.keyword)) {
                first = row.first;
                last = row.last;
            }
        }
    }
    Array points;
    // Eight points span seven days: i = 0 is dated seven days ago and i = 7 is now, so the points
    // run from oldest to newest.
    for (int i = 0; i < 8; ++i) {
        // Eight points have seven gaps, hence the division by 7. It is done in doubles because
        // whole-number division would turn 4 / 7 into 0 and flatten the line until the last point.
        // For 8 to 12 the rounded positions are 8, 9, 9, 10, 10, 11, 11, 12; for 8 to 6 they are
        // 8, 8, 7, 7, 7, 7, 6, 6.
        const double step = double(i) * double(last - first) / 7.0;
        points.push_back(JSONValue::object({
            {"ts", ago(7 - i)},
            {"position", first + int(std::round(step))},
            {"results_checked", 100},
            {"top3", JSONValue::array({"Streak Garden", "Daily Done", "Routine Owl"})},
        }));
    }
    return JSONValue::object(
        {{"series", JSONValue::array({JSONValue::object(
                        {{"app_id", JSONValue(TourDemo::appID)}, {"points", JSONValue(points)}})})},
         {"volume_by_country", JSONValue::object({{"US", volume()}})}});
}

// One keyword, or the many-keyword form the tracking screens send, one history each.
JSONValue keywordHistory(const Object &arguments)
{
    // The presence of `keywords` alone selects the many-keyword form, whatever its value. The
    // shape of that answer is left to TrackingAPI, which gets oneHistory as the builder for a
    // single keyword.
    if (arguments.count(QStringLiteral("keywords")))
        return TrackingAPI::historyAnswer(
            arguments, [](const QString &keyword) { return oneHistory(keyword); });
    return oneHistory(text(arguments, "keyword"));
}

// Finds one app by its id, sent as text in `app`. A missing id, one that doesn't parse or one not
// in the table falls back to the tour's own app, so the details screen gets a full record in each
// case.
JSONValue appDetails(const Object &arguments)
{
    const std::optional<QString> asked = text(arguments, "app");
    const std::optional<std::int64_t> id = asked ? wholeNumber(*asked) : std::nullopt;
    for (const JSONValue &app : apps()) {
        if (id && app["app_id"].intValue() == *id)
            return JSONValue::object({{"app", app}});
    }
    return JSONValue::object({{"app", mine()}});
}

// Returns the asked apps in the table's order, not the order asked. Asking for "1000000003",
// "1000000001" and "1000000003" again gives Habitly, then Daily Done.
JSONValue compareApps(const Object &arguments)
{
    // The set folds repeated ids into one; ids that don't parse are dropped here, and those that
    // match no row simply find nothing below, so the list may be empty.
    std::set<std::int64_t> ids;
    for (const QString &asked : texts(arguments, "apps")) {
        if (const std::optional<std::int64_t> id = wholeNumber(asked))
            ids.insert(*id);
    }
    Array chosen;
    for (const JSONValue &app : apps()) {
        if (ids.count(app["app_id"].intOr(0)))
            chosen.push_back(app);
    }
    return JSONValue::object({{"apps", JSONValue(chosen)}});
}

JSONValue similarApps(const Object &)
{
    return JSONValue::object({{"inferred_competitors", JSONValue(others())}});
}

// Serves both the search and the top chart: the whole table, numbered 1 to 5 in its own order. The
// query, country or chart asked for has no effect.
JSONValue ranked(const Object &)
{
    Array results;
    int position = 1;
    for (const JSONValue &app : apps())
        results.push_back(merged(app, {{"position", position++}}));
    return JSONValue::object({{"results", JSONValue(results)}});
}

// The same ranking for any keyword, with the difficulty and demand fixed. Here `position` is
// written as text, while ranked() writes it as a number.
JSONValue analyzeKeyword(const Object &)
{
    Array ranking;
    int position = 1;
    for (const JSONValue &app : apps()) {
        // The title match is made from the position rather than by comparing titles: place 1 is
        // "exact", 2 and 3 are "partial", 4 and 5 are "none".
        const char *match = position == 1 ? "exact" : position <= 3 ? "partial" : "none";
        ranking.push_back(
            merged(app, {{"position", QString::number(position)}, {"title_match", match}}));
        ++position;
    }
    return JSONValue::object({
        {"difficulty_estimate", JSONValue::object({{"score", 38}, {"label", "moderate"}})},
        {"demand_estimate", JSONValue::object({{"score", 61}, {"label", "medium"}})},
        {"volume", volume()},
        {"analysis_summary", JSONValue::object({{"confidence", "medium"}, {"results_analyzed", 15}})},
        {"apps", JSONValue(ranking)},
    });
}

// The list is fixed and doesn't depend on the word the suggestions were asked for.
JSONValue keywordSuggestions(const Object &)
{
    Array suggestions;
    for (const char *keyword :
         {"habit tracker free", "daily habit tracker", "streak counter", "routine planner"})
        suggestions.push_back(JSONValue::object({{"keyword", keyword}}));
    return JSONValue::object({{"suggestions", JSONValue(suggestions)}});
}

// Gives one row per asked keyword, in the order asked and with repeats kept. The figures depend on
// the keyword's place in the list, not on its text, so the same word can score differently in
// another request.
JSONValue bulkAnalysis(const Object &arguments)
{
    Array rows;
    int i = 0;
    for (const QString &keyword : texts(arguments, "keywords")) {
        // The remainder keeps the varied figures in range however long the list is: difficulty
        // stays within 30 to 69 and opportunity within 32 to 70. The first row gets 30 and 70, the
        // second 37 and 64; the seventh (i = 6) wraps to 32 in difficulty, since 42 % 40 is 2.
        rows.push_back(JSONValue::object({
            {"keyword", keyword},
            {"volume", volume()},
            {"estimated_difficulty", (7 * i) % 40 + 30},
            {"demand_proxy_estimate", 55},
            {"opportunity_heuristic", 70 - (6 * i) % 40},
            {"confidence", "medium"},
        }));
        ++i;
    }
    return JSONValue::object({{"keywords", JSONValue(rows)}});
}

// MARK: Listing and reviews

JSONValue lint(const Object &)
{
    return JSONValue::object({
        {"score", 72},
        {"score_note", "Sample score. A Orvane heuristic, not an Apple metric."},
        {"locale", "en-US"},
        {"app", JSONValue::object({{"name", "Habitly (sample)"}})},
        {"keyword_field_source", "pasted"},
        {"findings",
         JSONValue::array(
             {JSONValue::object({{"rule", "subtitle_unused"},
                                 {"level", "warning"},
                                 {"source", "Orvane tip"},
                                 {"field", "subtitle"},
                                 {"impact", 8},
                                 {"message", "Subtitle has 16 unused characters."},
                                 {"fix", "Add a phrase people search for."}}),
              JSONValue::object({{"rule", "keyword_repeat"},
                                 {"level", "tip"},
                                 {"source", "Orvane tip"},
                                 {"field", "keywords"},
                                 {"impact", 4},
                                 {"message", "“habit” repeats the title."},
                                 {"fix", "Swap it for a new word."}})})},
    });
}

// Five fixed reviews, dated one to five days ago with the newest first. Their ids, "sample-0" to
// "sample-4", come from the row index, so inserting a row shifts the ids after it.
JSONValue reviews(const Object &)
{
    struct Review {
        int rating;
        const char *title;
        const char *text;
    };
    constexpr Review rows[] = {
        {5, "Keeps me going", "The streaks make me open it every morning."},
        {4, "Nearly perfect", "Clean and simple. I would love a widget."},
        {2, "Late reminders", "Reminders often arrive an hour late."},
        {5, "Love it", "Finally built a reading habit."},
        {3, "Good start", "Please add a widget and dark icons."},
    };
    Array list;
    int i = 0;
    for (const Review &row : rows) {
        list.push_back(JSONValue::object({{"id", QStringLiteral("sample-%1").arg(i)},
                                          {"rating", row.rating},
                                          {"title", row.title},
                                          {"text", row.text},
                                          {"version", "2.4"},
                                          {"date", ago(i + 1)}}));
        ++i;
    }
    // The theme counts are written by hand to fit the rows: two reviews ask for a widget and one
    // reports late reminders. Edit them along with the texts.
    return JSONValue::object(
        {{"summary", JSONValue::object({{"theme_counts_heuristic",
                                         JSONValue::object({{"feature_request", 2}, {"bug", 1}})}})},
         {"reviews", JSONValue(list)}});
}

// The tour app's store listing in two groups: name and subtitle sit under `app_infos`; keywords,
// promotional text and description sit under `versions`. Each text goes through fields(), so a
// reader finds it one level down, under "value".
JSONValue myListing(const Object &)
{
    return JSONValue::object({
        {"app", JSONValue::object({{"primary_locale", "en-US"}, {"name", "Habitly (sample)"}})},
        {"languages", JSONValue::array({"en-US", "de-DE", "fr-FR"})},
        {"app_infos",
         JSONValue::array({JSONValue::object(
             {{"state", "PREPARE_FOR_SUBMISSION"},
              {"fields", fields({{"name", "Habitly: Habit Tracker"},
                                 {"subtitle", "Build daily routines"}})}})})},
        {"versions",
         JSONValue::array({JSONValue::object(
             {{"state", "PREPARE_FOR_SUBMISSION"},
              {"fields",
               fields({{"keywords", "streak,goals,morning,planner,reminder"},
                       {"promotionalText", "New: weekly streak review."},
                       {"description",
                        "Habitly helps you build routines that stick. Sample description."}})}})})},
    });
}

JSONValue localizations(const Object &)
{
    struct Locale {
        const char *locale;
        const char *name;
        const char *storefront;
        const char *status;
    };
    constexpr Locale rows[] = {{"en-US", "English (U.S.)", "US", "live"},
                               {"de-DE", "German", "DE", "missing"},
                               {"fr-FR", "French", "FR", "missing"},
                               {"ja", "Japanese", "JP", "missing"}};
    Array locales;
    for (const Locale &row : rows) {
        Object locale{{"locale", row.locale},
                      {"name", row.name},
                      {"storefront", row.storefront},
                      {"status", row.status},
                      {"reach", JSONValue::object({{"count", 1},
                                                   {"countries", JSONValue::array({row.storefront})}})}};
        // Only the live locale carries `fields`; the missing ones leave the key out instead of
        // sending empty texts. qstrcmp compares the characters, where == on two char pointers
        // would compare addresses.
        if (qstrcmp(row.locale, "en-US") == 0)
            locale.emplace("fields",
                           JSONValue::object({{"name", "Habitly: Habit Tracker"},
                                              {"subtitle", "Build daily routines"},
                                              {"keywords", "streak,goals,morning"},
                                              {"description",
                                               "Habitly helps you build routines that stick."}}));
        // The object is moved into the list, so anything added to `locale` has to be added before
        // this line.
        locales.push_back(JSONValue(std::move(locale)));
    }
    return JSONValue::object({{"source", "app_store_connect"},
                              {"primary_locale", "en-US"},
                              {"locales", JSONValue(locales)}});
}

// Drafts for two of the three locales that localizations() reports as missing; Japanese has none,
// so the tour shows a missing locale both with and without a draft.
JSONValue localizationDrafts(const Object &)
{
    struct Draft {
        const char *locale;
        const char *subtitle;
        const char *keywords;
        const char *description;
        const char *research;
    };
    constexpr Draft rows[] = {
        {"de-DE", "Tägliche Routinen aufbauen", "gewohnheit,ziele,morgen,planer",
         "Habitly hilft dir, Routinen aufzubauen. Beispiel.", "gewohnheitstracker"},
        {"fr-FR", "Créez vos routines", "habitude,objectifs,matin",
         "Habitly vous aide à garder vos routines. Exemple.", "suivi d'habitudes"},
    };
    Array drafts;
    for (const Draft &row : rows) {
        drafts.push_back(JSONValue::object({
            {"locale", row.locale},
            {"status", "draft"},
            {"source_locale", "en-US"},
            {"draft", JSONValue::object({{"name", "Habitly"},
                                         {"subtitle", row.subtitle},
                                         {"keywords", row.keywords},
                                         {"description", row.description}})},
            {"research",
             JSONValue::object({{"keywords", JSONValue::array({JSONValue::object(
                                                 {{"keyword", row.research},
                                                  {"difficulty", 31},
                                                  {"volume", volume()}})})}})},
        }));
    }
    return JSONValue::object({{"ai_provider", JSONValue::object({{"label", "Your AI (sample)"}})},
                              {"drafts", JSONValue(drafts)}});
}

JSONValue listingVersions(const Object &)
{
    // Both versions differ only in id, name, age and subtitle, so the lambda takes just those.
    const auto version = [](int id, const char *name, double days, const char *subtitle) {
        return JSONValue::object({
            {"id", id},
            {"locale", "en-US"},
            {"ts", ago(days)},
            {"name", name},
            {"label", "Saved listing"},
            {"changed_fields", JSONValue::array({"subtitle"})},
            {"fields", JSONValue::object({{"name", "Habitly: Habit Tracker"}, {"subtitle", subtitle}})},
        });
    };
    // Newest first: version 2 is three days old and version 1 thirty. listingDiff() repeats these
    // ids, names, ages and subtitles by hand, so the two must be edited together.
    return JSONValue::object(
        {{"versions", JSONValue::array({version(2, "Subtitle update", 3, "Build daily routines"),
                                        version(1, "First release", 30, "Grow better habits")})}});
}

// Compares version 1 with version 2 whichever ids the call asks for, as these are the only two
// that listingVersions() offers.
JSONValue listingDiff(const Object &)
{
    return JSONValue::object({{"diff", JSONValue::object({
        {"from", JSONValue::object({{"id", 1}, {"name", "First release"}, {"ts", ago(30)}})},
        {"to", JSONValue::object({{"id", 2}, {"name", "Subtitle update"}, {"ts", ago(3)}})},
        {"same_locale", true},
        {"fields", JSONValue::array({JSONValue::object({{"field", "subtitle"},
                                                        {"changed", true},
                                                        {"before", "Grow better habits"},
                                                        {"after", "Build daily routines"}})})},
    })}});
}

// MARK: Competitors and research

JSONValue newCompetitors(const Object &)
{
    // Routine Owl is the candidate, taken as the first of others(), so it isn't one of the watched
    // apps. merged() returns a value of its own, so nothing here points into the temporary list.
    const JSONValue candidate =
        merged(others().front(), {{"score", 74},
                                  {"summary", JSONValue::array({"Ranks for 3 of your keywords"})},
                                  {"signals", JSONValue::array({"keyword_overlap"})},
                                  {"first_seen", ago(3)},
                                  {"country", "US"}});
    // The candidate's score of 74 lies above the threshold of 60 sent beside it; lowering the
    // score below that would make the two disagree with an alert.
    return JSONValue::object({{"alert_threshold", 60}, {"candidates", JSONValue::array({candidate})}});
}

// The one event behind the tour's story: two days ago Streak Garden's subtitle took on the words
// "Habit tracker". The id and name repeat the second row of the app table and have to match it.
JSONValue competitorChanges(const Object &)
{
    return JSONValue::object({{"events", JSONValue::array({JSONValue::object({
        {"id", 1},
        {"app_id", JSONValue(std::int64_t(1000000002))},
        {"name", "Streak Garden"},
        {"field", "subtitle"},
        {"ts", ago(2)},
        {"country", "US"},
        {"before", "Grow daily habits"},
        {"after", "Habit tracker and streaks"},
    })})}});
}

JSONValue developerApps(const Object &)
{
    // Lists the tour's app and the two from others() under one developer name, although their own
    // records name other developers.
    Array listed{mine()};
    for (const JSONValue &app : others())
        listed.push_back(app);
    // The portfolio figures are typed in, not summed, and must follow the app table: 2100 + 3200 +
    // 310 ratings make 5610, Routine Owl has the most with 3200, and the three listed apps are
    // free.
    return JSONValue::object({
        {"developer_name", "Sample Studio"},
        {"apps", JSONValue(listed)},
        {"portfolio", JSONValue::object({{"app_count", 3},
                                         {"total_rating_count", 5610},
                                         {"most_rated_app", "Routine Owl"},
                                         {"free_apps", 3},
                                         {"paid_apps", 0},
                                         {"earliest_release", ago(1500)},
                                         {"latest_release", ago(90)},
                                         {"categories", JSONValue::object({{"Productivity", 3}})}})},
    });
}

// Prices for the asked storefronts, in the order asked. A code missing from the table is left out
// rather than failing, and lookup is case-sensitive: "US" is found, "us" isn't. With no
// `countries` the list is empty.
JSONValue regionalPricing(const Object &arguments)
{
    struct Price {
        double local;
        const char *currency;
        double usd;
    };
    // Built once, on the first call, and only read after that; the language makes that first build
    // happen once even if several threads arrive together.
    static const std::map<QString, Price> table{
        {"US", {4.99, "USD", 4.99}}, {"GB", {4.99, "GBP", 6.3}}, {"CA", {6.99, "CAD", 5.0}},
        {"AU", {7.99, "AUD", 5.2}},  {"DE", {5.99, "EUR", 6.4}}, {"FR", {5.99, "EUR", 6.4}},
        {"JP", {800, "JPY", 5.3}},   {"BR", {24.9, "BRL", 4.4}}, {"IN", {99, "INR", 1.2}},
        {"MX", {99, "MXN", 5.4}},
    };
    Array storefronts;
    for (const QString &code : texts(arguments, "countries")) {
        const auto found = table.find(code);
        if (found == table.end())
            continue;
        storefronts.push_back(JSONValue::object({{"country", code},
                                                 {"listed", true},
                                                 {"price_local", found->second.local},
                                                 {"currency", found->second.currency},
                                                 {"price_usd", found->second.usd},
                                                 {"ppp_adjusted_price_intl_usd_estimate",
                                                  found->second.usd}}));
    }
    return JSONValue::object({{"storefronts", JSONValue(storefronts)}});
}

JSONValue countryChartMap(const Object &)
{
    struct Country {
        const char *code;
        const char *name;
        int position;
    };
    // A position of 0, as for Brazil, means that no rank was measured there.
    constexpr Country rows[] = {{"US", "United States", 42}, {"JP", "Japan", 18},
                                {"DE", "Germany", 57},       {"GB", "United Kingdom", 36},
                                {"BR", "Brazil", 0}};
    Array countries;
    for (const Country &row : rows) {
        // The competitor places are offsets from the app's own: 42 in the US puts them at 47 and
        // 63. Brazil, at 0, still gets places 5 and 21.
        Object country{{"country", row.code},
                       {"name", row.name},
                       {"status", row.position >= 1 ? "measured" : "not_measured"},
                       {"observed_at", ago(1)},
                       {"competitors",
                        JSONValue::array({JSONValue::object({{"position", row.position + 5}}),
                                          JSONValue::object({{"position", row.position + 21}})})}};
        // The position is left out when there is none, so a reader sees a missing value and not a
        // rank of 0.
        if (row.position >= 1)
            country.emplace("app_position", row.position);
        countries.push_back(JSONValue(std::move(country)));
    }
    return JSONValue::object({{"countries", JSONValue(countries)}});
}

JSONValue keywordOverlap(const Object &)
{
    const auto app = [](std::int64_t id, const char *name, std::initializer_list<JSONValue> terms) {
        return JSONValue::object(
            {{"id", JSONValue(id)}, {"name", name}, {"terms", JSONValue::array(terms)}});
    };
    const auto gap = [](const char *term, int count) {
        return JSONValue::object({{"term", term}, {"used_by_others", count}});
    };
    // The gap and shared counts are worked out by hand from the three term lists: "goals" is used
    // by both other apps, "streak" and "planner" by one each, and "habit" appears in two of the
    // three lists. Changing a term means recounting them.
    return JSONValue::object({
        {"per_app", JSONValue::array({app(1000000001, "Habitly (sample)", {"habit", "tracker", "routines"}),
                                      app(1000000002, "Streak Garden", {"habit", "streak", "goals"}),
                                      app(1000000003, "Daily Done", {"routine", "goals", "planner"})})},
        {"gap_terms_for_target",
         JSONValue::array({gap("goals", 2), gap("streak", 1), gap("planner", 1)})},
        {"shared_by_most", JSONValue::array({JSONValue::object({{"term", "habit"}, {"apps", 2}})})},
    });
}

JSONValue opportunities(const Object &)
{
    const auto factor = [](const char *component, double weight, int score) {
        return JSONValue::object({{"component", component}, {"weight", weight}, {"score", score}});
    };
    Array topApps;
    // Only four members of each record are passed on, and `app_id` is renamed to `id`, the key
    // this answer uses.
    for (const JSONValue &app : others())
        topApps.push_back(JSONValue::object({{"id", app["app_id"]},
                                             {"name", app["name"]},
                                             {"rating", app["rating"]},
                                             {"rating_count", app["rating_count"]}}));
    // The seed and its score of 68 match the idea that makeState() saves and the first row of
    // niches(), so the same idea reads alike wherever it appears. The score is a set figure; it
    // isn't computed from the factors listed with it.
    const JSONValue result = JSONValue::object({
        {"seed", "water reminder"},
        {"score", 68},
        {"confidence", "medium"},
        {"factors", JSONValue::array({factor("demand", 0.3, 61), factor("ease", 0.25, 72),
                                      factor("complaints", 0.25, 70),
                                      factor("market_activity", 0.1, 30)})},
        {"evidence", JSONValue::object({
            {"top_apps", JSONValue(topApps)},
            {"difficulty_label", "moderate"},
            {"reviews_sampled", 40},
            {"low_star_reviews", 9},
            {"complaint_summary", JSONValue::array({JSONValue::object(
                                      {{"theme", "reminders"}, {"low_star_mentions", 5}})})},
            {"pricing", JSONValue::object({{"free", 8}, {"paid", 2}})},
            {"volume", volume()},
        })},
    });
    return JSONValue::object({{"ranked", JSONValue::array({result})}});
}

JSONValue niches(const Object &)
{
    Array list;
    int i = 0;
    for (const char *seed : {"water reminder", "study timer"}) {
        // The figures step with the row: "water reminder" gets opportunity 68, difficulty 34 and
        // demand 55, and "study timer" gets 55, 49 and 49. Another seed word would carry on the
        // same steps.
        list.push_back(JSONValue::object({
            {"keyword", seed},
            {"opportunity_score", 68 - 13 * i},
            {"difficulty_estimate", 34 + 15 * i},
            {"difficulty_label", "moderate"},
            {"demand", JSONValue::object({{"proxy_estimate", 55 - 6 * i}, {"verdict", "Some demand"}})},
            {"volume", volume()},
            {"evidence", JSONValue::object({{"top_apps", JSONValue(others())},
                                            {"exact_title_matches", 2}})},
        }));
        ++i;
    }
    return JSONValue::object({{"niches", JSONValue(list)}});
}

// MARK: Workflows and connections

JSONValue workflows(const Object &)
{
    struct Workflow {
        const char *id;
        const char *name;
        const char *tool;
    };
    constexpr Workflow rows[] = {{"sample-watch", "Competitor watch", "competitor_changes"},
                                 {"sample-keywords", "Keyword refresh", "keyword_refresh"},
                                 {"sample-report", "Weekly ASO report", "weekly_report"}};
    Array list;
    // Counting starts at 1 so that ago(-n) puts the next runs one, two and three days ahead;
    // starting at 0 would make the first one due right now.
    int n = 1;
    for (const Workflow &row : rows) {
        list.push_back(JSONValue::object({
            {"id", row.id},
            {"name", row.name},
            {"enabled", true},
            {"next_run_at", ago(-n)},
            {"definition",
             JSONValue::object({{"trigger", JSONValue::object({{"kind", "schedule"}})},
                                {"steps", JSONValue::array({JSONValue::object({{"tool", row.tool}})})}})},
            {"last_run", JSONValue::object({{"status", "succeeded"}})},
        }));
        ++n;
    }
    return JSONValue::object({{"workflows", JSONValue(list)}});
}

// Builds a finished run for whichever workflow is named, without checking that it is one of the
// three listed. Asked by `workflow_id` it answers with a list of one run, asked by `run_id` with
// that single run.
JSONValue workflowRun(const Object &arguments)
{
    QString workflow = QStringLiteral("sample-watch");
    // `workflow_id` comes first, then `run_id`; with neither given as text the run belongs to
    // "sample-watch".
    if (const std::optional<QString> id = text(arguments, "workflow_id"))
        workflow = *id;
    else if (const std::optional<QString> run = text(arguments, "run_id"))
        workflow = QString(*run).remove(QStringLiteral("-run"));
    // Run ids are the workflow id plus "-run", which is what lets a later call find its way back:
    // "sample-report-run" is stripped to "sample-report" above and gets the same id again here.
    // The stripping removes each "-run" it finds, so a workflow id containing that text wouldn't
    // survive the round trip.
    const JSONValue run = JSONValue::object({
        {"id", workflow + QStringLiteral("-run")},
        {"workflow_id", workflow},
        {"status", "succeeded"},
        {"created_at", ago(1)},
        {"finished_at", ago(1)},
        {"steps", JSONValue::array({JSONValue::object(
                      {{"step_id", "notify"},
                       {"output", JSONValue::object(
                                      {{"notice", "Sample result: 1 competitor changed its subtitle."}})}})})},
    });
    // This tests for the key alone, so a request carrying both ids gets the single-run shape, with
    // the run named after `workflow_id`.
    if (arguments.count(QStringLiteral("run_id")))
        return JSONValue::object({{"run", run}});
    return JSONValue::object({{"runs", JSONValue::array({run})}});
}

// The connections shown during the tour. App research needs no credentials and counts as
// configured; the last three need them and read as not set up, so the screen shows both states.
JSONValue capabilities(const Object &)
{
    const auto connection = [](const char *id, const char *name, bool credentials, bool configured) {
        return JSONValue::object({{"id", id},
                                  {"name", name},
                                  {"requires_credentials", credentials},
                                  {"configured", configured}});
    };
    // App Store Connect reads as connected during the tour, here as on the demo app's state.
    return JSONValue::object({{"connections", JSONValue::array({
        connection("public", "App research", false, true),
        connection("asc", "App Store Connect", true, true),
        connection("apple_ads", "Apple Ads", true, false),
        connection("revenuecat", "RevenueCat", true, false),
        connection("superwall", "Superwall", true, false),
    })}});
}

using Answerer = JSONValue (*)(const Object &);

// The single list of tools the tour answers, used by both answeredTools() and answer(). A new one
// needs a function of the Answerer signature and a row here; functions that don't use the
// arguments still take them for that reason.
const std::vector<std::pair<QString, Answerer>> &answerers()
{
    // A vector rather than a map, so the names keep the order written here. Names should stay
    // unique, as answer() stops at the first match and a second row with the same name would be
    // unreachable. Two names may share one function, as the two lint tools do.
    static const std::vector<std::pair<QString, Answerer>> table{
        {"watch_list", watchList},
        {"get_keyword_history", keywordHistory},
        {"get_app_details", appDetails},
        {"compare_apps", compareApps},
        {"get_similar_apps", similarApps},
        {"search_apps", ranked},
        {"get_top_apps", ranked},
        {"analyze_keyword", analyzeKeyword},
        {"get_keyword_suggestions", keywordSuggestions},
        {"lint_listing", lint},
        {"lint_draft", lint},
        {"list_new_competitors", newCompetitors},
        {"list_competitor_changes", competitorChanges},
        {"get_app_reviews", reviews},
        {"get_my_listing", myListing},
        {"list_localizations", localizations},
        {"get_localization_drafts", localizationDrafts},
        {"list_listing_versions", listingVersions},
        {"diff_listing_versions", listingDiff},
        {"get_developer_apps", developerApps},
        {"get_regional_pricing", regionalPricing},
        {"get_country_chart_map", countryChartMap},
        {"compare_keyword_overlap", keywordOverlap},
        {"analyze_keywords_bulk", bulkAnalysis},
        {"find_opportunities", opportunities},
        {"discover_niches", niches},
        {"list_workflows", workflows},
        {"get_workflow_run", workflowRun},
        {"get_data_capabilities", capabilities},
    };
    return table;
}

} // namespace

QStringList TourDemo::answeredTools()
{
    QStringList names;
    for (const auto &[name, answerer] : answerers())
        names.append(name);
    return names;
}

// makeState() hands this to the demo state as its engine, so the tour's tool calls arrive here.
// Names are compared exactly, case included, and an unknown one gets an empty object instead of an
// error.
JSONValue TourDemo::answer(const QString &tool, const JSONValue::Object &arguments)
{
    for (const auto &[name, answerer] : answerers()) {
        if (name == tool)
            return answerer(arguments);
    }
    // Writes and everything else: nothing is recorded, and a later read answers as before.
    return JSONValue(JSONValue::Object());
}

} // namespace Orvane
