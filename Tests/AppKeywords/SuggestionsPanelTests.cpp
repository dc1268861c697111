// The related-searches panel as content: which rows, controls, titles, disabled states and
// help texts each state gives; and the tracked toggle's look and pointer handling.
#include "Keywords/Discover/SuggestionsPanel.h"
#include "Keywords/Discover/TrackedToggle.h"
#include "Support/Printers.h"

#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

using Input = SuggestionsPanel::Input;
using Row = SuggestionsPanel::Row;

// Counts from 1, so the text names the position: with 30 made and 20 shown, the last row must be
// "keyword 20".
QStringList numbered(int count)
{
    QStringList keywords;
    for (int index = 1; index <= count; ++index)
        keywords.append(QStringLiteral("keyword %1").arg(index));
    return keywords;
}

// The usual input: an app, a storefront and nothing in flight. The comparison count is the search
// term plus at most 20 suggestions, so 30 suggestions give 21 and two give 3.
Input withApp(QStringList suggestions)
{
    Input input;
    input.suggestions = std::move(suggestions);
    input.appName = QStringLiteral("Habitude");
    input.storefront = QStringLiteral("GB");
    input.comparisonCount = input.suggestions.mid(0, 20).size() + 1;
    return input;
}

TEST(SuggestionsPanel, NoSuggestionsIsOneLine)
{
    const SuggestionsPanel::Content content = SuggestionsPanel::content(withApp({}));
    EXPECT_TRUE(content.none);
    EXPECT_TRUE(content.rows.isEmpty());
}

TEST(SuggestionsPanel, TwentyOfThirtyAreShownTrackedAndCompared)
{
    const SuggestionsPanel::Content content = SuggestionsPanel::content(withApp(numbered(30)));
    // Stops the test here on a wrong count, because front() and back() below need a list that is
    // not empty.
    ASSERT_EQ(content.rows.size(), 20);
    EXPECT_EQ(content.rows.back().keyword, "keyword 20");
    EXPECT_EQ(content.intro,
              "Track keywords to follow your rank over time. Compare to find the best ones.");
    // The fields are keyword, control, track title, removing and help. The storefront code GB
    // appears in the help as a country name.
    EXPECT_EQ(content.rows.front(), (Row{"keyword 1", Row::Control::Track, "Track", false,
                                         "Save Habitude\u2019s position for \u2018keyword 1\u2019 "
                                         "in United Kingdom now, then check "
                                         "again on each sync. View its history in Tracking."}));
    // The button is optional and is dereferenced next, so its presence has to be asserted first.
    // Its help counts the 20 suggestions shown, not the 30 given.
    ASSERT_TRUE(content.trackAll);
    EXPECT_EQ(*content.trackAll,
              (SuggestionsPanel::Button{
                  "Track all", true,
                  "Start tracking the 20 suggestions here you don\u2019t track yet."}));
    EXPECT_EQ(content.compare,
              (SuggestionsPanel::Button{
                  "Compare all", true,
                  "Compare your search term and all 20 suggestions shown here by estimated "
                  "difficulty, demand and opportunity. Results appear below."}));
    EXPECT_TRUE(content.enabled);
    EXPECT_FALSE(content.statusLine);
    EXPECT_TRUE(content.showsViewTracked);
}

TEST(SuggestionsPanel, RowControlsAndTrackAllFollowTheTrackedSetAndTheRequestInFlight)
{
    // Three sets drive a row: the tracked keywords, those with a request in flight, and those
    // being untracked. Tracked keywords match in another letter case ("Habit Tracker" finds "habit
    // tracker"), while those in flight match exactly.
    struct Case {
        const char *name;
        QStringList suggestions;
        QSet<QString> tracked;
        QStringList inFlight;
        QSet<QString> untracking;
        // The second text means something else for each control: the title of a Track button, or
        // for a tracked toggle either "Removing" or nothing.
        std::vector<std::pair<Row::Control, QString>>
            controls; // Track title, or "Removing" for a busy toggle
        QString trackAllTitle;
        bool trackAllEnabled;
        // How many suggestions the Track all help should count, including those whose request is
        // still in flight.
        int untracked;
    } cases[] = {
        {"tracked in another letter case",
         {"Habit Tracker", "habit app"},
         {"habit tracker"},
         {},
         {},
         {{Row::Control::Tracked, ""}, {Row::Control::Track, "Track"}},
         "Track all",
         true,
         1},
        {"the only untracked one tracked on its own",
         {"a", "b"},
         {"b"},
         {"a"},
         {},
         {{Row::Control::Track, "Tracking\u2026"}, {Row::Control::Tracked, ""}},
         "Track all",
         false,
         1},
        {"all tracked",
         {"a", "b"},
         {"a", "b"},
         {},
         {},
         {{Row::Control::Tracked, ""}, {Row::Control::Tracked, ""}},
         "All tracked",
         false,
         0},
        {"track all in flight",
         {"a", "b", "c"},
         {"c"},
         {"a", "b"},
         {},
         {{Row::Control::Track, "Tracking\u2026"},
          {Row::Control::Track, "Tracking\u2026"},
          {Row::Control::Tracked, ""}},
         "Tracking all\u2026",
         false,
         2},
        {"untracking",
         {"a", "b"},
         {"a"},
         {"a"},
         {"a"},
         {{Row::Control::Tracked, "Removing"}, {Row::Control::Track, "Track"}},
         "Track all",
         false,
         1},
        {"just tracked, its pause still running",
         {"a", "b"},
         {"a"},
         {"a"},
         {},
         {{Row::Control::Tracked, ""}, {Row::Control::Track, "Track"}},
         "Track all",
         false,
         1},
        {"in flight is matched exactly",
         {"A"},
         {},
         {"a"},
         {},
         {{Row::Control::Track, "Track"}},
         "Track all",
         false,
         1},
    };
    for (const Case &c : cases) {
        Input input = withApp(c.suggestions);
        input.tracked = c.tracked;
        input.trackingKeywords = c.inFlight;
        input.untracking = c.untracking;
        const SuggestionsPanel::Content content = SuggestionsPanel::content(input);
        // The loop below indexes the expected controls by row, so the two lengths must agree
        // before it runs.
        ASSERT_EQ(content.rows.size(), qsizetype(c.controls.size())) << c.name;
        for (int index = 0; index < content.rows.size(); ++index) {
            const Row &row = content.rows[index];
            // Being tracked outranks being in flight: in "just tracked, its pause still running",
            // a is in both sets and already shows the toggle, not a Track button.
            EXPECT_EQ(row.control, c.controls[index].first) << c.name << " row " << index;
            if (row.control == Row::Control::Track)
                EXPECT_EQ(row.trackTitle, c.controls[index].second) << c.name << " row " << index;
            else
                EXPECT_EQ(row.removing, c.controls[index].second == "Removing")
                    << c.name << " row " << index;
            if (row.control == Row::Control::Tracked) {
                EXPECT_EQ(row.help,
                          "Already tracking \u2018" + row.keyword + "\u2019. Click to stop.")
                    << c.name;
            }
        }
        ASSERT_TRUE(content.trackAll) << c.name;
        // Two untracked suggestions in flight turn the title into "Tracking all…". A single one in
        // flight keeps "Track all", even when it is the last one untracked, because it may have
        // been tracked from its own row.
        EXPECT_EQ(content.trackAll->title, c.trackAllTitle) << c.name;
        // Enabled needs both something left to track and nothing in flight: "all tracked" fails
        // the first condition, "untracking" the second.
        EXPECT_EQ(content.trackAll->enabled, c.trackAllEnabled) << c.name;
        // The singular is used for exactly 1, so with everything tracked the help reads "0
        // suggestions".
        EXPECT_EQ(content.trackAll->help,
                  QString("Start tracking the %1 %2 here you don\u2019t track yet.")
                      .arg(c.untracked)
                      .arg(c.untracked == 1 ? "suggestion" : "suggestions"))
            << c.name;
        // One keyword in flight disables the whole panel, whether or not a row matches it: "a" in
        // flight leaves the row "A" titled "Track", yet the panel is disabled.
        EXPECT_EQ(content.enabled, c.inFlight.isEmpty()) << c.name;
        // The same line appears for tracking and untracking, since it depends on the list in
        // flight alone.
        EXPECT_EQ(content.statusLine, c.inFlight.isEmpty()
                                          ? std::nullopt
                                          : std::optional<QString>("Saving search positions\u2026"))
            << c.name;
    }
}

TEST(SuggestionsPanel, WithoutAnAppOnlyAnalysisAndComparison)
{
    Input input = withApp({"a", "b"});
    input.appName.reset();
    // A tracked keyword is left in on purpose: without an app even that row gets no control, so
    // the missing app outranks the tracked set.
    input.tracked = {"a"};
    const SuggestionsPanel::Content content = SuggestionsPanel::content(input);
    EXPECT_EQ(content.intro, "Compare to find the best keywords.");
    for (const Row &row : content.rows)
        EXPECT_EQ(row.control, Row::Control::None) << row.keyword.toStdString();
    EXPECT_FALSE(content.trackAll);
    EXPECT_FALSE(content.showsViewTracked);
    // Comparing needs no app, so it stays available when the tracking controls are gone.
    EXPECT_TRUE(content.compare.enabled);
}

TEST(SuggestionsPanel, BusyStatesDisableEverythingAndAComparisonShowsItsProgress)
{
    // loading is the analysis of a search term and bulkLoading the comparison. The two are set
    // separately, and batch can be present with either.
    struct Case {
        const char *name;
        bool loading;
        bool bulkLoading;
        std::optional<AppState::BatchProgress> batch;
        QString compareTitle;
        QString batchText;
        std::optional<QString> statusLine;
    } cases[] = {
        {"analysing", true, false, std::nullopt, "Compare all", {}, std::nullopt},
        {"comparing before any progress",
         false,
         true,
         std::nullopt,
         "Comparing\u2026",
         {},
         "Comparing 3 keywords\u2026 Results will appear below."},
        {"comparing with progress", false, true, AppState::BatchProgress{4, 12, "Scoring"},
         "Comparing\u2026", "4/12 \u00B7 Scoring",
         "Comparing 3 keywords\u2026 Results will appear below."},
        {"progress shows only while comparing",
         true,
         false,
         AppState::BatchProgress{1, 2, "x"},
         "Compare all",
         {},
         std::nullopt},
    };
    for (const Case &c : cases) {
        Input input = withApp({"a", "b"});
        input.loading = c.loading;
        input.bulkLoading = c.bulkLoading;
        input.batch = c.batch;
        const SuggestionsPanel::Content content = SuggestionsPanel::content(input);
        EXPECT_FALSE(content.enabled) << c.name;
        EXPECT_FALSE(content.compare.enabled) << c.name;
        // Dereferenced without a check, which relies on withApp giving an app name and the
        // suggestions not being empty.
        EXPECT_FALSE(content.trackAll->enabled) << c.name;
        EXPECT_EQ(content.compare.title, c.compareTitle) << c.name;
        // Progress is shown just while comparing: {4, 12, "Scoring"} becomes "4/12 · Scoring", but
        // {1, 2, "x"} during an analysis is dropped.
        EXPECT_EQ(content.batch.has_value(), !c.batchText.isEmpty()) << c.name;
        EXPECT_EQ(content.batchText, c.batchText) << c.name;
        // The 3 in the text is the comparison count from withApp: two suggestions and the search
        // term. An analysis disables the panel as well but gives no status line.
        EXPECT_EQ(content.statusLine, c.statusLine) << c.name;
    }
}

TEST(SuggestionsPanel, AStorefrontWithoutANameShowsItsCode)
{
    Input input = withApp({"a"});
    input.storefront = QStringLiteral("zz");
    // The code is given in small letters and shown in capitals. The pattern starts at the closing
    // quote of the keyword, so it checks the place in the sentence too.
    EXPECT_TRUE(SuggestionsPanel::content(input).rows.front().help.contains("\u2019 in ZZ now,"));
}

TEST(TrackedToggle, LookFollowsBusyPointerAndEnabled)
{
    using Look = TrackedToggle::Look;
    // Hovering offers "Untrack" only when the toggle is enabled and not busy. Busy decides the
    // text and removes the icon, but the colour still follows the pointer: busy, hovered and
    // enabled gives "Removing…" in the secondary colour.
    struct Case {
        bool busy, hover, enabled;
        Look look;
    } cases[] = {
        {false, false, true, {"Tracked", Icon::Checkmark, Theme::success}},
        {false, true, true, {"Untrack", Icon::Xmark, Theme::secondary}},
        {false, true, false, {"Tracked", Icon::Checkmark, Theme::success}},
        {true, false, false, {"Removing\u2026", std::nullopt, Theme::success}},
        {true, true, true, {"Removing\u2026", std::nullopt, Theme::secondary}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackedToggle::look(c.busy, c.hover, c.enabled), c.look)
            << c.busy << c.hover << c.enabled;
}

TEST(TrackedToggle, ThePointerOffersUntrackOnlyWhileEnabled)
{
    // Declared before the toggle, whose callback holds a reference to it, so it outlives the
    // toggle.
    int clicks = 0;
    TrackedToggle toggle(false, [&] { ++clicks; });
    toggle.show();
    // Taken while the label is still "Tracked", for comparison after the pointer has changed it.
    const int width = toggle.width();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&toggle, &enter);
    EXPECT_EQ(toggle.text(), "Untrack");
    EXPECT_EQ(toggle.labelColor(), Theme::secondary);
    EXPECT_EQ(toggle.width(), width) << "the label change does not move the row";

    // The pointer is still inside. Disabling hides the offer to untrack but does not forget the
    // hover, so enabling again brings "Untrack" back without a new enter event.
    toggle.setEnabled(false);
    EXPECT_EQ(toggle.text(), "Tracked");
    EXPECT_EQ(toggle.labelColor(), Theme::success);
    toggle.setEnabled(true);
    EXPECT_EQ(toggle.text(), "Untrack");
    toggle.click();
    EXPECT_EQ(clicks, 1);

    // Ends the hover, so the busy label below is checked without the pointer over the toggle.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&toggle, &leave);
    EXPECT_EQ(toggle.text(), "Tracked");
    toggle.setBusy(true);
    EXPECT_EQ(toggle.text(), "Removing\u2026");
}

} // namespace
