/*
 * Checks the onboarding story arts in two ways: by drawing them from the sample story and
 * comparing or saving the pictures, and by asking them for their beats, texts and geometry at
 * chosen times. Time is mostly set by hand with setTime, so a beat can be probed just before and
 * at its start. The gaps card is built whole, since its stage also holds the heading, keyword rows
 * and button. Helpers make an art from the sample snapshot and short competitor lists. The picture
 * tests need a running GUI platform, and the keyboard test an active window.
 */
#include "StoryArtSupport.h"
#include "Support/Gui/GuiTestSupport.h"

#include "EngineOnboarding/OnboardingSample.h"
#include "Kit/HButton.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/OnboardingCardView.h"
#include "Onboarding/StoryCardFrame.h"
#include "StoryArt/ArtPaint.h"
#include "StoryArt/CompetitorsArt.h"
#include "StoryArt/GapKeywordRow.h"
#include "StoryArt/GapsStage.h"
#include "StoryArt/ListingArt.h"
#include "StoryArt/MarketsArt.h"
#include "StoryArt/RanksArt.h"
#include "StoryArt/ReviewsArt.h"
#include "StoryArt/RewriteArt.h"
#include "StoryArt/StoreListing.h"
#include "StoryArt/StoryArts.h"
#include "StoryArt/WatchingArt.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const OnboardingApp &sampleApp() { return OnboardingSample::app(); }

// Null when the factory gives nothing or a widget that is not a StoryArt, so a caller checks the
// result before using it.
std::unique_ptr<StoryArt> sampleArt(OnboardingCard card)
{
    return std::unique_ptr<StoryArt>(
        qobject_cast<StoryArt *>(StoryArts::make(card, OnboardingSample::snapshot(), sampleApp())));
}

QString cardName(OnboardingCard card)
{
    // Indexed by the card's raw value, so the order must follow the enum. A ninth card would read
    // past the end until it gets a name here.
    static const char *names[] = {"listing", "ranks", "competitors", "gaps", "rewrite", "reviews", "markets", "watching"};
    return QString::fromLatin1(names[rawValue(card)]);
}

// Sets just the id, the name and the overlap that placement sorts by; the remaining optional
// values stay empty.
CompetitorStory::Competitor competitor(std::int64_t id, const QString &name, std::optional<std::int64_t> shared)
{
    return {id, name, std::nullopt, shared, std::nullopt, std::nullopt};
}

QStringList placedNames(const std::vector<CompetitorStory::Competitor> &list)
{
    QStringList out;
    // Placement returns indexes into the list, not competitors, so the names are looked up in the
    // order the indexes come.
    for (const std::size_t i : CompetitorsArt::placement(list))
        out << list[i].name;
    return out;
}

} // namespace

// Every art but the gaps stage, from the sample story: the pictures a person looks at, and the
// rule that reduce motion shows the final picture from the first frame.
TEST(StoryArtScreens, EveryArtDrawsItsFinalPictureUnderReduceMotion)
{
    for (const OnboardingCard card : allOnboardingCards()) {
        if (card == OnboardingCard::Gaps)
            continue;
        SCOPED_TRACE(cardName(card).toStdString());
        std::unique_ptr<StoryArt> art = sampleArt(card);
        ASSERT_NE(art, nullptr);
        for (const Appearance appearance : {Appearance::Light, Appearance::Dark}) {
            const QString suffix = appearance == Appearance::Dark ? "-dark" : "-light";
            // The second appearance reuses the same art, so motion is turned back on and time
            // reset before the starting picture is taken.
            art->setReduceMotion(false);
            art->setTime(0);
            const QImage start = drawArt(*art, appearance);
            art->setTime(art->duration());
            const QImage settled = drawArt(*art, appearance);
            // Time goes back to 0 before motion is reduced. Left at the full duration, the
            // comparison would pass even if reduce motion did nothing.
            art->setTime(0);
            art->setReduceMotion(true);
            const QImage reduced = drawArt(*art, appearance);
            // Something moves in every art, and it ends where reduce motion starts.
            EXPECT_GT(differingPixels(start, settled), 500);
            // An exact match is required, so painting must depend on nothing but time, motion,
            // appearance and the story. One pixel of random or clock-driven drawing would fail
            // here.
            EXPECT_EQ(differingPixels(settled, reduced), 0);

            // Forty more each way leaves a margin of twenty round the design box, so the art need
            // not shrink to fit.
            const QSize room = (art->designSize() + QSizeF(40, 40)).toSize();
            shootArt(*art, "story-art-" + cardName(card) + "-reduced" + suffix, appearance, room);
            art->setReduceMotion(false);
            art->setTime(1.2);
            shootArt(*art, "story-art-" + cardName(card) + "-moving" + suffix, appearance, room);
        }
    }
}

// The gaps card as the deck builds it: the stage stands in for the whole shell, with the
// card's heading, the keywords, the note and the next button in its left column.
TEST(StoryArtScreens, TheGapsCardLaysItselfOutBesideThePhone)
{
    // The cards draw in the dark scheme whatever the window's.
    const Appearance appearance = Appearance::Dark;
    {
        // Declared before the surface, because the card's callback holds a reference to it and
        // must not outlive it.
        int nexts = 0;
        OnboardingCardView::Options options;
        options.gated = false;
        options.next = [&nexts] { ++nexts; };
        auto surface = std::make_unique<OnboardingCardSurface>();
        auto *inside = new QVBoxLayout(surface.get());
        inside->setContentsMargins(10, 10, 10, 10);
        auto *card = new OnboardingCardView(OnboardingCard::Gaps, OnboardingSample::snapshot(), sampleApp(),
                                            std::move(options));
        inside->addWidget(card);
        GapsStage *stage = card->gapsStage();
        ASSERT_NE(stage, nullptr);
        // A keyword shows for 2.6 seconds, so 3 seconds is inside the second one's turn and the
        // selected index below is 1.
        stage->phone()->setTime(3);
        // The surface is not a StoryArt, so the appearance passed here colours just the backdrop
        // behind it.
        const QImage image = shootArt(*surface, "story-art-gaps-card", appearance, QSize(1100, 680));
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(stage->phone()->selected(), 1);

        // The shot has hidden the surface again, so isVisible would be false for everything.
        // isVisibleTo asks whether a widget would show if the card did.
        EXPECT_FALSE(card->shell()->isVisibleTo(card)) << "no shell heading or Continue under the stage";
        const QList<CardHeading *> headings = card->findChildren<CardHeading *>();
        const auto shown = [card](QWidget *widget) { return widget->isVisibleTo(card); };
        // The card can hold more than one heading, as the hidden shell may keep its own, so just
        // those not hidden within the card are counted.
        ASSERT_EQ(std::count_if(headings.begin(), headings.end(), shown), 1);
        CardHeading *heading = *std::find_if(headings.begin(), headings.end(), shown);
        EXPECT_EQ(heading->titleLabel()->text(), "Keyword gaps");
        EXPECT_EQ(heading->subtitleLabel()->text(), "Your rivals show up for searches you're missing.");
        QList<HButton *> buttons = stage->findChildren<HButton *>("next");
        ASSERT_EQ(buttons.size(), 1);
        HButton *next = buttons.front();
        EXPECT_EQ(next->text(), "Continue");

        // Left column, top to bottom: heading, keywords (with the note), button; the phone right of it.
        const auto box = [stage](QWidget *widget) { return QRect(widget->mapTo(stage, QPoint()), widget->size()); };
        // The widgets have different parents, so their rectangles are first mapped into the
        // stage's coordinates. mapTo needs the stage to be an ancestor of each.
        const QRect title = box(heading), keywords = box(stage->keywords()), button = box(next),
                    phone = box(stage->phone());
        EXPECT_LT(title.bottom(), keywords.top());
        EXPECT_LT(keywords.bottom(), button.top());
        EXPECT_EQ(title.left(), 48);
        EXPECT_EQ(button.left(), 48);
        // The widest of the three left-hand items must still end before the phone begins, so a
        // long title or keyword cannot run under it.
        EXPECT_LT(std::max({title.right(), keywords.right(), button.right()}), phone.left());
        EXPECT_GT(phone.height(), button.bottom() - title.top()) << "the phone is the card's full height";
        next->click();
        EXPECT_EQ(nexts, 1);
    }
}

// The keyword rows are buttons: each takes the keyboard focus, is read as its text and as
// selected while its search shows, and a click, Space or Return picks it (which stops the walk).
TEST(StoryArtScreens, TheGapsKeywordRowsAreButtonsForTheKeyboard)
{
    auto surface = std::make_unique<OnboardingCardSurface>();
    auto *inside = new QVBoxLayout(surface.get());
    OnboardingCardView::Options options;
    options.gated = false;
    auto *card = new OnboardingCardView(OnboardingCard::Gaps, OnboardingSample::snapshot(), sampleApp(),
                                        std::move(options));
    inside->addWidget(card);
    GapsStage *stage = card->gapsStage();
    ASSERT_NE(stage, nullptr);
    surface->resize(1100, 680);
    surface->show();
    surface->activateWindow();
    // A widget has keyboard focus only in the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(surface.get()));
    // Set after the wait, so that any time the clock gained while the window was opening does not
    // count.
    stage->phone()->setTime(0);
    const std::vector<GapKeywordRow *> &rows = stage->keywords()->rows();
    ASSERT_EQ(rows.size(), 3u);
    // A missing interface gives a text that matches no expected name, so the check fails with a
    // readable message rather than a crash.
    const auto read = [](QWidget *widget, QAccessible::Text text) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(text) : QStringLiteral("no interface");
    };
    const QStringList names{"plant care reminder, 4 rivals", "plant identifier, 3 rivals", "garden planner, 3 rivals"};
    // Checks the phone and the three rows together, since the selection shows in both and a change
    // that updates one alone must fail.
    const auto expectSelected = [&](int selected) {
        EXPECT_EQ(stage->phone()->selected(), selected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read(rows[std::size_t(i)], QAccessible::Name), names[i]);
            EXPECT_EQ(read(rows[std::size_t(i)], QAccessible::Description),
                      i == selected ? QStringLiteral("Selected") : QString())
                << "row " << i << " with " << selected << " selected";
        }
    };
    expectSelected(0);
    for (GapKeywordRow *row : rows) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::Button);
        // Tab focus is asked for by its bit, as a policy such as StrongFocus includes click focus
        // too.
        EXPECT_NE(row->focusPolicy() & Qt::TabFocus, 0);
    }

    // The walk moves the selection, and what the rows read follows it.
    stage->phone()->setTime(GapsPhone::walkSeconds + 0.1);
    expectSelected(1);

    // Tab reaches each row in turn; Space picks the focused one, Return another.
    rows[0]->setFocus(Qt::TabFocusReason);
    // The key events go to a named row, so each step first asserts that the row really has the
    // focus; otherwise Tab could appear to work from the wrong place.
    ASSERT_TRUE(rows[0]->hasFocus());
    QTest::keyClick(rows[0], Qt::Key_Tab);
    ASSERT_TRUE(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Tab);
    ASSERT_TRUE(rows[2]->hasFocus());
    QTest::keyClick(rows[2], Qt::Key_Space);
    // The pick marks the phone as touched, which is what keeps later time changes from moving the
    // selection.
    EXPECT_TRUE(stage->phone()->touched());
    expectSelected(2);
    ASSERT_TRUE(rows[2]->hasFocus());
    renderToPNG(*surface, "story-art-gaps-card-keyword-focused", QSize(1100, 680));
    // Focus moves back by itself here; the selection must stay on the third row until Return is
    // pressed.
    rows[0]->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(rows[0], Qt::Key_Return);
    expectSelected(0);
    // An untouched walk would be on its last row by 100 seconds. Staying on the first shows that
    // the pick holds.
    stage->phone()->setTime(100);
    expectSelected(0);

    // A click on a row picks it.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    expectSelected(1);
    EXPECT_TRUE(stage->phone()->summary().startsWith("App Store search for plant identifier."));
}

TEST(StoryArtFrame, FitsDownNeverUpAndTheClockRunsOnlyWhenMotionIsAllowed)
{
    std::unique_ptr<StoryArt> art = sampleArt(OnboardingCard::Markets);
    // The design box is 660 by 250. In a widget twice as wide and four times as high the scale
    // stays 1 and the box is centred, so its middle (330, 125) lands on the widget's middle (660,
    // 500).
    art->resize(1320, 1000);
    EXPECT_DOUBLE_EQ(art->fitScale(), 1);
    EXPECT_EQ(art->designToWidget().map(QPointF(330, 125)), QPointF(660, 500));
    art->resize(330, 400);
    // Width allows 330 / 660 = 0.5 and height 400 / 250 = 1.6; the smaller wins, so the whole
    // design fits.
    EXPECT_DOUBLE_EQ(art->fitScale(), 0.5);
    art->resize(0, 0);
    // An empty widget gives scale 0 rather than a division error or a negative size.
    EXPECT_DOUBLE_EQ(art->fitScale(), 0);

    art->resize(660, 250);
    art->setReduceMotion(false);
    art->show();
    // The clock follows visibility: showing starts it and hiding stops it, so a card out of sight
    // does no work.
    EXPECT_TRUE(art->clockRunning());
    art->hide();
    EXPECT_FALSE(art->clockRunning());
    art->setReduceMotion(true);
    art->show();
    EXPECT_FALSE(art->clockRunning());
    // Under reduce motion the art reports its last beat at once, without the clock having to reach
    // it.
    EXPECT_EQ(qobject_cast<MarketsArt *>(art.get())->beat(), 4);
}

TEST(StoryArtFrame, BeatsAndConnector)
{
    // The numbers are waits between beats, not start times, so the beats start at 0.5 and 0.5 +
    // 0.35 = 0.85. A beat counts from its exact start.
    const ArtMotion::Beats beats({0.5, 0.35});
    EXPECT_EQ(beats.step(0.49), 0);
    EXPECT_EQ(beats.step(0.5), 1);
    EXPECT_EQ(beats.step(0.84), 1);
    EXPECT_EQ(beats.step(0.85), 2);
    // An infinite time settles on the last beat instead of running past it.
    EXPECT_EQ(beats.step(std::numeric_limits<double>::infinity()), 2);
    // Progress into beat 2 is 0 before it starts at 0.85, and stops at 1 however late the time.
    EXPECT_EQ(beats.toward(2, 0.8), 0);
    EXPECT_EQ(beats.toward(2, 10), 1);

    EXPECT_TRUE(ArtPaint::connector(QRectF(0, 0, 100, 68), 0, 68, 12).isEmpty());
    // Three rows of 68 with gaps of 12 make 3 * 68 + 2 * 12 = 228. The curves leave from half of
    // that, 114, and end at the row centres 34, 114 and 194, which are 80 apart.
    const QPainterPath fan = ArtPaint::connector(QRectF(0, 0, 100, 228), 3, 68, 12);
    const QList<QPolygonF> curves = fan.toSubpathPolygons();
    ASSERT_EQ(curves.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(curves[i].first(), QPointF(0, 114));
        EXPECT_EQ(curves[i].last(), QPointF(100, 34 + 80 * i));
    }
    EXPECT_TRUE(ArtPaint::trimmed(fan, 0).isEmpty());
}

TEST(CompetitorsArt, PlacesByOverlapWithTiesInReverseListOrder)
{
    // Lowest overlap comes first. In the second case B has no measure and counts as -1, so it
    // leads; A and C tie on 2 and the later one, C, goes before A. When nothing is measured the
    // list order is kept.
    struct Case {
        const char *what;
        std::vector<CompetitorStory::Competitor> list;
        QStringList placed;
    } cases[] = {
        {"two", {competitor(1, "A", 3), competitor(2, "B", 1)}, {"B", "A"}},
        {"none counts as -1, ties reversed",
         {competitor(1, "A", 2), competitor(2, "B", std::nullopt), competitor(3, "C", 2)},
         {"B", "C", "A"}},
        {"unmeasured keeps its order", {competitor(1, "A", std::nullopt), competitor(2, "B", std::nullopt)}, {"A", "B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placedNames(c.list), c.placed);
    }
    // A lone competitor sits in the middle, 350; two sit at the ends, 70 and 630, whose midpoint
    // is again 350.
    EXPECT_EQ(CompetitorsArt::axisX(0, 1), 350);
    EXPECT_EQ(CompetitorsArt::axisX(0, 2), 70);
    EXPECT_EQ(CompetitorsArt::axisX(1, 2), 630);
    EXPECT_EQ(CompetitorsArt::ratingText(4.56), "4.6");
    EXPECT_EQ(CompetitorsArt::ratingText(4), "4.0");

    // Spoken in story order; above the axis at even places, below at odd.
    CompetitorsArt art({competitor(1, "A", 3), competitor(2, "B", 1)}, sampleApp(), std::nullopt);
    EXPECT_EQ(art.summary(), "Competitors in this space: A; B");
    const QRectF plot = art.anchors().value("plot");
    // B shares less than A, so it takes place 0 at the left end even though it is second in the
    // story; A goes to the right end.
    EXPECT_EQ(art.anchors().value("c:2").center(), plot.topLeft() + QPointF(70, 76));
    EXPECT_EQ(art.anchors().value("c:1").center(), plot.topLeft() + QPointF(630, 224));
}

TEST(ListingArt, FindingsPointAtTheirPartOfThePage)
{
    // The label's case does not matter, and "App NAME" is matched by a word inside it. A label
    // that fits no named part, such as "Promo text", falls to the meta line.
    struct Case {
        const char *label;
        const char *field;
    } cases[] = {{"Subtitle", "subtitle"}, {"Title", "title"}, {"App NAME", "title"},
                 {"Screenshots", "shots"}, {"Keywords", "meta"}, {"Promo text", "meta"}};
    for (const Case &c : cases)
        EXPECT_EQ(ListingArt::field({"m", c.label, "tip"}), c.field) << c.label;

    ListingStory story{60, "Needs work",
                       {{"One", "Subtitle", "tip"}, {"Two", "Subtitle", "tip"}, {"Three", "Keywords", "tip"},
                        {"Four", "Title", "tip"}, {"Five", "Title", "tip"}},
                       0, 0, 0};
    ListingArt art(story, "Leaf", std::nullopt, std::nullopt);
    // Five findings go in and the first three are kept, so the two on the title appear neither in
    // the summary nor as connectors.
    EXPECT_EQ(art.findings(), 3);
    EXPECT_EQ(art.summary(), "Leaf. Listing score 60 out of 100, an estimate. Subtitle: One Subtitle: Two Keywords: Three");
    // Two findings on one field start from one point; each ends at its own bullet.
    const QHash<QString, QRectF> anchors = art.anchors();
    const QPainterPath first = *art.connectorPath(0);
    const QPainterPath second = *art.connectorPath(1);
    EXPECT_EQ(first.pointAtPercent(0), second.pointAtPercent(0));
    // A connector starts 6 to the right of its field's box and ends 8 to the left of its bullet,
    // both at mid-height.
    EXPECT_EQ(first.pointAtPercent(0), QPointF(anchors["f:subtitle"].right() + 6, anchors["f:subtitle"].center().y()));
    EXPECT_EQ(second.pointAtPercent(1), QPointF(anchors["i:1"].left() - 8, anchors["i:1"].center().y()));
    // Index 3 is one past the last finding shown, and gives no path instead of reading beyond the
    // list.
    EXPECT_FALSE(art.connectorPath(3));
    EXPECT_DOUBLE_EQ(ListingArt::findingTime(2), 4.0);

    // Without a profile the page says so plainly.
    EXPECT_EQ(art.subtitleLine(), "No subtitle yet");
    // With no profile the facts keep their places and show a dash, so the layout need not change.
    const auto bare = art.facts();
    EXPECT_EQ(bare[0], std::make_pair(QString("–"), QString("No ratings")));
    EXPECT_EQ(bare[2], std::make_pair(QString("–"), QString("Languages")));

    AppProfile profile{"Leaf", std::nullopt, "Dev", std::nullopt, "Lifestyle", 4.66, 12345, {}, {"EN"}};
    ListingArt withProfile(ListingStory{}, "Leaf", profile, std::nullopt);
    const auto facts = withProfile.facts();
    EXPECT_EQ(facts[0].first, "4.7 ★");
    // Only the ending is checked, which leaves open how the count 12345 is written.
    EXPECT_TRUE(facts[0].second.endsWith(" ratings"));
    EXPECT_EQ(facts[2], std::make_pair(QString("1"), QString("Language")));
    // With no findings the sentence before them still ends in its separating space.
    EXPECT_EQ(withProfile.summary(), "Leaf. Listing score 0 out of 100, an estimate. ");
}

TEST(RanksArt, TypesTheKeywordOneCharacterAtATime)
{
    const RanksArt::Timeline ten = RanksArt::Timeline::of(10);
    // Typing starts at 0.5 and adds a character every 0.09 seconds, so the tenth comes at 0.5 + 9
    // * 0.09 = 1.31. Results follow 0.44 later and the found row 0.5 after that.
    EXPECT_NEAR(ten.lastCharacter, 1.31, 1e-9);
    EXPECT_NEAR(ten.results, 1.75, 1e-9);
    EXPECT_NEAR(ten.found, 2.25, 1e-9);
    // An empty keyword still gets one step, so the timeline is never without any.
    EXPECT_EQ(RanksArt::Timeline::of(0).steps, 1);

    // An accented letter written as two code points and an emoji are one character each.
    const QString keyword = QString("cafe\u0301 \U0001F331");
    // Four letters, a space and an emoji make 6, although the string holds 8 UTF-16 units. Cutting
    // by units could split the accent from its letter or the emoji in half.
    EXPECT_EQ(RanksArt::characters(keyword), 6);
    EXPECT_EQ(RanksArt::prefix(keyword, 4), QString("cafe\u0301"));

    RankStory story{{{"plant diary", 3}, {"a", 1}, {"b", 2}, {"c", 4}, {"d", 5}, {"e", 6}}};
    RanksArt art(story, sampleApp(), std::nullopt);
    art.setTime(0.49);
    EXPECT_EQ(art.typedAt(art.time()), 0);
    EXPECT_EQ(art.typedAt(0.5), 1);
    EXPECT_EQ(art.typedAt(0.59), 2);
    // Long after typing ends the count stops at the keyword's 11 characters, so a prefix is never
    // asked for beyond its length.
    EXPECT_EQ(art.typedAt(100), 11);
    EXPECT_EQ(art.summary(), "Where you rank. plant diary: number 3. a: number 1. b: number 2. c: number 4. "
                             "d: number 5. e: number 6");
}

TEST(RewriteArt, ComparesWordByWord)
{
    EXPECT_EQ(RewriteArt::words("Habit tracker & planner"), QStringList({"Habit", "tracker", "planner"}));
    EXPECT_EQ(RewriteArt::words("  to-do lists!! "), QStringList({"to", "do", "lists"}));
    // The result lists words of the second text that the first lacks, ignoring case and order.
    // Whole words are compared, so "plan" does not cover "planner", and a repeated word is listed
    // each time it occurs.
    struct Case {
        const char *from, *in;
        QStringList missing;
    } cases[] = {
        {"Plan habits daily", "Daily habits plan", {}},
        {"habit tracker", "Habit Tracker", {}},
        {"plan", "planner plan", {"planner"}},
        {"", "fit fit", {"fit", "fit"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RewriteArt::missing(c.from, c.in), c.missing) << c.from << " / " << c.in;

    const QColor accent(Qt::blue), struck(Qt::red);
    // Matching ignores case, and punctuation stays outside the marked runs. Joined together, the
    // runs must give back the text exactly, so marking changes style and not content.
    const StyledText text = RewriteArt::marked("Fit, fit & more", {"fit"}, true, true, accent, struck);
    EXPECT_EQ(plainText(text), "Fit, fit & more");
    int marked = 0;
    for (const StyledRun &run : text) {
        if (run.semibold) {
            ++marked;
            EXPECT_EQ(run.text.toLower(), "fit");
            EXPECT_EQ(run.color, accent);
        }
    }
    EXPECT_EQ(marked, 2);
    for (const StyledRun &run : RewriteArt::marked("Fit, fit", {"fit"}, false, false, accent, struck))
        EXPECT_FALSE(run.struck);

    RewriteArt art({"subtitle", "", "Focus streaks calm sleep daily", {}}, "Leaf", std::nullopt, std::nullopt);
    // The old subtitle is empty, so there is no word to lose.
    EXPECT_EQ(art.caption(false), "Keeps every word");
    // The caption names the first three of five added words to stay short, while the summary below
    // names them all. The new text is 26 letters and 4 spaces, hence 30/30.
    EXPECT_EQ(art.caption(true), "Adds Focus, streaks, calm · 30/30");
    EXPECT_EQ(plainText(*art.listing(false, 3).subtitle), "No subtitle yet");
    EXPECT_EQ(art.summary(), "Your subtitle now reads empty. Suggested: Focus streaks calm sleep daily. Removed: . "
                             "Added: Focus, streaks, calm, sleep, daily. Preview only.");

    AppProfile profile{"Leaf", QString("Plant diary"), "Dev", std::nullopt, std::nullopt, 4.5, 10, {}, {}};
    // A title rewrite replaces the name alone; the subtitle still comes from the profile.
    RewriteArt title({"title", "Leaf", "Leaf Garden", {}}, "Leaf", std::nullopt, profile);
    const StoreListing l = title.listing(true, 3);
    EXPECT_EQ(l.name, "Leaf Garden");
    EXPECT_EQ(plainText(*l.subtitle), "Plant diary");
    EXPECT_EQ(title.caption(true), "Adds Garden · 11/30");
}

TEST(ReviewsArt, BeatsFollowTheThemesShown)
{
    // Builds n themes with falling counts from 10, so their order by count is also their list
    // order.
    auto themes = [](int n) {
        std::vector<ReviewStory::Theme> out;
        for (int i = 0; i < n; ++i)
            out.push_back({QString("T%1").arg(i), 10 - i});
        return out;
    };
    // Each side has a 0.5 wait for itself and 0.35 for each theme shown. The next two cases show
    // that the side given second plays first: with just the first filled, both 0.5 waits come
    // before its themes.
    EXPECT_EQ(ReviewsArt::waits(ReviewStory{themes(3), themes(3), 0, std::nullopt}),
              std::vector<double>({0.5, 0.35, 0.35, 0.35, 0.5, 0.35, 0.35, 0.35}));
    EXPECT_EQ(ReviewsArt::waits(ReviewStory{themes(3), {}, 0, std::nullopt}),
              std::vector<double>({0.5, 0.5, 0.35, 0.35, 0.35}));
    // Five themes give three waits of 0.35, so a side shows at most three.
    EXPECT_EQ(ReviewsArt::waits(ReviewStory{{}, themes(5), 0, std::nullopt}),
              std::vector<double>({0.5, 0.35, 0.35, 0.35, 0.5}));

    ReviewsArt sample(*OnboardingSample::snapshot().reviews.value());
    EXPECT_EQ(sample.summary(), "What people like: It really helps 31, Easy to use 22, Design and look 12. "
                                "What people don't like: Sync and lost data 14, Subscriptions and billing 9, "
                                "Bugs and crashes 6.");
    ReviewsArt empty(ReviewStory{});
    EXPECT_EQ(empty.summary(), "What people like: . What people don't like: .");
    // With no themes the two sides still take a beat each, so the last beat is 2.
    EXPECT_EQ(empty.lastBeat(), 2);
}

TEST(MarketsArt, CaptionConnectorAndSpokenList)
{
    auto markets = [](int n) {
        std::vector<MarketStory::Market> out{{"JP", "Japan", "Japanese"}, {"DE", "Germany", "German"},
                                             {"FR", "France", "French"}};
        // The list holds three markets, so n must be 1 to 3; a larger n would add blank ones.
        out.resize(std::size_t(n));
        return out;
    };
    // The connector is as high as its rows: 68 each and 12 between, so two give 68 + 12 + 68 =
    // 148.
    for (const auto &[n, height] : {std::pair{1, 68.0}, {2, 148.0}, {3, 228.0}})
        EXPECT_EQ(MarketsArt(markets(n), sampleApp(), std::nullopt).connectorRect().height(), height);

    AppProfile profile{"Leaf", std::nullopt, "Dev", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {}};
    // Without a profile the number of languages is unknown, so the caption gives none.
    EXPECT_EQ(MarketsArt(markets(1), sampleApp(), std::nullopt).caption(), "Your App Store listing");
    profile.languages = {"EN"};
    EXPECT_EQ(MarketsArt(markets(1), sampleApp(), profile).caption(), "Listing in 1 language");
    profile.languages = {"EN", "DE", "FR", "ES", "IT"};
    EXPECT_EQ(MarketsArt(markets(1), sampleApp(), profile).caption(), "Listing in 5 languages");

    MarketsArt two(markets(2), sampleApp(), std::nullopt);
    EXPECT_EQ(two.summary(), "Languages your App Store listing is missing: Japanese, Japan; German, Germany. "
                             "Suggestions based on missing translations, not sales or search rankings.");
    // The second beat starts at exactly 1.05, so 1.04 is still in the first.
    two.setTime(1.04);
    EXPECT_EQ(two.beat(), 1);
    two.setTime(1.05);
    EXPECT_EQ(two.beat(), 2);
}

TEST(WatchingArt, MadeUpChangeFromTheKeyword)
{
    struct Case {
        std::optional<QString> keyword;
        const char *before, *after;
    } cases[] = {
        {std::nullopt, "Their old subtitle", "Their new subtitle"},
        {QString("habit tracker"), "Simple habit tracker", "Habit tracker made easy"},
        {QString("3d scanner"), "Simple 3d scanner", "3d scanner made easy"},
        {QString("ToDo"), "Simple ToDo", "ToDo made easy"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WatchingArt::beforeText(c.keyword), c.before);
        EXPECT_EQ(WatchingArt::afterText(c.keyword), c.after);
    }
    WatchingArt art({"Sprout Pal", std::nullopt, "Sprout Pal changed their subtitle"}, QString("plant diary"));
    EXPECT_EQ(art.summary(), "Example alert with a made-up change: Sprout Pal changed their subtitle. "
                             "Before: Simple plant diary. After: Plant diary made easy.");
    // Steps begin at 1.0 and 3.3, each counted from its exact start, and the third has come by
    // 4.2.
    for (const auto &[t, step] : {std::pair{0.99, 0}, {1.0, 1}, {3.29, 1}, {3.3, 2}, {4.2, 3}}) {
        art.setTime(t);
        EXPECT_EQ(art.step(), step) << t;
    }
}

TEST(GapsStage, WalksTheKeywordsUntilOnePicked)
{
    GapStory story;
    for (int i = 0; i < 7; ++i)
        story.gaps.push_back({QString("kw%1").arg(i), i == 0 ? 1 : 3, std::nullopt, 50, {}});
    GapsPhone phone(story, "Leaf", std::nullopt);
    // Seven gaps go in and five are kept, which is why the walk below ends at index 4.
    EXPECT_EQ(phone.gaps().size(), 5u);
    // The index is the number of whole 2.6 second turns passed, so 5.2 gives 2. After the last
    // keyword the walk stays there and does not start over.
    for (const auto &[t, selected] :
         {std::pair{0.0, 0}, {2.59, 0}, {2.6, 1}, {5.2, 2}, {7.8, 3}, {10.4, 4}, {100.0, 4}}) {
        phone.setTime(t);
        EXPECT_EQ(phone.selected(), selected) << t;
    }
    // No results: the two separators meet.
    EXPECT_EQ(phone.summary(), "App Store search for kw4. . Leaf was not in the top 25 results checked.");

    phone.setTime(3);
    // Unpicked, the phone would be on index 4 at 20 seconds; the pick keeps it on 2.
    phone.pick(2);
    phone.setTime(20);
    EXPECT_TRUE(phone.touched());
    EXPECT_EQ(phone.selected(), 2);

    GapsPhone still(story, "Leaf", std::nullopt);
    still.setReduceMotion(true);
    still.setTime(20);
    // With reduced motion the walk never leaves the first keyword, unlike the arts that jump to
    // their final picture.
    EXPECT_EQ(still.selected(), 0);

    EXPECT_EQ(GapsStage::rivals(1), "1 rival");
    EXPECT_EQ(GapsStage::rivals(0), "0 rivals");
    EXPECT_EQ(GapsStage::rivals(2), "2 rivals");

    // A press on a row picks it.
    GapsStage stage(story, "Leaf", std::nullopt);
    GapKeywordList *list = stage.keywords();
    // The stage is never shown, so no layout has sized the list; it takes its preferred size
    // before a point in it is looked up.
    list->resize(list->sizeHint());
    // Ten below the top of the fourth row falls in that row, index 3.
    EXPECT_EQ(list->rowAt(QPointF(20, GapKeywordList::rowHeight * 3 + 10)), 3);
}

TEST(StoreListing, RatingLineAndScreenshotStrip)
{
    StoreListing l;
    l.name = "Leaf";
    EXPECT_FALSE(l.hasRatingLine());
    EXPECT_FALSE(l.hasShotStrip());
    const qreal bare = l.height();
    // A rating of 0 means there are no ratings, so even with a developer set the line stays away.
    l.rating = 0;
    l.developer = "Dev";
    EXPECT_FALSE(l.hasRatingLine());
    l.rating = 4.5;
    // Stars round to the nearest whole, with a half going up: 4.5 fills five and 4.49 four.
    EXPECT_EQ(l.filledStars(), 5);
    l.rating = 4.49;
    EXPECT_EQ(l.filledStars(), 4);
    l.keepShotSpace = true;
    // The rating line adds a gap of 9 and its own 14. The strip adds another 9 and its height,
    // although there are no screenshots, because its space is kept.
    EXPECT_DOUBLE_EQ(l.height(), bare + 9 + 14 + 9 + StoreListing::shotHeight);
}

TEST(StoryArts, TheFrameCutsAndFallbacks)
{
    OnboardingSnapshot snapshot = OnboardingSample::snapshot();
    // A story that is ready but empty must give no art, just like the listing's fallback, so the
    // caller never shows an empty picture.
    snapshot.ranks = CardState<RankStory>::ready(RankStory{});
    snapshot.markets = CardState<MarketStory>::ready(MarketStory{});
    snapshot.listing = CardState<ListingStory>::fallback();
    for (const OnboardingCard card : {OnboardingCard::Ranks, OnboardingCard::Markets, OnboardingCard::Listing})
        EXPECT_EQ(StoryArts::make(card, snapshot, sampleApp()), nullptr) << rawValue(card);

    CompetitorStory many;
    for (int i = 0; i < 15; ++i)
        many.competitors.push_back(competitor(i, QString("C%1").arg(i), i));
    snapshot.competitors = CardState<CompetitorStory>::ready(many);
    std::unique_ptr<QWidget> art(StoryArts::make(OnboardingCard::Competitors, snapshot, sampleApp()));
    // Names are joined by semicolons, so nine of them mean ten competitors: the fifteen were cut.
    EXPECT_EQ(qobject_cast<StoryArt *>(art.get())->summary().count(';'), 9);

    // The watching keyword: the first gap's, else the first ranked search's, else none.
    EXPECT_EQ(StoryArts::watchingKeyword(OnboardingSample::snapshot()), "plant care reminder");
    // A fresh snapshot is needed because the ranks were emptied above, and the next step falls
    // back on them.
    snapshot = OnboardingSample::snapshot();
    snapshot.gaps = CardState<GapStory>::fallback();
    EXPECT_EQ(StoryArts::watchingKeyword(snapshot), "plant diary");
    // Ranks still loading count as having none, so no keyword is made up while waiting.
    snapshot.ranks = CardState<RankStory>::loading();
    EXPECT_EQ(StoryArts::watchingKeyword(snapshot), std::nullopt);
}
