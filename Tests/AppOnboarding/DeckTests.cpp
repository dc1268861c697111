/*
 * Drives the story deck by keys, clicks and time and compares it with the flow model behind it.
 * The fixture attaches the model to an app state and a story source, and deck() builds the widget
 * over that model. Two times are in play: m_clock ends a card's study, and m_now feeds the
 * progress of auto advance. After a change to the model, settle() comes before checks that depend
 * on its story or on a rebuilt card.
 */
#include "OnboardingFixture.h"

#include "EngineOnboarding/OnboardingSample.h"
#include "Kit/HButton.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/OnboardingCardView.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/StoryCardFrame.h"
#include "Onboarding/StoryDeck.h"

#include <QLabel>
#include <QTest>

namespace Orvane::Testing {
namespace {

using Stage = OnboardingFlowModel::Stage;

class DeckTest : public OnboardingTest {
protected:
    DeckTest()
    {
        AppState &state = standIn();
        m_model = std::make_unique<OnboardingFlowModel>(m_clock);
        m_model->attach(state, m_story);
    }

    // Sets the clock and the time source itself, replacing whatever the caller put there; only the
    // other options pass through. A second call replaces the deck, so an earlier reference must
    // not be used after it.
    StoryDeck &deck(StoryDeck::Options options = {})
    {
        options.clock = m_clock;
        options.now = [this] { return m_now; };
        m_deck = std::make_unique<StoryDeck>(*m_model, [this] { ++m_skips; }, options);
        m_deck->resize(1100, 720);
        m_deck->show();
        return *m_deck;
    }

    std::unique_ptr<OnboardingFlowModel> m_model;
    // The deck holds a reference to the model. Declared after it, the deck is destroyed first.
    std::unique_ptr<StoryDeck> m_deck;
    int m_skips = 0;
    qint64 m_now = 0;
};

TEST_F(DeckTest, ArrowsSpaceAndEscapeMoveThroughTheDeckWithoutModifiers)
{
    m_model->begin(OnboardingSample::app());
    settle();
    StoryDeck &shown = deck();
    EXPECT_FALSE(shown.backButton()->isEnabled());
    QTest::keyClick(&shown, Qt::Key_Left);
    EXPECT_EQ(m_model->deckIndex(), 0) << "nothing before the first card";
    QTest::keyClick(&shown, Qt::Key_Right);
    QTest::keyClick(&shown, Qt::Key_Space);
    EXPECT_EQ(m_model->deckIndex(), 2);
    // The index counts from 0 and the words from 1: two steps from the first card give index 2,
    // shown as card 3.
    EXPECT_EQ(shown.counter()->text(), "3 of 8");
    EXPECT_EQ(shown.progressBar()->accessibleDescription(), "Card 3 of 8");
    EXPECT_EQ(shown.cardArea()->accessibleName(), "Card 3 of 8");
    EXPECT_EQ(shown.segmentFills(), QList<double>({1, 1, 1, 0, 0, 0, 0, 0})) << "no timer: the current one full";
    QTest::keyClick(&shown, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&shown, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(m_model->deckIndex(), 2) << "keys with modifiers are someone else's";
    QTest::keyClick(&shown, Qt::Key_Left);
    EXPECT_EQ(m_model->deckIndex(), 1);
    EXPECT_TRUE(shown.backButton()->isEnabled());
    QTest::keyClick(&shown, Qt::Key_Escape);
    EXPECT_EQ(m_skips, 1);
}

TEST_F(DeckTest, TheLastCardLeadsToThePlanByKeyClickOrButton)
{
    m_model->begin(OnboardingSample::app());
    settle();
    // The last of the eight cards, 0 to 7.
    m_model->setDeckIndex(7);
    StoryDeck &shown = deck();
    ASSERT_NE(shown.card(), nullptr);
    EXPECT_EQ(shown.card()->card(), OnboardingCard::Watching);
    EXPECT_EQ(shown.card()->shell()->nextButton()->text(), "See your plan");
    shown.card()->shell()->nextButton()->click();
    EXPECT_EQ(m_model->stage(), Stage::Finale);

    // Goes back by setting the stage directly, as enterDeck() doesn't lead out of the finale.
    m_model->setStage(Stage::Deck);
    m_model->setDeckIndex(5);
    settle();
    // The event is sent to the area itself, so this way forward doesn't pass through the next
    // button.
    QTest::mouseClick(shown.cardArea(), Qt::LeftButton, {}, QPoint(shown.cardArea()->width() / 2, 4));
    EXPECT_EQ(m_model->deckIndex(), 6) << "a click on the card area moves on";
}

TEST_F(DeckTest, WithoutAnAppTheAreaIsEmptyAndTheBarStillWorks)
{
    // No begin() came before, so the model has no app and there is no card to build; the index
    // moves all the same.
    StoryDeck &shown = deck();
    EXPECT_EQ(shown.card(), nullptr);
    QTest::keyClick(&shown, Qt::Key_Right);
    EXPECT_EQ(shown.counter()->text(), "2 of 8");
}

TEST_F(DeckTest, AGatedCardStudiesOnceThenShowsItsStory)
{
    m_model->begin(OnboardingSample::app());
    settle();
    StoryDeck &shown = deck();
    OnboardingCardView *card = shown.card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->filling(), OnboardingCardView::Filling::Studying);
    EXPECT_FALSE(card->shell()->noteLabel()->isVisibleTo(card)) << "the note comes with the result";
    auto *analysis = card->findChild<AnalyzingView *>();
    ASSERT_NE(analysis, nullptr);
    // Two steps shown means the first is done and the second is under way, so just the first has
    // its tick.
    analysis->setShown(2);
    EXPECT_EQ(analysis->markSymbols(), QStringList({"checkmark.circle.fill", "circle.dotted", "circle.dotted"}))
        << "a step is ticked once the next one is reached";
    m_clock->advance(std::chrono::milliseconds(1600));
    EXPECT_EQ(card->filling(), OnboardingCardView::Filling::Art);
    EXPECT_TRUE(m_model->seenCards().contains(OnboardingCard::Listing));
    QTest::keyClick(&shown, Qt::Key_Right);
    QTest::keyClick(&shown, Qt::Key_Left);
    // The card is asked for again below, since moving away and back may have replaced the widget
    // that the earlier pointer names.
    settle();
    EXPECT_EQ(shown.card()->filling(), OnboardingCardView::Filling::Art) << "a seen card shows its result at once";
}

TEST_F(DeckTest, ACardLeftBeforeItsStudyEndsStillCountsAsSeen)
{
    m_model->begin(OnboardingSample::app());
    settle();
    StoryDeck &shown = deck();
    ASSERT_EQ(shown.card()->filling(), OnboardingCardView::Filling::Studying);
    // 400 ms is well inside the study, which the test above sees finished after 1600 ms.
    m_clock->advance(std::chrono::milliseconds(400));
    QTest::keyClick(&shown, Qt::Key_Right);
    settle();
    // Leaving marks only the card that was left, so the one now on screen still gets its own
    // study.
    EXPECT_TRUE(m_model->seenCards().contains(OnboardingCard::Listing));
    EXPECT_FALSE(m_model->seenCards().contains(OnboardingCard::Ranks)) << "the next card is still to study";
    QTest::keyClick(&shown, Qt::Key_Left);
    settle();
    EXPECT_EQ(shown.card()->filling(), OnboardingCardView::Filling::Art) << "back on it: no second study";
}

TEST_F(DeckTest, AutoAdvanceWaitsForTheStoryAndThePointer)
{
    // Not the sample, whose story is ready at once: this app's requests stay open until the test
    // fails them.
    m_model->begin(OnboardingApp(5, "Loading App", "Dev", std::nullopt, "US", false));
    settle();
    // Enters the deck by hand, because the reveal would wait for the listing.
    m_model->enterDeck();
    StoryDeck::Options options;
    options.autoAdvance = true;
    StoryDeck &shown = deck(options);
    EXPECT_FALSE(shown.autoActive()) << "the listing is still loading";
    EXPECT_EQ(shown.segmentFills()[0], 0);
    // A failed listing counts as settled, and that is enough for the timer to start.
    m_story->failAll();
    settle();
    ASSERT_TRUE(shown.autoActive());
    // A card lasts 12 s: 6000 ms make 0.5, and another 6000 ms fill it and move on. tick() is
    // called by hand, because m_now does not move by itself.
    m_now += 6000;
    shown.tick();
    EXPECT_DOUBLE_EQ(shown.progress(), 0.5);
    EXPECT_EQ(m_model->deckIndex(), 0);
    m_now += 6000;
    shown.tick();
    EXPECT_EQ(m_model->deckIndex(), 1);
    EXPECT_DOUBLE_EQ(shown.progress(), 0) << "the next card starts from zero";

    // With reduced motion the timer stops, and the current segment, now the second, is shown full
    // as in a deck without a timer.
    Theme::shared().setReduceMotion(true);
    EXPECT_FALSE(shown.autoActive());
    EXPECT_EQ(shown.segmentFills()[1], 1);
}

TEST(CardWords, FollowTheStory)
{
    OnboardingSnapshot story = OnboardingSample::snapshot();
    // An empty snapshot still has a subtitle, so the heading doesn't wait for a story.
    EXPECT_EQ(OnboardingCardView::subtitle(OnboardingCard::Listing, OnboardingSnapshot()),
              "What to fix first on your App Store page.");
    ReviewStory reviews;
    // Ready with nothing read: the note gives the count 0 and does not vanish.
    story.reviews = CardState<ReviewStory>::ready(reviews);
    EXPECT_EQ(OnboardingCardView::note(OnboardingCard::Reviews, story),
              QString("0 reviews read · Word matching, not sentiment analysis."));
    story.ranks = CardState<RankStory>::ready(RankStory{});
    EXPECT_TRUE(OnboardingCardView::fallbackLine(OnboardingCard::Ranks, story)->startsWith("I didn't find searches"))
        << "ready without items reads as a fallback";
    story.markets = CardState<MarketStory>::ready(MarketStory{});
    EXPECT_EQ(OnboardingCardView::fallbackLine(OnboardingCard::Markets, story),
              QString("Your listing already includes all the languages I'd suggest."));
    story.rewrite = CardState<RewriteStory>::fallback();
    EXPECT_TRUE(OnboardingCardView::fallbackLine(OnboardingCard::Rewrite, story)->startsWith("I couldn't check"));
    // A reason that came with the story replaces the general line for a failed rewrite.
    story.rewriteReason = "Your subtitle already uses its room well.";
    EXPECT_EQ(OnboardingCardView::fallbackLine(OnboardingCard::Rewrite, story), story.rewriteReason);
    EXPECT_EQ(OnboardingCardView::note(OnboardingCard::Rewrite, story), std::nullopt) << "notes only for a story";
}

} // namespace
} // namespace Orvane::Testing
