// The research and opportunity calls: what goes on the wire and how each answer is read,
// including numbers that are not finite and members of the wrong kind.
#include "EngineAPI/RecordingEngine.h"
#include "EngineAPI/OpportunitiesAPI.h"
#include "EngineAPI/ResearchAPI.h"

#include "Engine/EngineError.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Checks the research and opportunity calls in two separate ways. The request table runs each call
// through drop(), which discards the typed result, against a RecordingEngine with its default
// empty answer, and compares the one recorded call with literal JSON. The other tests call the
// decoders directly, mostly with answers that mix good elements with incomplete or mistyped ones,
// so the expected sizes show which elements are dropped and which are kept with a member unset. A
// further test covers how failures are sorted by their error code.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await task;
}

TEST(ResearchAPI, EachRequestGoesOutInItsOneEncoding)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
    };
    // The encodings differ between tools and must not be unified: regional pricing sends the app
    // id as the text "7", the chart map as the integer 7. Members that are not set are left out
    // instead of being sent as null, so the two developer cases each carry only one of "app" and
    // "developer_id". The app text " 42" keeps its leading space.
    const Case cases[] = {
        {"charts", [](EngineCaller e) { return drop(ResearchAPI::topApps(e, {"top_paid", "GB", 100})); },
         "get_top_apps", R"({"chart_type": "top_paid", "country": "GB", "limit": 100})"},
        {"developer by app",
         [](EngineCaller e) { return drop(ResearchAPI::developerApps(e, {QString(" 42"), std::nullopt, "US", 100})); },
         "get_developer_apps", R"({"app": " 42", "country": "US", "limit": 100})"},
        {"developer by id",
         [](EngineCaller e) { return drop(ResearchAPI::developerApps(e, {std::nullopt, QString("42"), "DE", 100})); },
         "get_developer_apps", R"({"developer_id": "42", "country": "DE", "limit": 100})"},
        {"pricing",
         [](EngineCaller e) { return drop(ResearchAPI::regionalPricing(e, {7, {"DE", "JP"}, "DE"})); },
         "get_regional_pricing", R"({"app_id": "7", "countries": ["DE", "JP"], "base": "DE"})"},
        {"chart map: rivals ascending, ids as integers",
         [](EngineCaller e) { return drop(ResearchAPI::countryChartMap(e, {7, {42, 7, 19}, "new_free", "overall"})); },
         "get_country_chart_map", R"({"app_id": 7, "competitor_ids": [7, 19, 42], "chart": "new_free", "genre": "overall"})"},
        {"detail sheet: two arguments only",
         [](EngineCaller e) { return drop(ResearchAPI::listing(e, {9, "US", std::nullopt})); },
         "get_app_details", R"({"app": "9", "country": "US"})"},
        {"comparison details",
         [](EngineCaller e) { return drop(ResearchAPI::listing(e, {9, "FR", false})); },
         "get_app_details", R"({"app": "9", "country": "FR", "include_page_data": false})"},
        {"niches: the first ten seeds",
         [](EngineCaller e) {
             // Eleven seeds go in and "a11" is cut off. The numbers 24, 15 and 3 go out as
             // max_keywords, limit and sample_reviews_for_top, in that order.
             return drop(OpportunitiesAPI::discoverNiches(
                 e, {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11"}, "US", 24, 15, 3}));
         },
         "discover_niches",
         R"({"seeds": ["a1","a2","a3","a4","a5","a6","a7","a8","a9","a10"], "country": "US", "max_keywords": 24,
             "limit": 15, "sample_reviews_for_top": 3})"},
        {"idea",
         [](EngineCaller e) {
             // The caller supplies a ready set of arguments, and the country is added beside them
             // at the same level, not nested around them.
             return drop(OpportunitiesAPI::findOpportunities(
                 e, {{{"input_kind", JSONValue("keywords")}, {"seeds", JSONValue::array({"sleep"})}}, "JP"}));
         },
         "find_opportunities", R"({"input_kind": "keywords", "seeds": ["sleep"], "country": "JP"})"},
    };
    for (const Case &c : cases) {
        RecordingEngine engine;
        await(c.call(engine.caller()));
        // Must stop the test on failure, since the checks below read the first recorded call.
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
        // The batch key is recorded apart from the arguments, so the JSON comparison above would
        // not notice one.
        EXPECT_EQ(engine.sent()[0].batchKey, std::nullopt) << c.name << ": an ordinary call";
    }
}

TEST(ResearchAPI, DeveloperAndPricingAnswers)
{
    const ResearchAPI::DeveloperApps apps = ResearchAPI::decodeDeveloperApps(json(R"({
        "developer_name": "Orvane Labs", "apps": [{"app_id": 1}, {"name": "no id"}],
        "portfolio": {"app_count": 4.7, "categories": {"Utilities": 1, "Games": 3, "Other": "many"},
                      "total_rating_count": 1200, "free_apps": 3, "paid_apps": "1",
                      "earliest_release": "2019-04-02T10:00:00Z", "latest_release": "nope"}})"));
    EXPECT_EQ(apps.developerName, QString("Orvane Labs"));
    // An app without an id gives no row.
    EXPECT_EQ(apps.apps.size(), 1);
    ASSERT_TRUE(apps.portfolio);
    // 4.7 loses its fraction and is not rounded up to 5.
    EXPECT_EQ(apps.portfolio->appCount, 4);
    EXPECT_EQ(apps.portfolio->categories.size(), 2) << "a count that is no number is left out";
    // The count arrived as the text "1"; numeric text is accepted here, while "many" among the
    // categories is not.
    EXPECT_EQ(apps.portfolio->paidApps, 1);
    EXPECT_TRUE(apps.portfolio->earliestRelease);
    // A date that cannot be read leaves only this member unset; the rest of the portfolio is kept.
    EXPECT_FALSE(apps.portfolio->latestRelease);
    // An array in place of the portfolio object reads as no portfolio at all.
    EXPECT_FALSE(ResearchAPI::decodeDeveloperApps(json(R"({"portfolio": [1]})")).portfolio);

    const ResearchAPI::RegionalPricing pricing = ResearchAPI::decodeRegionalPricing(json(R"({"storefronts": [
        {"country": "DE", "listed": true, "price_local": 4.99, "currency": "EUR", "price_usd": 5.4,
         "ppp_adjusted_price_intl_usd_estimate": 3.1},
        {"listed": false}, {"country": "JP", "listed": "no", "price_local": "x"}, 5]})"));
    // Four elements give two storefronts: the one without a country and the bare 5 are dropped. JP
    // stays, although its other members are of the wrong kind.
    ASSERT_EQ(pricing.storefronts.size(), 2);
    EXPECT_EQ(pricing.storefronts[0].ppp, 3.1);
    EXPECT_EQ(pricing.storefronts[1].listed, std::nullopt) << "only a JSON bool says listed";
    EXPECT_EQ(pricing.storefronts[1].priceLocal, std::nullopt);
}

TEST(ResearchAPI, ChartMapRows)
{
    const ResearchAPI::CountryChartMap map = ResearchAPI::decodeCountryChartMap(json(R"({"countries": [
        {"country": "FR", "status": "measured"},
        {"country": "US", "name": "United States", "status": "measured", "app_position": "12",
         "observed_at": "2026-01-01T00:00:00Z", "competitors": [{"position": 3}, {"position": null}, {"position": 12}]},
        {"country": "DE", "status": "stale", "app_position": 4},
        {"name": "no code"}, {"country": 7}]})"));
    // Five rows give three. A row needs its country code as text, so both the row without one and
    // the row with the number 7 are dropped.
    ASSERT_EQ(map.countries.size(), 3);
    EXPECT_EQ(map.countries[0].name, "FR") << "the code stands in for a missing name";
    EXPECT_TRUE(map.countries[0].measured);
    // FR is measured and yet has no position, so a caller cannot take a position for granted from
    // the status.
    EXPECT_EQ(map.countries[0].position, std::nullopt);
    EXPECT_EQ(map.countries[1].position, 12) << "numeric text reads as a position";
    // The null keeps its slot as an unset position, so the list still lines up with the
    // competitors in the answer: 3, none, 12.
    EXPECT_EQ(map.countries[1].rivalPositions, (QList<std::optional<std::int64_t>>{3, std::nullopt, 12}));
    EXPECT_FALSE(map.countries[2].measured) << "any other status is not measured";
    // The position is read whatever the status says. Code that wants current positions has to look
    // at the measured flag too.
    EXPECT_EQ(map.countries[2].position, 4);
    // An object where the array belongs reads as no countries and does not fail.
    EXPECT_TRUE(ResearchAPI::decodeCountryChartMap(json(R"({"countries": {}})")).countries.isEmpty());
}

TEST(ResearchAPI, ListingReadsEveryFactWithItsFallback)
{
    const ResearchAPI::Listing listing = ResearchAPI::decodeListing(json(R"({
        "app": {"name": "Dozy", "languages_count": 12, "rating": 4.62, "rating_count": 1234, "free": "yes",
                "size_bytes": 157286400, "screenshots": ["https://a/1.png", {"u": 1}, null, true],
                "url": "https://apps.apple.com/us/app/id5"},
        "monetization": {"model": "in_app_purchase", "in_app_purchases": [{"name": "Pro", "price": "$4.99"}, 3]},
        "version_history": [{"version": "2.0", "date": "2026-01-02T00:00:00Z"}, {"notes": "fixes"}]})"));
    EXPECT_TRUE(listing.found);
    EXPECT_EQ(listing.languages, QString("12")) << "a number given for a text shows its digits";
    EXPECT_EQ(listing.free, std::nullopt) << "only a JSON bool counts";
    // Four elements give one link: the object, the null and the bool are left out, not turned into
    // text.
    EXPECT_EQ(listing.screenshots, QStringList{"https://a/1.png"});
    EXPECT_EQ(listing.monetizationModel, QString("in_app_purchase"));
    // The bare 3 is no purchase and is skipped.
    EXPECT_EQ(listing.inAppPurchases.size(), 1);
    // Unlike an app row without an id, a history entry without a version is kept; only its version
    // is unset.
    EXPECT_EQ(listing.versionHistory.size(), 2);
    EXPECT_EQ(listing.versionHistory[1].version, std::nullopt);

    // A missing "app" and a null one both decode to a listing marked as not found, with no
    // exception thrown.
    EXPECT_FALSE(ResearchAPI::decodeListing(json(R"({"country": "US"})")).found);
    EXPECT_FALSE(ResearchAPI::decodeListing(json(R"({"app": null})")).found);
}

TEST(ResearchAPI, NotFoundIsToldApartFromOtherFailures)
{
    // The classifiers take an exception pointer, so the error is wrapped directly, without a throw
    // and catch. The code alone differs between these failures; the message is the same "x"
    // throughout.
    auto failure = [](const char *code) {
        return std::make_exception_ptr(EngineError::toolFailure(QString(code), QString("x")));
    };
    EXPECT_TRUE(ResearchAPI::isAppNotFound(failure("APP_NOT_FOUND")));
    // isAppNotFound() accepts just the app code, while isNotFound() below accepts this one as
    // well. Swapping the two would change which failures count as a missing app.
    EXPECT_FALSE(ResearchAPI::isAppNotFound(failure("RESOURCE_NOT_FOUND")));
    EXPECT_TRUE(ResearchAPI::isNotFound(failure("APP_NOT_FOUND")));
    EXPECT_TRUE(ResearchAPI::isNotFound(failure("RESOURCE_NOT_FOUND")));
    EXPECT_FALSE(ResearchAPI::isNotFound(failure("RATE_LIMITED")));
    // An exception that is no EngineError carries no code. It must give false here and not escape
    // from the check.
    EXPECT_FALSE(ResearchAPI::isNotFound(std::make_exception_ptr(std::runtime_error("offline"))));
}

TEST(OpportunitiesAPI, NicheAnswers)
{
    const OpportunitiesAPI::Niches niches = OpportunitiesAPI::decodeNiches(json(R"({"niches": [
        {"keyword": "sleep", "opportunity_score": null, "opportunity_score_heuristic": 40,
         "difficulty_label": "very_easy", "demand": {"proxy_estimate": 61, "verdict": "some_demand"},
         "evidence": {"weak_incumbents": [1, 2], "exact_title_matches": 2.7,
                      "top_apps": [{"app_id": 1}, {"name": "no id"}],
                      "review_sample": [{"theme_counts_heuristic": {"crashes": 2, "ads": 0}},
                                        {"theme_counts_heuristic": {"crashes": 1, "price": "x"}}, {"x": 1}]}},
        {"keyword": "budget", "evidence": {"exact_title_matches": "3+"}},
        {"keyword": "bare"},
        {"no": "keyword"}]})"));
    // The fourth element has no keyword and is dropped. The check is fatal because the lines below
    // index up to the third niche.
    ASSERT_EQ(niches.niches.size(), 3);
    const OpportunitiesAPI::Niche &sleep = niches.niches[0];
    EXPECT_EQ(sleep.score, 40.0) << "the heuristic stands in for a null score";
    // This is the length of the weak_incumbents list, [1, 2], not a number read from the answer.
    EXPECT_EQ(sleep.weak, 2);
    // Exact matches are held as text because the engine may send "3+", as the second niche does. A
    // number is cut to a whole one first, so 2.7 becomes "2".
    EXPECT_EQ(sleep.exactMatches, "2");
    EXPECT_EQ(sleep.topApps.size(), 1);
    // Theme counts are added up over the sampled reviews: crashes gives 2 + 1 = 3. The ads total
    // of 0 is left out, as is "price", whose count is no number, and the sample without counts
    // adds nothing.
    EXPECT_EQ(sleep.themes, (QList<std::pair<QString, std::int64_t>>{{"crashes", 3}}));
    EXPECT_EQ(niches.niches[1].exactMatches, "3+");
    // With no evidence at all the match text becomes a dash ready for display, while the score
    // stays unset.
    EXPECT_EQ(niches.niches[2].exactMatches, "—");
    EXPECT_EQ(niches.niches[2].score, std::nullopt);
}

TEST(OpportunitiesAPI, IdeaAnswers)
{
    const OpportunitiesAPI::IdeaAnswer asked = OpportunitiesAPI::decodeIdeaAnswer(json(R"({"status": "needs_clarification"})"));
    // The answer asks for clarification without giving a question, so the decoder supplies this
    // sentence itself.
    EXPECT_EQ(asked.clarification, QString("Describe the main task the app helps people complete."));

    const OpportunitiesAPI::IdeaAnswer answer = OpportunitiesAPI::decodeIdeaAnswer(json(R"({
        "search_terms": null, "failed": [{"seed": "a"}, "b", 7, {"x": 1}],
        "ranked": [{"seed": "focus", "score": 72.4,
                    "factors": [{"component": "demand", "score": 70}, {"score": 3}, {"component": "ease"}],
                    "breakdown": [{"component": "ignored"}],
                    "evidence": {"top_apps": [{"id": 5, "name": "Focus: Timer"}, {"name": "no id"}],
                                 "complaint_themes": [{"theme": "bugs_crashes", "low_star_mentions": 4}, {}],
                                 "pricing": {"free": 8, "paid": 2}, "reviews_sampled": 40}},
                   {"score": 90}]})"));
    EXPECT_EQ(answer.searchTerms, QStringList{}) << "the key is present: no fallback to what was sent";
    // A failed entry may be an object with a seed, plain text or a number, and each is reduced to
    // text. {"x": 1} has no seed and is dropped.
    EXPECT_EQ(answer.failed, (QStringList{"a", "b", "7"}));
    // The second result has a score of 90 but no seed, so it is left out.
    ASSERT_EQ(answer.ranked.size(), 1);
    const OpportunitiesAPI::IdeaResult &focus = answer.ranked[0];
    // Of the three factors the one without a component is dropped. "ease" is kept without a score,
    // which is why its score below is unset. The "breakdown" list adds nothing because "factors"
    // is present.
    EXPECT_EQ(focus.parts.size(), 2);
    EXPECT_EQ(focus.partScore("demand"), 70.0);
    EXPECT_EQ(focus.partScore("ease"), std::nullopt);
    // These rows are found by "id" where the niche rows used "app_id"; the app with only a name is
    // skipped.
    EXPECT_EQ(focus.topApps.size(), 1);
    // The empty object names no theme and is not counted as a complaint.
    EXPECT_EQ(focus.complaints.size(), 1);
    EXPECT_EQ(focus.paid, 2);
    EXPECT_EQ(focus.difficulty, "—");
    // Unset and empty are different results: without the key the list is unset, while the null
    // above gives a list that is set but empty. Merging the two would lose the choice of falling
    // back to the terms that were sent.
    EXPECT_FALSE(OpportunitiesAPI::decodeIdeaAnswer(json("{}")).searchTerms) << "no key, no terms of its own";

    const OpportunitiesAPI::IdeaAnswer nullFactors =
        OpportunitiesAPI::decodeIdeaAnswer(json(R"({"ranked": [{"seed": "x", "factors": null, "breakdown": [{"component": "demand"}]}]})"));
    EXPECT_TRUE(nullFactors.ranked[0].parts.isEmpty()) << "a present null \"factors\" hides \"breakdown\"";
}

} // namespace
