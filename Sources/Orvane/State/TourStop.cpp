/*
 * Holds the guided tour as one fixed table of stops and puts a demo state on the screen a stop
 * describes. A stop is plain data: all() hands out the shared table, and prepare() reads the
 * stop's route, tab and section but not its target or texts. Screens are reached only through what
 * prepare() leaves behind, namely stored settings, pending requests in the navigation and the
 * route. Some strings in the table are matched again in prepare(), so the two halves of the code
 * must agree.
 */
#include "State/TourStop.h"

#include "State/AppState.h"
#include "Storage/UserDefaults.h"

namespace Orvane {

using namespace Qt::StringLiterals;

// The table is built on the first call and then shared, so the returned reference stays valid
// until the program ends and callers must not expect a fresh copy.
const QList<TourStop> &TourStop::all()
{
    // Values stand in the order of the struct's fields: route, tab, section, target, title, text.
    // The list order is the tour order. A tab's value and a section are identifiers compared
    // letter for letter, not display text: prepare() looks for "Discover", "Developers", "Validate
    // an Idea" and the section "ai", so renaming one here without changing it there would silently
    // leave that screen without its sample input.
    static const QList<TourStop> stops{
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"overview"_s}, std::nullopt, u"sidebar"_s,
         u"Welcome"_s,
         u"Every screen is here. This tour uses a made-up app, Habitly, so your apps and data stay untouched. Analytics and Apple Ads are coming soon."_s},
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"overview"_s}, std::nullopt, u"overview.metrics"_s,
         u"Your app at a glance"_s,
         u"Tracked keywords, how many are in the top 10, what moved and how many rivals you follow. Ranks are estimates."_s},
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"overview"_s}, std::nullopt, u"overview.health"_s,
         u"Listing health"_s,
         u"A score for your title, subtitle and keywords, with the fixes worth making."_s},
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"overview"_s}, std::nullopt, u"overview.next"_s,
         u"What to do next"_s,
         u"Suggestions change with your data: dropped keywords, missing rivals or a stale sync."_s},
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"overview"_s}, std::nullopt, u"overview.ranks"_s,
         u"Rank changes"_s,
         u"Where each keyword stands now. It stays empty until you track some."_s},
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"history"_s}, std::nullopt, u"detail"_s,
         u"Listing history"_s,
         u"Saved versions of your listing. Compare any two, or restore one after review."_s},
        {Route::Chat, std::nullopt, std::nullopt, u"detail"_s,
         u"Chat"_s,
         u"Ask in plain words. Needs an AI connection. Any change it proposes waits for your approval."_s},
        {Route::ScheduledTasks, std::nullopt, std::nullopt, u"detail"_s,
         u"Scheduled tasks"_s,
         u"Research that repeats in the background. Results appear here, and edits wait for your review."_s},
        {Route::Research, TourStop::Tab{u"researchTab"_s, u"Search"_s}, std::nullopt, u"page.content"_s,
         u"App search"_s,
         u"Look up any app. Right-click a result to track it."_s},
        {Route::Research, TourStop::Tab{u"researchTab"_s, u"Top Charts"_s}, std::nullopt, u"page.content"_s,
         u"Top charts"_s,
         u"Top free, paid and grossing apps in the chosen country."_s},
        {Route::Research, TourStop::Tab{u"researchTab"_s, u"Developers"_s}, std::nullopt, u"page.content"_s,
         u"Developers"_s,
         u"Everything one developer publishes, and how they price it."_s},
        {Route::Research, TourStop::Tab{u"researchTab"_s, u"Countries"_s}, std::nullopt, u"page.content"_s,
         u"Countries"_s,
         u"One app’s price and rating by country. Converted prices are estimates."_s},
        {Route::Research, TourStop::Tab{u"researchTab"_s, u"Rankings"_s}, std::nullopt, u"page.content"_s,
         u"Rankings"_s,
         u"Chart position by country, beside your competitors. Unmeasured countries say so."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Discover"_s}, std::nullopt, u"page.content"_s,
         u"Find keywords"_s,
         u"Search a phrase to see difficulty, demand and who ranks today. All scores are estimates."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Tracking"_s}, std::nullopt, u"page.content"_s,
         u"Track ranks"_s,
         u"Each sync adds a point to the history. A dash means the app wasn’t in the results checked."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Bulk Edit"_s}, std::nullopt, u"page.content"_s,
         u"Edit your listing"_s,
         u"Change your App Store text per language, with length limits. Needs App Store Connect, and you review before anything is sent."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Localize"_s}, u"home"_s, u"page.content"_s,
         u"Localize"_s,
         u"Pick languages and see what is ready, missing or waiting to be sent."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Localize"_s}, u"markets"_s, u"page.content"_s,
         u"Choose markets"_s,
         u"Compare languages and competitor coverage, then choose which markets to translate for."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Localize"_s}, u"translate"_s, u"page.content"_s,
         u"Review translations"_s,
         u"AI drafts with local keywords. Edit them first; nothing changes on the App Store until you apply."_s},
        {Route::Keywords, TourStop::Tab{u"keywordsTab"_s, u"Localize"_s}, u"send"_s, u"page.content"_s,
         u"Review before sending"_s,
         u"Check each language and its changes before sending to App Store Connect. This tour only shows sample drafts."_s},
        {Route::Competitors, TourStop::Tab{u"competitorsTab"_s, u"Watchlist"_s}, std::nullopt, u"page.content"_s,
         u"Competitors"_s,
         u"Apps you follow, plus suggestions. Changes show up after a sync."_s},
        {Route::Competitors, TourStop::Tab{u"competitorsTab"_s, u"Compare"_s}, std::nullopt, u"page.content"_s,
         u"Compare"_s,
         u"Where you lead and lag. Needs at least one competitor."_s},
        {Route::Competitors, TourStop::Tab{u"competitorsTab"_s, u"Keyword Overlap"_s}, std::nullopt, u"page.content"_s,
         u"Keyword overlap"_s,
         u"Words rivals use that you don’t, ranked by estimated demand and competition."_s},
        {Route::Reviews, TourStop::Tab{u"reviewsTab"_s, u"Review Explorer"_s}, std::nullopt, u"page.content"_s,
         u"Review explorer"_s,
         u"Filter and export reviews, or write a reply draft."_s},
        {Route::Reviews, TourStop::Tab{u"reviewsTab"_s, u"Insights"_s}, std::nullopt, u"page.content"_s,
         u"Review insights"_s,
         u"What users praise and complain about. AI analysis needs an AI connection."_s},
        {Route::Opportunities, TourStop::Tab{u"opportunitiesTab"_s, u"Explore Niches"_s}, std::nullopt, u"page.content"_s,
         u"Explore niches"_s,
         u"Enter a topic to find niches with weak or few strong apps."_s},
        {Route::Opportunities, TourStop::Tab{u"opportunitiesTab"_s, u"Validate an Idea"_s}, std::nullopt, u"page.content"_s,
         u"Validate an idea"_s,
         u"A score with the evidence behind it. A research lead, not a revenue forecast."_s},
        {Route::Opportunities, TourStop::Tab{u"opportunitiesTab"_s, u"Saved Ideas"_s}, std::nullopt, u"page.content"_s,
         u"Saved ideas"_s,
         u"Ideas you keep, with notes, stored on this computer."_s},
        {Route::Integrations, std::nullopt, u"connections"_s, u"detail"_s,
         u"Connections"_s,
         u"Optional accounts such as App Store Connect. Keys stay on this computer."_s},
        {Route::Integrations, std::nullopt, u"ai"_s, u"detail"_s,
         u"AI clients"_s,
         u"Use Orvane from Claude Code, Codex or Cursor. You review each settings change."_s},
        {Route::Settings, std::nullopt, std::nullopt, u"detail"_s,
         u"Settings"_s,
         u"Theme, sync, alerts, AI provider and updates."_s},
        {Route::Overview, TourStop::Tab{u"overviewTab"_s, u"overview"_s}, std::nullopt, u"sidebar.settings"_s,
         u"Now check it all out"_s,
         u"That’s the app. Your own data is back when you finish. To see this tour again, open Settings → Tours."_s},
    };
    return stops;
}

// Works in a fixed order: clear, store, give inputs, then show. For the Developers stop it clears
// the six requests, stores "Developers" under "researchTab", sets no section, stores "habit" as
// the last query, requests developer "1000000001" and at the end sets the route to Research. Since
// each stop states its own tab and section, stops can be prepared in either direction or by a
// jump.
void TourStop::prepare(AppState &state) const
{
    // Preparing a stop never changes an ordinary state.
    if (!state.isDemo())
        return;
    // Two states are involved from here on: the requests, the tab and the section go to the opened
    // app, while the route at the end goes to the state that was passed in.
    AppState *app = state.appContext();
    if (!app)
        return;
    AppNavigation &navigation = app->navigation();
    // Inputs an earlier stop gave and no screen took up never carry over.
    navigation.setDiscoverRequest(std::nullopt);
    // Clearing has to come before the sample inputs below, which use some of the same setters;
    // done later, it would wipe what this stop has just given.
    navigation.setKeywordRequest(std::nullopt);
    navigation.setDeveloperRequest(std::nullopt);
    navigation.setValidateRequest(std::nullopt);
    navigation.setReviewsAppRequest(std::nullopt);
    navigation.setIntegrationRequest(std::nullopt);

    const std::shared_ptr<UserDefaults> &defaults = app->defaults();
    // A stop without a tab, such as Chat or Settings, leaves the stored tab settings as they are.
    if (tab && defaults)
        defaults->set(tab->key, JSONValue(tab->value));
    // Set even when the stop has no section, so that the section of the stop before does not
    // linger. Going from Localize's "send" to the Watchlist, for example, resets it to none.
    navigation.setTourSection(section);

    // The inputs that make the stop's screen show its sample results.
    const std::optional<QString> tabValue = tab ? std::optional(tab->value) : std::nullopt;
    // Four tabs share the Keywords route, but only Discover gets the phrase. For a stop without a
    // tab the comparison is simply false, as an empty optional never equals a value.
    if (route == Route::Keywords && tabValue == u"Discover"_s)
        navigation.setKeywordRequest(u"habit tracker"_s);
    // Tested by route alone, so each Research stop stores the query, whichever tab it shows. This
    // is a stored setting and not a request: the clearing at the top does not touch it, and it
    // remains after the tour has moved on.
    if (route == Route::Research && defaults)
        defaults->set(u"lastDiscoverQuery"_s, JSONValue(u"habit"_s));
    // Both Reviews stops, Review Explorer and Insights, get the same app. The request takes a
    // number here, while the developer request below takes its digits as text.
    if (route == Route::Reviews)
        navigation.setReviewsAppRequest(1000000001);
    // From here the tab or section text alone decides, without the route. That works because in
    // the table these texts each belong to a single stop; a new stop that reuses one would receive
    // its input too.
    if (tabValue == u"Developers"_s)
        navigation.setDeveloperRequest(u"1000000001"_s);
    if (tabValue == u"Validate an Idea"_s)
        navigation.setValidateRequest(u"water reminder"_s);
    // The section's name in the table and the name the request uses differ: "ai" becomes
    // "ai-clients". The "connections" stop makes no request, so its integration request stays
    // cleared.
    if (section == u"ai"_s)
        navigation.setIntegrationRequest(u"ai-clients"_s);

    // Comes last so that whatever reacts to the route change finds the tab, the section and the
    // sample inputs already in place.
    state.navigation().setRoute(route);
}

} // namespace Orvane
