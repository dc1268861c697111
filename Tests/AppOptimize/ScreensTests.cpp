/*
 * Renders the optimize panels and the whole tab to images, in light and dark, and asserts the
 * texts, buttons and positions behind them. Where a test needs research, its state answers through
 * answerFor, which picks a canned reply by tool name, so runs end without a call being answered by
 * hand. The audit's debounce runs on a manual clock that the test advances itself; other waits
 * poll until a condition holds. The theme is one object shared by the tests, so whatever switches
 * it to dark relies on a later reset to light.
 */
#include "OptimizeFixture.h"

#include "Kit/AppearancePreference.h"
#include "Kit/EmptyState.h"
#include "Kit/Theme.h"
#include "Changes/MetadataBudgetCard.h"
#include "Changes/ReleasePanel.h"
#include "Listing/ListingLintPanel.h"
#include "Optimize/MetadataSuggestionsPanel.h"
#include "Optimize/OptimizeView.h"
#include "Optimize/PortfolioAuditPanel.h"
#include "Optimize/TargetingIdeasView.h"
#include "Storage/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A tool without a branch here gets an empty object, so its caller sees an answer with missing
// fields, not a failed call.
JSONValue answerFor(const QString &tool)
{
    if (tool == "suggest_metadata")
        return json(researchAnswer);
    // Two findings and one skipped rule: the audit test reads these counts back as "2 checks need
    // attention · 1 checks skipped".
    if (tool == "lint_listing")
        return json(R"({"score": 72, "score_note": "Heuristic score, not an Apple metric.",
                        "findings": [{"rule": "a", "level": "warning", "field": "subtitle", "message": "The subtitle repeats the name."},
                                     {"rule": "b", "level": "tip", "field": "keywords", "message": "Room for 70 more bytes."}],
                        "skipped": [{"rule": "promo_empty", "reason": "Promotional text is not public."}]})");
    // The only finding is a warning, since the audit test expects the accepted draft to stay
    // stageable after this check.
    if (tool == "lint_draft")
        return json(R"({"score": 88, "findings": [{"rule": "s", "level": "warning", "field": "subtitle", "message": "The subtitle ends with a list of words."}]})");
    if (tool == "propose_listing_change")
        return changeAnswer("chg_shot");
    // Wraps the same change, under the same id, that propose_listing_change returns, so a list
    // read after staging agrees with the proposal.
    if (tool == "list_changes")
        return json(QByteArray(R"({"changes": [)") + changeAnswer("chg_shot")["change"].serialize() + "]}");
    return JSONValue(JSONValue::Object{});
}

} // namespace

class Screens : public OptimizeTest {
protected:
    // A failed ASSERT leaves a test early, possibly while the theme is dark, and the last test
    // ends in dark on purpose. Resetting here keeps either from colouring the next test's images.
    void TearDown() override
    {
        Theme::shared().setPreference(AppearancePreference::Light);
        OptimizeTest::TearDown();
    }

    // The connection flag is set before the state is handed out, so panels built on it start out
    // with App Store Connect connected.
    std::unique_ptr<AppState> answeringRoot()
    {
        auto root = makeRoot(false, std::nullopt, [](const QString &tool, const JSONValue::Object &) { return answerFor(tool); });
        root->connections().setAscConnected(true);
        return root;
    }

    // Events are processed before each shot so that queued layout and restyling reach the image.
    // The dark picture takes the same name with "-dark" added, and the theme ends light whatever
    // it was before.
    void shootBoth(QWidget &widget, const QString &name, int width)
    {
        QApplication::processEvents();
        shoot(widget, name, width);
        Theme::shared().setPreference(AppearancePreference::Dark);
        QApplication::processEvents();
        shoot(widget, name + "-dark", width);
        Theme::shared().setPreference(AppearancePreference::Light);
    }
};

TEST_F(Screens, TheAuditBeforeARunAfterItAndWithItsStagedProposal)
{
    auto root = answeringRoot();
    // With this clock the debounce passes only on advance(), so the moment between an edit and its
    // check can be asserted without a race.
    auto clock = std::make_shared<ManualClock>();
    PortfolioAuditPanel panel(root.get(), pulse, ErrorToastCenter::shared(), clock);
    panel.resize(900, 600);
    panel.show();
    ASSERT_TRUE(panel.runButton());
    const QStringList before = panel.shownTexts();
    EXPECT_TRUE(before.contains("Uses available listing and research details. Private keywords, unavailable search volume and unobserved rankings stay marked as missing."));
    shootBoth(panel, "optimize-audit-not-run", 900);

    await(panel.store().runAudit());
    ASSERT_TRUE(panel.store().kept().ran) << errorText(panel.store().error()).value_or("").toStdString();
    QApplication::processEvents();
    // The research offers three proposals: the subtitle is accepted, the keywords are rejected and
    // the title is left undecided. Only the first counts, hence "Stage 1 accepted change" below.
    ASSERT_TRUE(panel.acceptButton("subtitle"));
    panel.acceptButton("subtitle")->click();
    panel.rejectButton("keywords")->click();
    // Advancing by the whole debounce lets the check of the draft start, but its answer still
    // comes through the event loop, so the wait after it is needed.
    clock->advance(PortfolioAuditStore::debounce);
    ASSERT_TRUE(waitUntil([&] { return panel.store().kept().draftLint.has_value(); }));
    QApplication::processEvents();
    ASSERT_TRUE(panel.stageButton());
    EXPECT_EQ(panel.stageButton()->text(), "Stage 1 accepted change");
    EXPECT_TRUE(panel.stageButton()->isEnabled());
    const QStringList shown = panel.shownTexts();
    EXPECT_TRUE(shown.contains("Edited draft linted"));
    EXPECT_TRUE(shown.contains("Accepted for review"));
    EXPECT_TRUE(shown.contains("Listing health · heuristic, not an Apple metric"));
    EXPECT_TRUE(shown.contains("2 checks need attention · 1 checks skipped"));
    shootBoth(panel, "optimize-audit-results", 900);

    // Typing in a proposal keeps its editor and checks again.
    QPlainTextEdit *editor = panel.proposedEditor("subtitle");
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->insertPlainText("!");
    // Runs whatever the edit queued, so that a rebuild put off to the event loop would show up in
    // the pointer comparison that follows.
    QApplication::processEvents();
    EXPECT_EQ(panel.proposedEditor("subtitle"), editor) << "the card is not rebuilt under the user";
    EXPECT_FALSE(panel.stageButton()->isEnabled()) << "the edited text is not checked yet";
    clock->advance(PortfolioAuditStore::debounce);
    ASSERT_TRUE(waitUntil([&] { return panel.store().canStage(); }));

    // Staging goes through the store and not the button so that its end can be awaited; the card
    // may appear later still, which the next wait covers.
    await(panel.store().stageAccepted());
    ASSERT_TRUE(waitUntil([&] { return panel.changeCard() != nullptr; }));
    shootBoth(panel, "optimize-audit-staged", 900);
}

TEST_F(Screens, TheSuggestionsWithAReviewedDraft)
{
    auto root = answeringRoot();
    MetadataSuggestionsPanel panel(root.get(), pulse);
    panel.resize(900, 600);
    panel.show();
    // Nothing here starts the research by hand, so this wait spans the whole run; on a timeout the
    // message tells a failed run from one still loading.
    ASSERT_TRUE(waitUntil([&] { return panel.targeting() != nullptr; }, 5000))
        << errorText(panel.store().error()).value_or("no error").toStdString() << " loading " << panel.store().loading();
    // The answer lists four sources. The plain http address, the javascript one and the number 7
    // are dropped, which leaves one link.
    EXPECT_EQ(panel.shownLinks(), (QList<QUrl>{QUrl("https://developer.apple.com/app-store/search/")}));
    const QStringList shown = panel.shownTexts();
    EXPECT_TRUE(shown.contains("Storefront: US · Listing language: en-US. Research and drafting never write to App Store Connect."));
    EXPECT_TRUE(shown.contains("Compared with 0 apps Apple lists as similar"));
    TargetingIdeasView *targeting = panel.targeting();
    ASSERT_TRUE(targeting->reviewButton(0, 0));
    // Indices are recommendation, then candidate: 0, 0 is the subtitle suggestion, whose text the
    // editor must then hold.
    targeting->reviewButton(0, 0)->click();
    QApplication::processEvents();
    ASSERT_TRUE(targeting->editor());
    EXPECT_EQ(targeting->editor()->text(), "Steps, runs and calories");
    EXPECT_TRUE(targeting->primaryButton()->isEnabled());
    // The unit depends on the field: the subtitle counts characters, the keywords count UTF-8
    // bytes. "é" takes two bytes, so fifty of them fill all 100.
    EXPECT_EQ(TargetingIdeasView::counter("subtitle", targeting->editor()->text()), "24/30 characters");
    EXPECT_EQ(TargetingIdeasView::counter("keywords", QString("é").repeated(50)), "100/100 bytes");
    // The folds are found by the start of their captions. The list is taken once before the loop,
    // so widgets that a click creates are not visited.
    for (QAbstractButton *fold : panel.findChildren<QAbstractButton *>()) {
        if (fold->text().startsWith("▸ Language") || fold->text().startsWith("▸ Additional"))
            fold->click();
    }
    EXPECT_TRUE(panel.shownTexts().contains("Words they use that you don't"));
    shootBoth(panel, "optimize-suggestions", 900);
}

TEST_F(Screens, WithoutAnAppTheTabOffersToAddOne)
{
    auto root = quietRoot();
    OptimizeView view(*root);
    view.resize(900, 500);
    view.show();
    auto *empty = view.findChild<EmptyState *>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel()->text(), "Add your app first");
    shootBoth(view, "optimize-no-app", 900);
    // The button only navigates: it leads to the overview, and no app may end up selected by it.
    empty->actionButton()->click();
    EXPECT_EQ(root->navigation().route(), Route::Overview);
    EXPECT_FALSE(root->selectedAppID());
}

TEST_F(Screens, TheTabStacksItsPanelsForTheSelectedApp)
{
    // The app is stored before the state is made and selected before the view is built, because
    // the view's panels are asserted right after its construction.
    storeApps({pulse.id});
    auto root = answeringRoot();
    root->setSelectedAppID(pulse.id);
    OptimizeView view(*root);
    ASSERT_TRUE(view.audit());
    ASSERT_TRUE(view.suggestions());
    view.resize(1100, 740);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.suggestions()->targeting() != nullptr; }, 5000));
    // The five panels of the app, one below the other in their order, 16 points apart, all
    // starting at the column's leading edge.
    const QList<QWidget *> panels{view.audit(), view.findChild<MetadataBudgetCard *>(),
                                  view.findChild<ListingLintPanel *>(), view.suggestions(),
                                  view.findChild<ReleasePanel *>()};
    // findChild gives null for a panel that isn't there, so each pointer is checked before the
    // next loop dereferences it.
    for (QWidget *panel : panels)
        ASSERT_NE(panel, nullptr);
    for (qsizetype i = 1; i < panels.size(); ++i) {
        SCOPED_TRACE(panels[i]->metaObject()->className());
        EXPECT_EQ(panels[i]->parentWidget(), panels[0]->parentWidget());
        EXPECT_TRUE(panels[i]->isVisible());
        // y() is relative to the parent, so the gap means something only because the parents were
        // found equal above. A panel at 0 with a height of 200 puts the next one at 216.
        EXPECT_EQ(panels[i]->y() - (panels[i - 1]->y() + panels[i - 1]->height()), 16);
        EXPECT_EQ(panels[i]->x(), panels[0]->x());
    }
    // These shots have a fixed height as well as a width, unlike those of shootBoth, so they go
    // straight to renderToPNG.
    renderToPNG(view, "optimize-tab", QSize(1100, 740));
    Theme::shared().setPreference(AppearancePreference::Dark);
    QApplication::processEvents();
    renderToPNG(view, "optimize-tab-dark", QSize(1100, 740));
}
