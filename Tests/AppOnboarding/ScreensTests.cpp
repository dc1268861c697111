/*
 * Runs the onboarding screens as live widgets over an OnboardingFlowModel, acts on them with keys,
 * clicks and timer steps, and checks the stage, the texts and the picks that follow. In most tests
 * model() or standIn() comes first, then the view is built over the result, shown and settled, and
 * from there the test reads either the view or the model. Time moves only when a test advances
 * m_clock, so debounces and timed card changes happen at a known step. Pictures are saved at the
 * states worth looking at, after the state has been checked where a wrong one would mislead. The
 * later tests put the whole OnboardingFlow or MainWindow around the screens to follow the keyboard
 * focus from one to the next.
 */
#include "OnboardingFixture.h"

#include "EngineOnboarding/OnboardingSample.h"
#include "Kit/AppIcon.h"
#include "Kit/AppNameCell.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/ToastHost.h"
#include "Kit/Skeleton.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/FinaleView.h"
#include "Onboarding/FirstRunAppPicker.h"
#include "Onboarding/OnboardingCardView.h"
#include "Onboarding/OnboardingFlow.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/OptionalSetupView.h"
#include "Onboarding/RevealCard.h"
#include "Onboarding/RevealView.h"
#include "Onboarding/StoryCardFrame.h"
#include "Onboarding/StoryDeck.h"
#include "Settings/IntegrationSetupView.h"
#include "Shell/AppWindowContent.h"
#include "Shell/MainWindow.h"
#include "Support/Gui/FocusMarks.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace Orvane::Testing {
namespace {

using Stage = OnboardingFlowModel::Stage;

// Pictures show every entrance at its end.
class ScreensTest : public OnboardingTest {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so this runs before every body here and
    // before any view is made.
    ScreensTest() { Theme::shared().setReduceMotion(true); }

    // The reference stays good until m_model is replaced, so a test calls this once and before it
    // builds a view. With no answer given, an empty function goes on to standIn().
    OnboardingFlowModel &model(Answer answer = {})
    {
        AppState &state = standIn(std::move(answer));
        m_model = std::make_unique<OnboardingFlowModel>(m_clock);
        // attach() needs the state, which is why standIn() runs first.
        m_model->attach(state, m_story);
        return *m_model;
    }

    // Views get a reference to this model. It belongs to the fixture and the views are locals of
    // the test body, so they are destroyed before it.
    std::unique_ptr<OnboardingFlowModel> m_model;
};

// Return as a person presses it: to whatever has the keyboard focus, else to the window.
void pressKey(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Looked up at each press, because a screen change moves the focus. It is null when no widget
    // of the application has the focus.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, key, modifiers);
}

TEST_F(ScreensTest, PickerShowsMatchesOrTheProblemAndDebouncesTyping)
{
    // A search by name gets three rows that differ where the row drawing does: a full one, one
    // with a dash for developer and a rating of 0, and one without a rating. Any other tool
    // throws, which is how the numeric query further down ends in the problem row.
    OnboardingFlowModel &flow = model([](const QString &tool, const JSONValue::Object &) -> JSONValue {
        if (tool == "search_apps")
            return JSONValue::parse(QByteArray(R"({"results": [
                {"app_id": 1, "name": "Weather Pro", "developer": "Sky Labs", "category": "Weather", "rating": 4.66},
                {"app_id": 2, "name": "Rain Radar", "developer": "—", "category": "Utilities", "rating": 0},
                {"app_id": 3, "name": "Cloud Diary", "developer": "Cloud Co"}]})"));
        throw EngineError::toolFailure("APP_NOT_FOUND", "App 999999 was not found in the US storefront.");
    });
    int skips = 0;
    FirstRunAppPicker picker(flow, [&] { ++skips; }, m_clock);
    picker.resize(1100, 760);
    picker.show();
    settle();
    // isVisibleTo() asks whether the widget would show with its picker, so the answer doesn't
    // depend on the window being on screen yet.
    EXPECT_FALSE(picker.resultList()->isVisibleTo(&picker));
    EXPECT_FALSE(picker.skeleton()->isVisibleTo(&picker));

    QTest::keyClicks(picker.searchField(), "Weat");
    m_clock->advance(std::chrono::milliseconds(200));
    // These keys start the wait again. After the next 349 ms, 549 ms have gone by since the first
    // key but only 349 since the last, so a wait counted from the first key would already have
    // searched.
    QTest::keyClicks(picker.searchField(), "her");
    m_clock->advance(std::chrono::milliseconds(349));
    EXPECT_TRUE(tools("search_apps").isEmpty()) << "still typing";
    m_clock->advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(tools("search_apps").size(), 1) << "one search, 350 ms after the last key";
    EXPECT_EQ(flow.query(), "Weather");
    // Asserted rather than expected, because the rows are indexed right after.
    ASSERT_EQ(picker.resultRows().size(), 3);
    EXPECT_EQ(picker.resultRows()[0]->accessibleName(), "Weather Pro, Sky Labs");
    EXPECT_NE(picker.resultRows()[0]->findChild<QWidget *>("rating"), nullptr);
    EXPECT_EQ(picker.resultRows()[1]->findChild<QWidget *>("rating"), nullptr) << "no star for a 0 rating";
    // A dash stands for no developer, so it is dropped together with the separator and the
    // category is left alone.
    EXPECT_EQ(FirstRunAppPicker::rowSubtitle("—", "Utilities"), "Utilities");
    EXPECT_EQ(FirstRunAppPicker::rowSubtitle("Sky Labs", "Weather"), "Sky Labs · Weather");
    shootBoth(picker, "firstrun-picker-results");

    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    EXPECT_EQ(flow.stage(), Stage::Reveal);
    ASSERT_TRUE(flow.app().has_value());
    EXPECT_EQ(flow.app()->id, 1) << "Return takes the first result";

    // Picking an app moved the flow to the reveal. The same picker is used again after the flow
    // goes back, and its field still holds "Weather", so it must be cleared or the digits would be
    // added to the old text.
    flow.changeApp();
    picker.searchField()->clear();
    QTest::keyClicks(picker.searchField(), "999999");
    m_clock->advance(std::chrono::milliseconds(350));
    settle();
    EXPECT_TRUE(picker.problemRow()->isVisibleTo(&picker));
    // The label has a sentence of its own for APP_NOT_FOUND; the engine's message, with the number
    // and the word storefront, doesn't reach the user.
    EXPECT_EQ(picker.problemLabel()->text(),
              "That app wasn't found in the US App Store. Check the link or try its name.");
    shootBoth(picker, "firstrun-picker-problem");

    // The way out reports through the callback given to the constructor, while the sample button
    // changes the model, so the two are checked in different places.
    picker.skipButton()->click();
    EXPECT_EQ(skips, 1);
    picker.sampleButton()->click();
    EXPECT_TRUE(flow.app() && flow.app()->isSample);
}

// Each Tab stop of the picker shows that it has the keyboard: the field, each result, the
// sample app and the way out.
TEST_F(ScreensTest, EveryTabStopOfThePickerShowsItsFocus)
{
    OnboardingFlowModel &flow = model([](const QString &, const JSONValue::Object &) -> JSONValue {
        return JSONValue::parse(QByteArray(R"({"results": [
            {"app_id": 1, "name": "Weather Pro", "developer": "Sky Labs", "category": "Weather", "rating": 4.66},
            {"app_id": 2, "name": "Rain Radar", "developer": "Drops", "category": "Utilities"}]})"));
    });
    FirstRunAppPicker picker(flow, [] {}, m_clock);
    picker.resize(1100, 760);
    picker.show();
    picker.activateWindow();
    // Qt has a focus widget only while one of the application's windows is active, so without this
    // wait the Tab presses would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    // As it opens, before anything is typed, and again with results.
    const std::vector<FocusStop> first = tabThrough(picker, 6);
    // A tour that found no stops would have no unmarked ones either, so the count is checked
    // before the marks.
    ASSERT_GE(first.size(), 4u);
    EXPECT_TRUE(unmarked(first).isEmpty()) << unmarked(first).toStdString();
    // The first tour may end on any stop. Starting again from the field makes the second tour
    // independent of it.
    picker.searchField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(picker.searchField(), "Weather");
    // Uses the constant, since the length doesn't matter here; the debounce test above is the one
    // that holds it to 350 ms.
    m_clock->advance(FirstRunAppPicker::debounce);
    settle();
    ASSERT_EQ(picker.resultRows().size(), 2);
    const std::vector<FocusStop> stops = tabThrough(picker, 6);
    ASSERT_GE(stops.size(), 4u);
    EXPECT_TRUE(unmarked(stops).isEmpty()) << unmarked(stops).toStdString();
}

TEST_F(ScreensTest, RevealShowsTheProfileAsItArrives)
{
    OnboardingFlowModel &flow = model();
    flow.begin(OnboardingApp(7, "Quiet Notes", "Paper Kite", std::nullopt, "US", false));
    RevealView reveal(flow);
    reveal.resize(1100, 760);
    reveal.show();
    settle();
    // Before a profile has arrived, the card already shows the same words as for an app without
    // ratings, not an empty line.
    EXPECT_EQ(reveal.card()->ratingLabel()->text(), "No ratings yet");
    shootBoth(reveal, "firstrun-reveal-chosen");
    flow.apply(OnboardingSample::snapshot());
    // The sample's story ends the reveal; the card keeps what it showed last.
    OnboardingSnapshot story = OnboardingSample::snapshot();
    reveal.card()->setProfile(*story.profile.value());
    // The card shows at most four pictures: a story with six gives four, one with two gives two.
    // The type is spelled out because 4 is an int and size() a qsizetype, and std::min needs both
    // alike.
    EXPECT_EQ(reveal.card()->screenshots().size(),
              std::min<qsizetype>(4, story.profile.value()->screenshots.size()));
    shootBoth(reveal, "firstrun-reveal-profile");
    reveal.skipButton()->click();
    EXPECT_EQ(flow.stage(), Stage::Deck);
}

// ratingText() is called without a card, so this needs no fixture. The rating gets one decimal,
// 4.66 to 4.7, and 4.0 keeps its zero. Counts of a thousand and more are shortened, 12400 to 12K
// and 1240 to 1.2K, while 950 stays as it is. A count of 0, a missing count and a missing rating
// all give the same text, even when the other value is there.
TEST(RevealRating, WritesCountsCompactly)
{
    const struct {
        std::optional<double> rating;
        std::optional<double> count;
        const char *text;
    } cases[] = {{4.66, 12400, "★ 4.7 · 12K ratings"}, {4.0, 1240, "★ 4.0 · 1.2K ratings"},
                 {3.5, 950, "★ 3.5 · 950 ratings"}, {4.5, 0, "No ratings yet"},
                 {4.5, std::nullopt, "No ratings yet"}, {std::nullopt, 10, "No ratings yet"}};
    // The expected texts are narrow literals with a star and a middle dot, which take several
    // bytes each, so they are decoded as UTF-8 before the comparison.
    for (const auto &c : cases)
        EXPECT_EQ(RevealCard::ratingText(c.rating, c.count), QString::fromUtf8(c.text));
}

TEST_F(ScreensTest, EveryCardStateOfTheDeck)
{
    OnboardingFlowModel &flow = model();
    flow.begin(OnboardingSample::app());
    settle();
    StoryDeck deck(flow, [] {}, {false, m_clock, {}});
    deck.resize(1280, 780);
    deck.show();
    settle();
    shootBoth(deck, "firstrun-deck-studying", deck.size());
    // The first picture needs the deck before its timed change. The clock stands still until here,
    // and the 500 ms then bring up the card's art.
    m_clock->advance(std::chrono::milliseconds(500));
    // Each state is asserted before its picture, so that no picture is saved under the name of a
    // state the card isn't in.
    ASSERT_EQ(deck.card()->filling(), OnboardingCardView::Filling::Art);
    shootBoth(deck, "firstrun-deck-card", deck.size());

    // The same deck follows the model to another app. This one is not the sample, so its cards
    // have nothing to show until the story answers, and that holds the card in Loading.
    flow.begin(OnboardingApp(9, "Slow App", "Dev", std::nullopt, "US", false));
    flow.enterDeck();
    flow.markSeen(OnboardingCard::Listing);
    settle();
    ASSERT_EQ(deck.card()->filling(), OnboardingCardView::Filling::Loading);
    shootBoth(deck, "firstrun-deck-loading", deck.size());
    // Failing the story moves the waiting card from Loading to Fallback, the last of the states
    // pictured.
    m_story->failAll();
    settle();
    ASSERT_EQ(deck.card()->filling(), OnboardingCardView::Filling::Fallback);
    shootBoth(deck, "firstrun-deck-fallback", deck.size());
}

TEST_F(ScreensTest, FinaleOffersThePlanTicked)
{
    OnboardingFlowModel &flow = model();
    flow.begin(OnboardingSample::app());
    settle();
    flow.enterFinale();
    int skips = 0;
    FinaleView finale(flow, [&] { ++skips; });
    finale.resize(1100, 900);
    finale.show();
    settle();
    // With an empty plan the loop below would check nothing and front() would be undefined.
    ASSERT_FALSE(flow.plan().keywords.empty());
    for (const OnboardingPlan::Item &item : flow.plan().keywords)
        EXPECT_TRUE(finale.keywordBox(item.id)->isChecked()) << item.id.toStdString();
    EXPECT_EQ(finale.startButton()->text(), "Continue") << "the sample saves nothing";
    EXPECT_FALSE(finale.savingNote()->isVisibleTo(&finale));
    // A copy of the id, not a reference into the plan, because apply() further down makes the plan
    // change.
    const QString first = flow.plan().keywords.front().id;
    finale.keywordBox(first)->click();
    // The tick goes straight to the model's set of picks; starting is not needed for it to count.
    EXPECT_FALSE(flow.pickedKeywords().contains(first));
    shootBoth(finale, "firstrun-finale", finale.size());

    // The plan follows the story as it streams in: rows of items still planned stay, and every
    // box shows its item's tick (a row made again used to come up unticked).
    const QPointer<QCheckBox> firstBox = finale.keywordBox(first);
    const std::size_t competitors = flow.plan().competitors.size();
    OnboardingSnapshot fewer = flow.snapshot();
    // Only the competitors change. The keywords of the copied snapshot stay the same, so their
    // rows have no reason to be made again.
    fewer.competitors = CardState<CompetitorStory>::fallback();
    flow.apply(fewer);
    settle();
    // Proves that the plan did change. Otherwise the rows would have kept their boxes simply
    // because nothing happened.
    ASSERT_LT(flow.plan().competitors.size(), competitors);
    // A QPointer turns null when its object is destroyed, so this shows the old box is still
    // alive, and the next line that the finale still uses it for the item.
    ASSERT_TRUE(firstBox);
    EXPECT_EQ(finale.keywordBox(first), firstBox.data());
    for (const OnboardingPlan::Item &item : flow.plan().keywords)
        EXPECT_EQ(finale.keywordBox(item.id)->isChecked(), flow.pickedKeywords().contains(item.id)) << item.id.toStdString();
    EXPECT_FALSE(firstBox->isChecked());
    finale.notNowButton()->click();
    EXPECT_EQ(skips, 1);

    // The user's own app: the note says where tracking keeps things.
    flow.begin(OnboardingApp(9, "Own App", "Dev", std::nullopt, "US", false));
    // The finale built for the sample is kept and follows the model, so this also checks that the
    // note appears on a view where it was hidden before.
    flow.enterFinale();
    settle();
    auto *note = qobject_cast<QLabel *>(finale.savingNote());
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(&finale));
    EXPECT_EQ(note->text(),
              "Tracking saves these on this computer. It doesn't change anything in your App Store listing.");
}

// A competitor with an icon is drawn as its icon and name beside the tick box; they are the
// box's label, so a click on either ticks or unticks it, as a click on a keyword's text does.
TEST_F(ScreensTest, AFinaleCompetitorsIconAndNameTickItsBox)
{
    OnboardingFlowModel &flow = model();
    flow.begin(OnboardingSample::app());
    settle();
    OnboardingSnapshot withIcons = flow.snapshot();
    // Both competitors have an icon address, which is what selects the drawing with a separate
    // icon and name.
    withIcons.competitors = CardState<CompetitorStory>::ready(
        CompetitorStory{{{1, "Sprout Pal", "https://example.com/sprout.png", 4, std::nullopt, std::nullopt},
                         {2, "Greenly", "https://example.com/greenly.png", 3, std::nullopt, std::nullopt}}});
    flow.apply(withIcons);
    flow.enterFinale();
    FinaleView finale(flow, [] {});
    finale.resize(1100, 900);
    finale.show();
    settle();
    ASSERT_EQ(flow.plan().competitors.size(), 2u);
    // The story numbers its apps, while the plan and the boxes go by text: competitor 1 is found
    // as "1".
    QCheckBox *box = finale.competitorBox("1");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isChecked());
    // The name is drawn by another widget, so the box must carry it itself for screen readers.
    EXPECT_EQ(box->accessibleName(), "Sprout Pal");
    AppNameCell *cell = nullptr;
    // Cells are found by the name they show. The two names differ, so at most one cell matches.
    for (AppNameCell *candidate : finale.competitorList()->findChildren<AppNameCell *>())
        if (candidate->nameLabel()->text() == "Sprout Pal")
            cell = candidate;
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->icon()->width(), 22);

    QTest::mouseClick(cell->nameLabel(), Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(flow.pickedCompetitors().contains("1"));
    EXPECT_TRUE(flow.pickedCompetitors().contains("2")) << "only its own box";
    QTest::mouseClick(cell->icon(), Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(flow.pickedCompetitors().contains("1"));
    // A press that leaves the label before it is let go ticks nothing.
    QTest::mousePress(cell->nameLabel(), Qt::LeftButton);
    // The point is in the cell's coordinates, six pixels left of its edge, and so off both the
    // icon and the name. The box is ticked at this moment, so a click counted by mistake would
    // show as an untick.
    QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(-6, cell->height() / 2));
    EXPECT_TRUE(box->isChecked());
    shootBoth(finale, "firstrun-finale-competitor-icons", finale.size());
}

// On the project's engine with the recorded store answers, which do not know rival 999000111:
// the button is busy for as long as the save runs, and the toast is the finale's own sentence,
// naming the app that could not be saved.
TEST_F(ScreensTest, StartShowsItsBusyStateWhileSavingAndTheToastNamesTheAppNotSaved)
{
    m_root = makeRoot(true);
    m_model = std::make_unique<OnboardingFlowModel>(m_clock);
    OnboardingFlowModel &flow = *m_model;
    flow.attach(*m_root, m_story);
    flow.begin(OnboardingApp(100000001, "Pulse", "Pulse Labs", std::nullopt, "US", false));
    settle();
    OnboardingSnapshot story = OnboardingSample::snapshot();
    CompetitorStory rivals;
    // The rival that can't be saved stands between two others, and the sentence expected below
    // names it alone.
    rivals.competitors = {{200000002, "Stride"}, {999000111, "Gone Away"}, {200000003, "Tempo"}};
    story.competitors = CardState<CompetitorStory>::ready(rivals);
    flow.apply(story);
    flow.enterFinale();
    QWidget window;
    ToastHost *toasts = toastHost(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding it to the layout gives it to the window, a local of this body, so the finale is gone
    // before the fixture's model.
    auto *finale = new FinaleView(flow, [] {});
    layout->addWidget(finale);
    window.resize(1100, 900);
    window.show();
    settle();
    // The toast center is shared by the whole process. A toast left by an earlier test would
    // satisfy the wait below before this save has ended.
    ErrorToastCenter::shared().dismiss();

    finale->startButton()->click();
    // The flags are read right after the click, with no turn of the event loop between, so the
    // busy state must begin within the click itself.
    EXPECT_TRUE(flow.saving());
    EXPECT_TRUE(finale->startButton()->showsLoading());
    EXPECT_FALSE(finale->startButton()->isEnabled());
    window.grab().save(shotsFolder() + "/firstrun-finale-saving.png");
    ASSERT_TRUE(waitUntil([&] { return !flow.saving(); }, 60000));
    // The button hears of the end when its awaited action resumes, which may be a turn later.
    EXPECT_TRUE(waitUntil([&] { return !finale->startButton()->showsLoading(); }));
    EXPECT_TRUE(finale->startButton()->isEnabled()) << "pressed again, it tries again";
    ASSERT_TRUE(waitUntil([&] { return ErrorToastCenter::shared().toast().has_value(); }));
    // Copied, so the comparisons don't depend on the toast still being up.
    const ErrorToast toast = *ErrorToastCenter::shared().toast();
    ASSERT_TRUE(flow.saveProblem().has_value());
    EXPECT_TRUE(flow.saveProblem()->startsWith("I couldn't save everything: Gone Away wasn't saved."));
    EXPECT_EQ(toast.message, *flow.saveProblem()) << "shown as the finale wrote it";
    EXPECT_EQ(toast.title, std::optional<QString>("Couldn't complete this action"));
    // The card's geometry is final only after its entrance, and the overlap check below needs the
    // final place.
    ASSERT_TRUE(waitUntil([&] { return toasts->card() && !toasts->isAnimating(); }));
    EXPECT_EQ(toasts->card()->message(), *flow.saveProblem());
    // The button sits deeper in the window, so its corner is mapped to window coordinates. It is
    // worked out at each call because the resize and the scrolling below move it.
    const auto startArea = [&] {
        return QRect(finale->startButton()->mapTo(&window, QPoint(0, 0)), finale->startButton()->size());
    };
    EXPECT_FALSE(toasts->card()->geometry().intersects(startArea())) << "the toast leaves the button to try again";
    shootBoth(window, "firstrun-finale-save-problem", window.size());
    ErrorToastCenter::shared().dismiss();
    // Waits until the old card has gone; the next wait asks for a card and could otherwise be met
    // by this one.
    ASSERT_TRUE(waitUntil([&] { return !toasts->card() && !toasts->isAnimating(); }));

    // In a small window the button sits in the toast's corner once scrolled to: the toast rises
    // above it for all its 8 s.
    window.resize(980, 641);
    settle();
    QScrollBar *scroll = finale->findChild<QScrollArea *>()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    settle();
    // A button scrolled out of view would not touch the toast either, so it must be fully visible
    // before the overlap means anything.
    ASSERT_TRUE(window.rect().contains(startArea()));
    finale->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !flow.saving() && toasts->card() && !toasts->isAnimating(); }, 60000));
    const QRect card = toasts->card()->geometry();
    EXPECT_FALSE(card.intersects(startArea())) << "the toast covers \"Start tracking\"";
    EXPECT_TRUE(window.rect().contains(card));
    // QRect::right() is left + width - 1, so 1 is added to get the edge: a card from 600 with a
    // width of 360 has right() 959 and ends at 960.
    EXPECT_EQ(card.right() + 1, window.width() - ToastCard::hostPadding) << "still at the trailing edge";
    shootBoth(window, "firstrun-finale-save-problem-small", window.size());
    ErrorToastCenter::shared().dismiss();
}

TEST_F(ScreensTest, SetupOpensTheFormInlineOrLeavesForTheRightScreen)
{
    AppState &state = standIn();
    int finished = 0;
    OptionalSetupView setup(state, [&] { ++finished; });
    setup.resize(1100, 760);
    setup.show();
    settle();
    shootBoth(setup, "firstrun-setup");
    setup.toggleConnectForm();
    settle();
    ASSERT_NE(setup.connectForm(), nullptr);
    shootBoth(setup, "firstrun-setup-connect");
    // The second call closes the form again, and the accessor goes back to null. Opening and
    // closing it must not end the first run, which the counter shows.
    setup.toggleConnectForm();
    EXPECT_EQ(setup.connectForm(), nullptr);
    EXPECT_EQ(finished, 0);

    setup.openAIProvider();
    EXPECT_EQ(finished, 1);
    // The route says which screen opens, and the anchor or the request what it should open there,
    // so both are checked for each way out.
    EXPECT_EQ(state.navigation().settingsAnchor(), std::optional<QString>("ai"));
    EXPECT_EQ(state.navigation().route(), std::optional<Route>(Route::Settings));
    setup.openAIClients();
    EXPECT_EQ(state.navigation().integrationRequest(), std::optional<QString>("ai-clients"));
    EXPECT_EQ(state.navigation().route(), std::optional<Route>(Route::Integrations));
    setup.doneButton()->click();
    // The counter runs on through the test: one for the provider, one for the clients and one for
    // the button.
    EXPECT_EQ(finished, 3);
}

// The deck had the keys; once it is gone, the finale and then the set-up take them, so Return
// presses their main buttons with no click or Tab first.
TEST_F(ScreensTest, ReturnPressesTheMainButtonOfTheFinaleAndTheSetupWithoutATab)
{
    AppState &state = standIn();
    int finished = 0;
    OnboardingFlow flow(state, [&] { ++finished; }, m_clock);
    flow.resize(1100, 760);
    flow.show();
    flow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&flow));
    flow.model().begin(OnboardingSample::app());
    settle();
    // qobject_cast gives null for a screen of another type, so this checks which screen is up.
    ASSERT_NE(qobject_cast<StoryDeck *>(flow.screen()), nullptr);
    // Escape leaves the deck for the finale. No widget is focused by hand from here to "Done".
    pressKey(flow, Qt::Key_Escape);
    settle();
    ASSERT_NE(qobject_cast<FinaleView *>(flow.screen()), nullptr);
    pressKey(flow, Qt::Key_Return);
    settle();
    EXPECT_EQ(flow.model().stage(), Stage::Setup) << "\"Continue\"";
    ASSERT_NE(qobject_cast<OptionalSetupView *>(flow.screen()), nullptr);
    pressKey(flow, Qt::Key_Return);
    EXPECT_EQ(finished, 1) << "\"Done\"";

    // Back in the finale with a tick box focused, Return still starts.
    flow.model().enterFinale();
    settle();
    // Fetched again after settling, since the finale seen earlier was replaced by the set-up.
    auto *finale = qobject_cast<FinaleView *>(flow.screen());
    ASSERT_NE(finale, nullptr);
    // A check box toggles on Space, not on Return, so the key has to reach the start button from
    // here.
    finale->keywordBox(flow.model().plan().keywords.front().id)->setFocus(Qt::TabFocusReason);
    pressKey(flow, Qt::Key_Return);
    settle();
    EXPECT_EQ(flow.model().stage(), Stage::Setup);
}

// "Done" leaves the first run with the keys in the main window: its shortcuts work at once.
TEST_F(ScreensTest, AfterTheFirstRunTheMainWindowHasTheKeys)
{
    // Without the key the window opens on the first run, which the cast to OnboardingFlow below
    // relies on.
    standard()->remove(AppWindowContent::tourCompleteKey);
    AppState &state = standIn();
    MainWindow window(state, standard(), QProcessEnvironment());
    window.resize(MainWindow::defaultSize);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *flow = qobject_cast<OnboardingFlow *>(window.content()->currentWidget());
    ASSERT_NE(flow, nullptr);
    flow->model().begin(OnboardingSample::app());
    settle();
    flow->model().enterFinale();
    settle();
    pressKey(window, Qt::Key_Return);
    settle();
    ASSERT_NE(qobject_cast<OptionalSetupView *>(flow->screen()), nullptr);
    // After this click the window may drop the flow, so the test doesn't touch it again.
    qobject_cast<OptionalSetupView *>(flow->screen())->doneButton()->click();
    settle();
    ASSERT_EQ(window.content()->current(), WindowScreen::Main);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The focus could have been lost with the removed screen. isAncestorOf() is false for the
    // window itself, so a widget inside it must have the focus.
    EXPECT_TRUE(window.isAncestorOf(focused));
    // Sent to the focused widget, as typed, so this fails if the shortcut doesn't work from where
    // the focus ended up.
    pressKey(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible()) << "Ctrl+Q quits";
}

TEST_F(ScreensTest, TheFlowBindsOnceAndSkippingTheFirstScreenSavesNothing)
{
    AppState &state = standIn();
    int finished = 0;
    OnboardingFlow flow(state, [&] { ++finished; }, m_clock);
    flow.resize(1100, 760);
    flow.show();
    settle();
    OnboardingPrefetch *prefetch = flow.model().prefetch();
    ASSERT_NE(prefetch, nullptr);
    flow.hide();
    flow.show();
    // The same pointer after hiding and showing means that the second show didn't attach the model
    // again.
    EXPECT_EQ(flow.model().prefetch(), prefetch) << "one binding, one prefetch";
    ASSERT_NE(qobject_cast<FirstRunAppPicker *>(flow.screen()), nullptr);
    qobject_cast<FirstRunAppPicker *>(flow.screen())->skipButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(state.myApps().isEmpty());

    // The callback here only counts, so the flow is still there after finishing, and the same
    // object can be walked through its other screens.
    flow.model().begin(OnboardingSample::app());
    settle();
    EXPECT_NE(qobject_cast<StoryDeck *>(flow.screen()), nullptr);
    flow.model().enterFinale();
    settle();
    EXPECT_NE(qobject_cast<FinaleView *>(flow.screen()), nullptr);
    // "Not now" in the finale leads on to the set-up and saves nothing, unlike skipping the
    // picker, which finishes at once.
    qobject_cast<FinaleView *>(flow.screen())->notNowButton()->click();
    settle();
    EXPECT_NE(qobject_cast<OptionalSetupView *>(flow.screen()), nullptr);
    EXPECT_TRUE(state.myApps().isEmpty());
}

} // namespace
} // namespace Orvane::Testing
