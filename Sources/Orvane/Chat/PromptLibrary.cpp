/*
 * Holds a fixed table of ready-made prompts and a word search over it. Two tables of plain C
 * strings feed it: one row per category for names, icon and colour, and one row per prompt. all()
 * turns the prompt rows into Qt strings on its first call and keeps that list for the rest of the
 * run. search() splits the query into words, folds them with folded() and keeps the items of all()
 * whose folded text holds every word; the category's title is part of that text. The tables do not
 * change once built, so the functions can be called in any order.
 */
#include "Chat/PromptLibrary.h"

#include <QLocale>
#include <QStringList>

#include <array>

namespace Orvane {

namespace {

// One category's look. The accessors below pick a row by the number of the enum value, so a row
// carries no key of its own: its place in the array is what ties it to its category. Rows are
// filled by position, and title and chipTitle have the same type, so swapping the two still
// compiles and only shows as wrong text.
struct CategoryRow {
    // The full name. It is also part of the text that search() looks through, so a change of
    // wording here changes which queries find the category's prompts: "metadata" finds every
    // Keywords prompt because this reads "Keywords & metadata".
    const char *title;
    // Differs from title in three rows: Keywords, Growth and Listing. This field is not searched;
    // the word "analytics" reaches every Growth prompt through the title "Growth & analytics",
    // although the short name lacks it.
    const char *chipTitle;
    Icon symbol;
    // Held by value, so the row keeps the pair it was given when the array was built.
    ColorPair tint;
};

// By case, in case order.
const std::array<CategoryRow, 12> &categoryRows()
{
    // Built on the first call and kept for the run; the language makes sure this happens once even
    // when threads race for it. The size is written out as 12, and the compiler checks it in one
    // direction only: a thirteenth row does not compile until the number is raised, but a removed
    // row leaves an empty one at the end, with null names. A new category therefore needs its row
    // at the index of its enum value and the number changed along with it.
    static const std::array<CategoryRow, 12> rows{{
        {"Start here", "Start here", Icon::Sparkles, Theme::accent},
        {"Research", "Research", Icon::Safari, Theme::Section::scope},
        {"Keywords & metadata", "Keywords", Icon::Tag, Theme::Section::tune},
        {"Competitors", "Competitors", Icon::Person2, Theme::Section::watch},
        {"Reviews", "Reviews", Icon::StarBubble, Theme::Section::echo},
        {"Opportunities", "Opportunities", Icon::Lightbulb, Theme::Section::scout},
        {"Localization", "Localization", Icon::Globe, Theme::cyan},
        {"Pricing", "Pricing", Icon::DollarsignCircle, Theme::success},
        {"Growth & analytics", "Growth", Icon::ChartLineUptrendXyaxis, Theme::accent},
        {"Listing & release", "Listing", Icon::Checklist, Theme::violet},
        {"Automation", "Automation", Icon::ClockArrowCirclepath, Theme::warning},
        {"Thinking tools", "Thinking tools", Icon::BrainHeadProfile, Theme::secondary},
    }};
    // Goes out as a reference to the static, so the accessors can index it without copying twelve
    // rows and the result stays valid after the call.
    return rows;
}

// One prompt as literals. A row stores pointers and small values, so the table itself allocates no
// strings; all() makes the Qt strings later. Rows are filled by position, and title, detail and
// prompt share a type, so the compiler does not notice when two of them are swapped. all() and
// search() keep the row order, which makes it the order in which prompts are returned.
struct ItemRow {
    // Written as the plain enum value and turned into a PromptCategory when all() builds the item.
    // The rows of a category stand together and the groups follow the order of categoryRows(), but
    // the code here does not depend on that: search() tests each item's own category, so a row
    // placed in another group is still found, only at another position in the result.
    PromptCategory::Value category;
    // The category's word, a hyphen and a name within the category. The prefix keeps apart prompts
    // that share the rest, as in start-weekly, growth-weekly and automation-weekly. No check for
    // duplicates runs here, so a new row has to bring an unused id. The id is not part of the
    // searched text: the query "30day" does not find start-30day, whose title has "30-day".
    const char *id;
    // Chosen for each prompt, not derived from the category: among the Pricing rows,
    // pricing-compare has Watch and the others have Scope. It is not searched either, so a query
    // with a bot's name hits only where that word also occurs in the texts.
    Bot::Value bot;
    // Searched together with the other texts and given no extra weight: a word found here counts
    // the same as one found in the prompt and does not move the item up.
    const char *title;
    // A line of its own, not cut from the prompt, so it can add words to the search. "leak" finds
    // start-losing-users through this field, as neither its title nor its prompt has the word.
    const char *detail;
    // The full text, with two kinds of gap. {app} stands where the app's name belongs, and square
    // brackets such as [keyword] mark what the user has to supply. Neither is filled in here:
    // all() and search() pass the text on as written. A long prompt is several literals that the
    // compiler joins with nothing between them, so the space at a break must be inside one of the
    // two pieces: "metadata " followed by "limits" gives "metadata limits".
    const char *prompt;
};

// Every prompt is a task the chat can carry out with the engine's read, research and proposal
// tools; none asks it to write to the store itself (the user does that from the change cards).
const ItemRow itemRows[] = {
    {PromptCategory::Start, "start-audit", Bot::Scope, "Full ASO audit",
     "One prioritized plan across listing, keywords, rivals and reviews.",
     "Run a full ASO audit of {app} in the current storefront. Check the listing and metadata "
     "limits, tracked keyword ranks, closest competitors and recent review themes. Then give me "
     "the five highest-leverage fixes ranked by impact and effort, with the evidence behind each "
     "and what to measure after I ship them."},
    {PromptCategory::Start, "start-priorities", Bot::Scope, "What should I fix first?",
     "The single most valuable change, backed by data.",
     "Look at {app}'s listing, keyword ranks and competitors in the current storefront and tell me"
     " the one thing I should fix first. Explain why it beats the next two candidates, cite the "
     "numbers behind it and say how I will know it worked."},
    {PromptCategory::Start, "start-30day", Bot::Scope, "Build a 30-day ASO plan",
     "Four weeks of focused work, one goal per week.",
     "Build a 30-day ASO plan for {app} in the current storefront. Give each week one goal, the "
     "concrete tasks for it and the metric that shows progress. Base every task on what the "
     "listing, tracked keywords and competitors show today, and flag anything that needs data I "
     "have not connected."},
    {PromptCategory::Start, "start-weekly", Bot::Watch, "Run my weekly check-in",
     "Ranks, rivals and ratings since last week.",
     "Run my weekly check-in for {app} in the current storefront. Summarize tracked keyword "
     "movements, competitor updates and new ratings since last week, separate real changes from "
     "noise and end with at most three actions for this week."},
    {PromptCategory::Start, "start-listing-health", Bot::Tune, "Explain my listing health",
     "What the health checks found and why it matters.",
     "Explain {app}'s listing health in plain words. Go through the title, subtitle, keyword field"
     " and description checks, say which problems cost visibility or conversion and which are "
     "cosmetic, and propose the fixes worth making first."},
    {PromptCategory::Start, "start-losing-users", Bot::Scope, "Where am I losing users?",
     "Find the leak between search, page and download.",
     "Find where {app} is losing users between search, product page and download in the current "
     "storefront. Use ranks, conversion data if connected and what recent reviews say, show the "
     "weakest step with its evidence and suggest how to test a fix."},
    {PromptCategory::Research, "research-deep-dive", Bot::Scope, "Deep dive on any app",
     "Paste any app name or link; get a full report.",
     "Give me a deep dive on [app name or App Store link] in the current storefront: positioning, "
     "pricing, ratings, update cadence, keywords they appear to target and what users complain "
     "about. End with what {app} can learn from them without copying their brand."},
    {PromptCategory::Research, "research-competitors", Bot::Watch, "Find my real competitors",
     "The apps that actually compete for your searches.",
     "Find {app}'s real competitors in the current storefront: the apps that rank for the same "
     "keywords and appear next to it in search and similar-app lists, not just famous names. Rank "
     "them by overlap, show the evidence for each and tell me which ones to track."},
    {PromptCategory::Research, "research-compare", Bot::Watch, "Compare with a rival",
     "Side by side on listing, ranks and ratings.",
     "Compare {app} with [competitor name or App Store link] in the current storefront. Put the "
     "listings, ratings, pricing, update history and shared keywords side by side, say where each "
     "one wins and what I could change first to close the gap."},
    {PromptCategory::Research, "research-landscape", Bot::Scope, "Map my category",
     "Leaders, challengers and gaps in one view.",
     "Map {app}'s category in the current storefront. Group the leading apps by positioning and "
     "price, show where {app} sits among them and point out the spaces nobody serves well. Keep "
     "every claim tied to ranks, ratings or listings you looked at."},
    {PromptCategory::Research, "research-niche", Bot::Scout, "Is this niche saturated?",
     "Check demand and competition before you commit.",
     "Is the niche around [niche or keyword] saturated in the current storefront? Check search "
     "demand, how many strong apps rank, how fresh and well rated they are and how hard the top "
     "keywords are. Give me a clear verdict with the evidence and what would change it."},
    {PromptCategory::Research, "research-reverse", Bot::Scope, "Reverse-engineer a competitor",
     "See the keyword plan behind a rival's listing.",
     "Reverse-engineer the ASO of [competitor name or App Store link] in the current storefront. "
     "Work out which keywords their title, subtitle and description target, where they rank, how "
     "often they update and what that says about their plan. Tell me what {app} should copy in "
     "spirit and what to avoid."},
    {PromptCategory::Research, "research-changes", Bot::Watch, "What changed in 30 days?",
     "Listing, rank and rating changes around you.",
     "What changed around {app} in the last 30 days in the current storefront? List competitor "
     "listing updates, new entrants, tracked keyword swings and rating shifts, in order of how "
     "much they matter to {app}, with dates and sources."},
    {PromptCategory::Keywords, "keywords-opportunities", Bot::Tune, "Find high-opportunity keywords",
     "Terms with demand you can realistically win.",
     "Find high-opportunity keywords for {app} in the current storefront: terms with real demand, "
     "manageable difficulty and clear relevance to what the app does. Show popularity, difficulty "
     "and current rank for each, and explain why each one fits."},
    {PromptCategory::Keywords, "keywords-strategy", Bot::Tune, "Build a keyword strategy",
     "Which terms go where, and why.",
     "Build a keyword strategy for {app} in the current storefront. Sort candidate terms into the "
     "ones to win now, the ones to grow into and the ones to drop, and say which belong in the "
     "title, the subtitle and the keyword field. Back each choice with popularity, difficulty and "
     "rank data."},
    {PromptCategory::Keywords, "keywords-title", Bot::Tune, "Rewrite my title and subtitle",
     "Stronger keywords within the character limits.",
     "Rewrite {app}'s title and subtitle for the current storefront. Keep the brand, fit the "
     "character limits, avoid repeating words already in the keyword field and target the most "
     "valuable terms it can realistically rank for. Give me three options with their character "
     "counts and the trade-off of each."},
    {PromptCategory::Keywords, "keywords-field", Bot::Tune, "Clean up my keyword field",
     "Recover wasted characters in the keyword field.",
     "Audit {app}'s 100-character keyword field. Remove duplicates, words already in the title or "
     "subtitle, wasted spaces and irrelevant terms, then propose a tighter field with the "
     "character count. Explain what each new term is meant to catch."},
    {PromptCategory::Keywords, "keywords-description", Bot::Tune, "Rewrite my description",
     "Clear benefits first, easy to scan.",
     "Rewrite {app}'s description for the current storefront. Lead with the main benefit in the "
     "first lines people see, keep it easy to scan, work in the app's strongest terms naturally "
     "and stay within the length limit. Show me what changed and why."},
    {PromptCategory::Keywords, "keywords-promo", Bot::Tune, "Write promotional text",
     "A timely line above the description.",
     "Write three options for {app}'s promotional text, each within 170 characters. Tie them to "
     "what is new or seasonal for the app right now, match the tone of the current listing and "
     "tell me which one you would pick and why."},
    {PromptCategory::Keywords, "keywords-gaps", Bot::Watch, "Find competitor keyword gaps",
     "Terms your rivals rank for and you do not.",
     "Find keyword gaps between {app} and its tracked competitors in the current storefront: terms"
     " they rank for where {app} is missing or far behind. Show popularity, difficulty and their "
     "ranks, and tell me which gaps are worth adding to my keyword field."},
    {PromptCategory::Keywords, "keywords-prune", Bot::Tune, "Prune weak tracked keywords",
     "Stop tracking terms that will not pay off.",
     "Look at every keyword {app} tracks in the current storefront and find the weak ones: no "
     "rank, no movement, low popularity or poor relevance. List the ones to stop tracking and the "
     "better terms to track instead, with the numbers behind each choice."},
    {PromptCategory::Keywords, "keywords-analyze", Bot::Tune, "Analyze one keyword",
     "Demand, difficulty and who ranks for it.",
     "Analyze the keyword [keyword] for {app} in the current storefront. Show its popularity, "
     "difficulty, where {app} ranks and which apps hold the top results, then tell me whether it "
     "is worth targeting and where in the listing it belongs."},
    {PromptCategory::Keywords, "keywords-lint", Bot::Tune, "Lint my metadata",
     "Catch limit, duplicate and wording problems.",
     "Lint {app}'s metadata in the current storefront. Check every field against its character "
     "limit, find repeated words across the title, subtitle and keyword field, and point out "
     "wording that breaks the store's guidelines. Rank the problems by how much they cost."},
    {PromptCategory::Competitors, "competitors-swot", Bot::Watch, "Competitor SWOT",
     "Strengths, weaknesses, openings and threats.",
     "Write a SWOT of [competitor name or App Store link] against {app} in the current storefront."
     " Base each point on their listing, ratings, pricing, update history and keyword ranks, and "
     "finish with the two moves that would hurt them most."},
    {PromptCategory::Competitors, "competitors-track", Bot::Watch, "Track a competitor",
     "Add a rival and see what to watch.",
     "Start tracking [competitor name or App Store link] as a competitor of {app}. Then show me "
     "their current listing, ratings and the keywords we share, and tell me what signals I should "
     "watch for from them."},
    {PromptCategory::Competitors, "competitors-pricing", Bot::Watch, "Compare competitor pricing",
     "How your price stacks up in the category.",
     "Compare the pricing of {app}'s tracked competitors in the current storefront: upfront "
     "prices, in-app purchases and subscription tiers where the store shows them. Say where {app} "
     "sits, whether its price is a strength or a barrier, and what the evidence does not show."},
    {PromptCategory::Competitors, "competitors-serp", Bot::Watch, "Who owns my search results?",
     "The apps above you for your best terms.",
     "For {app}'s most important tracked keywords in the current storefront, show who holds the "
     "top results and how often the same apps appear. Tell me which rival owns my search results "
     "and which of their terms I can realistically take."},
    {PromptCategory::Competitors, "competitors-new", Bot::Watch, "Find new competitors",
     "Fresh apps climbing into your space.",
     "Find new competitors of {app} in the current storefront: recently released or fast-rising "
     "apps that now rank for our keywords or appear beside us. For each, say why it matters and "
     "whether I should start tracking it."},
    {PromptCategory::Competitors, "competitors-digest", Bot::Watch, "Competitor update digest",
     "What rivals shipped and changed lately.",
     "Write a digest of what {app}'s tracked competitors changed lately in the current storefront:"
     " new versions, listing edits, price moves and rating swings. Order it by how much each "
     "change matters to {app} and say what, if anything, I should respond to."},
    {PromptCategory::Reviews, "reviews-themes", Bot::Echo, "Analyze review themes",
     "What users praise and complain about most.",
     "Analyze {app}'s recent reviews in the current storefront. Group them into themes of praise "
     "and complaint, show how often each comes up with a short quote, and tell me which themes "
     "most affect the rating."},
    {PromptCategory::Reviews, "reviews-low", Bot::Echo, "What do 1-star reviewers hate?",
     "The pain behind the lowest ratings.",
     "Read {app}'s 1-star and 2-star reviews in the current storefront. Tell me what these "
     "reviewers hate most, which problems repeat, which are about a specific version and which a "
     "fix or a clearer listing could solve. Quote them sparingly."},
    {PromptCategory::Reviews, "reviews-replies", Bot::Echo, "Draft review replies",
     "Calm, helpful answers to recent reviews.",
     "Draft replies to {app}'s recent critical reviews in the current storefront. Keep each one "
     "short, specific to what the reviewer wrote, friendly and free of promises the app cannot "
     "keep. Show me the drafts to look over first; do not post anything."},
    {PromptCategory::Reviews, "reviews-features", Bot::Echo, "Find feature requests",
     "What users keep asking for.",
     "Find the feature requests in {app}'s reviews in the current storefront. Group similar asks, "
     "count how often each appears, note how it links to ratings and tell me which ones would win "
     "back unhappy users."},
    {PromptCategory::Reviews, "reviews-drop", Bot::Echo, "Why did ratings drop?",
     "Trace a rating dip to its cause.",
     "Find out why {app}'s ratings dropped in the current storefront. Compare reviews before and "
     "after the dip, look for a version, a price change or a bug behind it, and tell me how "
     "confident the evidence lets you be."},
    {PromptCategory::Reviews, "reviews-roadmap", Bot::Echo, "Turn reviews into a roadmap",
     "Prioritize fixes by what users feel.",
     "Turn {app}'s recent reviews into a short product roadmap. Rank the fixes and features users "
     "care about by how often they come up and how strongly they affect ratings, and mark what "
     "needs more evidence before I commit to it."},
    {PromptCategory::Reviews, "reviews-quotes", Bot::Echo, "Find marketing quotes",
     "Real praise you could feature.",
     "Find the strongest positive quotes in {app}'s reviews in the current storefront: specific, "
     "believable praise that names a benefit. Give me the best ten with their ratings and dates, "
     "and suggest where each could go in the listing or screenshots."},
    {PromptCategory::Opportunities, "opportunities-ideas", Bot::Scout, "Find app ideas in a niche",
     "Gaps worth building for, with evidence.",
     "Find app ideas in the [niche or category] space in the current storefront. Look for searches"
     " with demand but weak results, poorly rated leaders and repeated complaints in their "
     "reviews, and give me five ideas with the evidence behind each."},
    {PromptCategory::Opportunities, "opportunities-validate", Bot::Scout, "Validate my app idea",
     "Pressure-test an idea before you build.",
     "Validate this app idea: [one-sentence idea]. Target keywords: [keywords]. Check demand "
     "signals, competition, monetization and complaint themes in the current storefront. Tell me "
     "what is promising, what is unknown and what would make me kill it."},
    {PromptCategory::Opportunities, "opportunities-underserved", Bot::Scout, "Find underserved niches",
     "Demand the top apps do not meet.",
     "Find underserved niches in the current storefront: keywords with steady demand where the top"
     " results are old, poorly rated or off-topic. Show the numbers for each niche and what a new "
     "app would need to win there."},
    {PromptCategory::Opportunities, "opportunities-low-comp", Bot::Scout, "Low-competition keywords",
     "Terms you could rank for soon.",
     "Find low-competition keywords {app} could rank for soon in the current storefront: relevant "
     "terms with some demand and weak competition at the top. Show popularity, difficulty and who "
     "ranks now, and rank them by how quickly {app} could win them."},
    {PromptCategory::Opportunities, "opportunities-adjacent", Bot::Scout, "Adjacent opportunities",
     "Nearby audiences your app could serve.",
     "Find adjacent opportunities for {app} in the current storefront: nearby audiences, use cases"
     " or keywords the app could serve with small changes. For each, show the demand and "
     "competition and say what would have to change in the app or listing."},
    {PromptCategory::Opportunities, "opportunities-category", Bot::Scout, "Category deep dive",
     "How a category works and where it is going.",
     "Do a deep dive on the [category] category in the current storefront: who leads, how they "
     "monetize, how fast the top apps update, what users complain about and which keywords drive "
     "it. End with where a newcomer could break in."},
    {PromptCategory::Localization, "localization-next", Bot::Tune, "Which locales should I add?",
     "The markets worth localizing next.",
     "Tell me which locales {app} should add next. Compare the storefronts where its keywords have"
     " demand, how strong the local competition is and which languages the listing already covers,"
     " and rank the best three with the evidence."},
    {PromptCategory::Localization, "localization-metadata", Bot::Tune, "Localize my metadata",
     "Native-sounding metadata for one locale.",
     "Localize {app}'s title, subtitle, keyword field and description for [locale]. Research the "
     "terms people there actually search for rather than translating word for word, stay within "
     "the character limits and prepare the drafts for me to look over."},
    {PromptCategory::Localization, "localization-audit", Bot::Tune, "Audit my localizations",
     "Find thin, stale or mistranslated listings.",
     "Go through every localization of {app} and audit it: missing fields, copy that is stale "
     "compared with the main listing, keyword fields left in English and limits not used. List the"
     " problems by locale, worst first."},
    {PromptCategory::Localization, "localization-competitors", Bot::Tune, "Local competitor check",
     "Who you face in another storefront.",
     "Check {app}'s competition in [country or storefront]. Show which local and global apps rank "
     "for our main keywords there, how their listings and ratings compare with ours, and what "
     "{app} would need to compete."},
    {PromptCategory::Localization, "localization-pricing", Bot::Scope, "Local pricing fit",
     "Does your price suit each market?",
     "Check whether {app}'s price fits the storefronts it sells in. Compare it with local "
     "competitors' prices where the store shows them, point out markets where it looks too high or"
     " too low, and say what data would settle the question."},
    {PromptCategory::Pricing, "pricing-monetization", Bot::Scope, "Review my monetization",
     "How the app makes money and where it leaks.",
     "Review {app}'s monetization in the current storefront: price, in-app purchases, subscription"
     " options and how the listing presents them. Compare it with the closest competitors and tell"
     " me the one change most likely to raise revenue, with the evidence."},
    {PromptCategory::Pricing, "pricing-compare", Bot::Watch, "Compare pricing with rivals",
     "Price points side by side.",
     "Put {app}'s price points side by side with its tracked competitors in the current "
     "storefront. Show where {app} is cheaper or dearer, what users get for the money in each app "
     "and what reviews say about price."},
    {PromptCategory::Pricing, "pricing-regional", Bot::Scope, "Review my regional pricing",
     "Prices across storefronts, compared.",
     "Review {app}'s regional pricing across the storefronts it sells in. Flag prices that look "
     "out of line with local competitors or purchasing power, and say which changes are worth "
     "testing first. Keep to what the data shows."},
    {PromptCategory::Pricing, "pricing-revenue", Bot::Scope, "Review my revenue",
     "Trends and drivers if revenue data is connected.",
     "Review {app}'s revenue if App Store Connect sales data is connected. Show the trend, which "
     "products and storefronts drive it and what changed recently. If the data is not connected, "
     "tell me how to connect it and what you can say without it."},
    {PromptCategory::Pricing, "pricing-subs", Bot::Scope, "Check subscription health",
     "Trials, renewals and churn at a glance.",
     "Check the health of {app}'s subscriptions if the data is connected: trial starts, "
     "conversions to paid, renewals and cancellations over recent settled periods. Point out the "
     "weakest step and what usually moves it."},
    {PromptCategory::Pricing, "pricing-paywall", Bot::Scope, "Check paywall conversion",
     "Read paywall data without overclaiming.",
     "Check {app}'s paywall conversion if Superwall is connected. Compare settled periods, show "
     "unique users and SDK conversions, and tell me whether the sample is large enough to act on. "
     "Do not call a winner without evidence."},
    {PromptCategory::Growth, "growth-weekly", Bot::Watch, "Write my weekly report",
     "A short summary you can share.",
     "Write my weekly ASO report for {app} in the current storefront: keyword rank changes, "
     "competitor moves, rating trends and anything notable in conversion or revenue if connected. "
     "Keep it short enough to share and end with next week's focus."},
    {PromptCategory::Growth, "growth-downloads", Bot::Scope, "Why did downloads change?",
     "Find the cause behind a swing.",
     "Find out why {app}'s downloads changed recently. Line the change up with keyword rank moves,"
     " listing edits, competitor releases, ratings and conversion data if connected, and tell me "
     "which explanation the evidence supports best."},
    {PromptCategory::Growth, "growth-funnel", Bot::Scope, "Review my conversion funnel",
     "From impression to install, step by step.",
     "Review {app}'s conversion funnel from impressions to product page views to downloads if App "
     "Store Connect analytics is connected. Show the rate at each step, compare recent periods and"
     " tell me which step to work on first."},
    {PromptCategory::Growth, "growth-ads", Bot::Scope, "Review Apple Ads performance",
     "Spend, installs and keywords that pay.",
     "Review {app}'s Apple Ads performance if it is connected: spend, taps, installs and cost per "
     "install by keyword. Point out keywords to bid up or pause and the organic terms ads could "
     "support. If it is not connected, say what you would need."},
    {PromptCategory::Growth, "growth-charts", Bot::Watch, "Analyze my chart positions",
     "Where you rank in the top charts.",
     "Analyze {app}'s top chart positions in the current storefront: where it ranks in its "
     "category, how that moved recently and which competitors sit around it. Tell me what is "
     "driving the movement, as far as the data shows."},
    {PromptCategory::Growth, "growth-next", Bot::Scope, "What should I do next?",
     "The next best move for growth.",
     "Based on everything you can see for {app} in the current storefront, what should I do next "
     "to grow? Give me one recommendation with the evidence, the expected effect and how to "
     "measure it, plus two alternatives in case it is blocked."},
    {PromptCategory::Listing, "listing-check", Bot::Tune, "Check my listing",
     "Limits, keywords and copy before you ship.",
     "Check {app}'s listing in the current storefront before my next release: character limits, "
     "keyword use, repeated words, the first lines of the description and the promotional text. "
     "List what to fix, most important first."},
    {PromptCategory::Listing, "listing-notes", Bot::Tune, "Write release notes",
     "Clear notes from what changed.",
     "Write release notes for {app}'s next version from these changes: [what changed in this "
     "version]. Keep them short and friendly, lead with what users will notice and stay within the"
     " store's limit. Give me two versions in different tones."},
    {PromptCategory::Listing, "listing-release", Bot::Tune, "Prepare a release",
     "Everything checked for the next version.",
     "Help me prepare {app}'s next release. Check the metadata for the new version, draft release "
     "notes, run the listing checks and list what is still missing before App Review. Leave every "
     "change as a proposal for me to look over."},
    {PromptCategory::Listing, "listing-ppt", Bot::Tune, "Plan a product page test",
     "A test worth running, with a clear hypothesis.",
     "Plan a product page test for {app}. Pick one element to test, state the hypothesis, describe"
     " the variants and say how much traffic and time it needs to give a trustworthy answer, based"
     " on the data you can see."},
    {PromptCategory::Listing, "listing-screenshots", Bot::Tune, "Write screenshot copy",
     "Short captions that sell the benefit.",
     "Write screenshot captions for {app}: one short caption per screen that sells a benefit, in "
     "the order a new user should see them. Use the terms people search for and what reviews "
     "praise, and keep each caption to a few words."},
    {PromptCategory::Automation, "automation-weekly", Bot::Watch, "Set up a weekly report",
     "A weekly report that runs itself.",
     "Set up a recurring weekly report for {app} that covers rankings, competitors, reviews and "
     "revenue if connected. Show me the schedule, what each run will check and how I will be "
     "notified. Do not enable anything that writes to App Store Connect."},
    {PromptCategory::Automation, "automation-competitors", Bot::Watch, "Monitor competitors automatically",
     "Hear about rival changes without checking.",
     "Set up a scheduled task that watches {app}'s tracked competitors for listing edits, new "
     "versions and price changes, and tells me only when something changes. Show me the schedule "
     "and what will trigger a notification before you create it."},
    {PromptCategory::Automation, "automation-keywords", Bot::Tune, "Track keywords quietly",
     "Rank checks that only speak up on big moves.",
     "Set up a scheduled rank check for {app}'s tracked keywords in the current storefront that "
     "notifies me only about big moves in or out of the top results. Suggest the threshold and the"
     " schedule and explain the choice."},
    {PromptCategory::Automation, "automation-reviews", Bot::Echo, "Build a review routine",
     "A steady habit for reading and answering.",
     "Build a routine for {app}'s reviews: a scheduled task that gathers new reviews, groups them "
     "by theme and drafts replies to the critical ones for me to look over. Show me the schedule "
     "and what each run will produce."},
    {PromptCategory::Thinking, "thinking-challenge", Bot::Scope, "Challenge my ASO plan",
     "Find the weak spots before you commit.",
     "Here is my ASO plan for {app}: [your plan]. Challenge it. Point out assumptions the data "
     "does not support, risks I have not considered and what I should measure to know it is "
     "working. Be direct."},
    {PromptCategory::Thinking, "thinking-explain", Bot::Scope, "Explain ASO like I'm new",
     "The basics in plain words, no jargon.",
     "Explain app store optimization to me as if I am new to it: how search ranking works, what "
     "the title, subtitle and keywords do, why ratings and conversion matter, and what to do "
     "first. Keep it practical and short."},
    {PromptCategory::Thinking, "thinking-matrix", Bot::Scope, "Make a decision matrix",
     "Make a hard choice explicit.",
     "I need to choose between [option A] and [option B] for {app}. Build a decision matrix with "
     "the criteria that matter, score each option with the evidence you have and recommend one. "
     "State what would change your mind."},
    {PromptCategory::Thinking, "thinking-brief", Bot::Scope, "Brief my team",
     "A one-page summary for your team or investors.",
     "Write a one-page brief on {app}'s ASO for [audience]: where we stand in the current "
     "storefront, what is working, what is not and what we plan next. Use plain language, real "
     "numbers and no jargon."},
};

} // namespace

// Uses the enum value as an index. That holds only while the values count up from zero without
// gaps and there are no more of them than rows, because the array access is not checked. Index 2,
// for example, gives "Keywords & metadata". The string is made anew on each call, and search()
// makes that call for every item whose text it tests.
QString PromptCategory::title() const
{
    return QString::fromUtf8(categoryRows()[size_t(m_value)].title);
}

// Reads the same row as title(), so the two names of a category cannot drift apart by index. Where
// a category needs no shorter form, its row repeats the full name, so a caller does not have to
// fall back to title().
QString PromptCategory::chipTitle() const
{
    return QString::fromUtf8(categoryRows()[size_t(m_value)].chipTitle);
}

// Depends on the row order as title() does: a row moved without its enum value would give one
// category the icon and colour of another, and everything would still compile.
Icon PromptCategory::symbol() const
{
    return categoryRows()[size_t(m_value)].symbol;
}

// Returns a copy, so a caller cannot alter the shared row through it.
ColorPair PromptCategory::tint() const
{
    return categoryRows()[size_t(m_value)].tint;
}

namespace PromptLibrary {

// Returns the same list on every call. The reference and the addresses of the items stay valid for
// the rest of the run, because the vector is const and does not grow once it is built. Code that
// wants to filter or reorder the prompts has to work on copies, as search() does.
const std::vector<PromptLibraryItem> &all()
{
    // The lambda is called at once, by the parentheses after its body, and runs only the first
    // time all() is called. This way the list can be filled step by step and still be const
    // afterwards. A second thread that arrives during the build waits until it is done.
    static const std::vector<PromptLibraryItem> items = [] {
        std::vector<PromptLibraryItem> list;
        // Makes room for the whole list in one allocation; otherwise the vector would have to
        // relocate its items each time it outgrew its storage. std::size takes the count from the
        // table itself, so a new prompt needs no number changed, unlike a new category with its
        // written 12.
        list.reserve(std::size(itemRows));
        // Takes every row in table order, without filtering or sorting, so moving a row in
        // itemRows moves the prompt for every caller.
        for (const ItemRow &row : itemRows) {
            // The item's fields come in another order than the row's: the id first, then the
            // category. The three texts after the bot are alike in type, so a swap among them
            // would compile. fromUtf8 decodes the bytes of the literals, so a row may hold
            // characters beyond ASCII, such as a long dash, as long as the compiler stores the
            // literals as UTF-8.
            list.push_back({QString::fromUtf8(row.id), row.category, row.bot,
                            QString::fromUtf8(row.title), QString::fromUtf8(row.detail),
                            QString::fromUtf8(row.prompt)});
        }
        return list;
    }();
    return items;
}

// Reduces a text to a form in which case and accents no longer count. Both sides of a comparison
// must go through it: a folded word looked up in a raw text would miss at the first capital
// letter. "Café" becomes C, a, f, e and a separate acute mark, loses the mark and ends as "cafe".
// A letter without a decomposition keeps its form, so "ø" does not match "o". The result is meant
// for comparing, not for display, since the accents cannot be restored from it.
QString folded(const QString &text)
{
    // Decomposed, an accented letter is its base letter followed by marks; dropping the marks
    // makes "é" match "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    // The loop appends at most one unit for each unit it reads, so this room is enough for all of
    // it.
    bare.reserve(decomposed.size());
    // Goes through UTF-16 units, not whole characters. A character above U+FFFF arrives as two
    // surrogate halves; neither half is in a mark category, so both are appended and the pair
    // stays together.
    for (const QChar character : decomposed) {
        const QChar::Category category = character.category();
        // The three categories together cover the Unicode marks. Spacing marks are dropped too,
        // not only the accents that sit on a letter, so a script that writes vowels as marks loses
        // those vowels. The query and the text lose them alike, which makes the match looser
        // instead of making it fail.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        bare.append(character);
    }
    // Lower case comes first, by the rules of the application's default locale. Case folding then
    // joins forms that lower case keeps apart: the Greek final "ς" becomes "σ". The locale is
    // looked up on every call, so a folded text is best compared with one folded under the same
    // locale and not kept across a change of it.
    return QLocale().toLower(bare).toCaseFolded();
}

// Keeps an item when it belongs to the given category, if there is one, and every word of the
// query occurs somewhere in its text. Words may come in any order, lie in different fields and
// match inside longer words: "rank" is found in "ranking". For "SWOT link", competitors-swot has
// "swot" in its title and "link" in its prompt, so it is kept. An empty or blank query sets no
// condition on the text, so the whole category, or without a category the whole library, comes
// back.
std::vector<PromptLibraryItem> search(const QString &query, std::optional<PromptCategory> category)
{
    // Split at any Unicode white space, runs and ends giving no empty words.
    QStringList tokens;
    // Holds the word being read. While it is empty the loop is between words, which is how a run
    // of spaces is told from the end of a word.
    QString word;
    // The added space closes the last word: a word is stored only when white space follows it, so
    // without the space "weekly report" would give "weekly" alone. For "  Weekly  report" the two
    // leading spaces find word empty and do nothing, and the tokens end up as "weekly" and
    // "report".
    for (const QChar character : query + QLatin1Char(' ')) {
        // A tab, a line break and a no-break space split words like a plain space, so pasted text
        // works like typed text. Punctuation does not split: "title,subtitle" stays one word and
        // has to occur in exactly that form.
        if (!character.isSpace()) {
            word.append(character);
        } else if (!word.isEmpty()) {
            // Folded once here, not again for each item. A word made only of marks folds to an
            // empty token; contains() is true for an empty string, so such a word excludes
            // nothing.
            tokens.append(folded(word));
            // Without this the next word would be added to the one just stored, and "weekly
            // report" would give "weekly" and "weeklyreport".
            word.clear();
        }
    }

    // Holds copies, so a caller may sort or change the result while the shared list stays as it
    // is.
    std::vector<PromptLibraryItem> found;
    for (const PromptLibraryItem &item : all()) {
        // Tested before the text, because folding the text is the costly part and is wasted on an
        // item of another category. Without a category this test lets every item through.
        if (category && item.category != *category)
            continue;
        // With no words to look for, the text is not built at all and the item is kept on its
        // category alone.
        if (!tokens.isEmpty()) {
            // The four texts become one string, so a query can draw its words from several of
            // them. The spaces between them keep the end of one field and the start of the next
            // from running together into a word that neither has. The gaps are searched as they
            // stand, so "app" also hits the "{app}" in a prompt. The string is built and folded
            // anew for each item on every search; nothing is cached.
            const QString text = folded(QStringList{item.title, item.detail, item.prompt,
                                                    item.category.title()}
                                            .join(QLatin1Char(' ')));
            // Stays true only if no word is missing. For "swot weekly", competitors-swot passes
            // the first word and fails the second, so it is left out.
            bool matches = true;
            // After the first miss, && no longer calls contains(), so the remaining words cost
            // next to nothing.
            for (const QString &token : tokens)
                matches = matches && text.contains(token);
            if (!matches)
                continue;
        }
        // Items arrive here in library order, so adding a word to the query takes items away
        // without reordering those that remain.
        found.push_back(item);
    }
    return found;
}

} // namespace PromptLibrary

} // namespace Orvane
