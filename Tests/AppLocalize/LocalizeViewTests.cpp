/*
 * Drives the localize screen, its store and its step modal against engine calls that stay held
 * until a test answers them, then checks texts, visibility, accessible names and rendered
 * pictures. The usual path is to make a state with app 42 selected, plug in the held engine, build
 * the store and the view, show the view so that it asks for languages and drafts, and answer with
 * the canned JSON below. Because answers wait for the test, the moments before, during and after a
 * load can each be checked. The theme is shared by the whole process, so a test that changes it
 * affects later ones unless it is put back.
 */
#include "LocalizeFixture.h"
#include "LocalizePictures.h"

#include "AppState/StateTestSupport.h"
#include "Changes/ChangeStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppearancePreference.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeView.h"
#include "Localize/MarketsStep.h"
#include "Localize/SendStep.h"
#include "Localize/TranslateStep.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QAccessible>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;
using Format = Exporter::Format;

namespace {

// One language for each of three statuses: live, missing and unchecked. fr-FR is left out although
// the drafts below contain it, which lets the tests cover a draft whose language has no display
// name.
const QByteArray matrix = R"({"source":"app_store_connect","primary_locale":"en-US","locales":[
  {"locale":"en-US","name":"English US","storefront":"US","status":"live","reach":{"count":1,"countries":["United States"],"flags":["US"]},
   "fields":{"name":"Pixel","subtitle":"Photo editor","description":"Edit photos."}},
  {"locale":"de-DE","name":"German","storefront":"DE","status":"missing","reach":{"count":3,"countries":["Germany","Austria","Switzerland"],"flags":["DE","AT","CH"]}},
  {"locale":"ja","name":"Japanese","storefront":"JP","status":"unchecked","reach":{"count":1,"countries":["Japan"],"flags":["JP"]}}]})";

// One editable draft and one rejected one, so counts of ready rows differ from counts of all rows.
// The German fields carry no whats_new, which the export test relies on.
const QByteArray drafts = R"({"drafts":[
  {"locale":"de-DE","status":"draft","fields":{"name":"Pixel","subtitle":"Bildbearbeitung","keywords":"foto,bild","description":"Fotos bearbeiten."}},
  {"locale":"fr-FR","status":"rejected","fields":{"name":"Pixel","subtitle":"Retouche photo","description":"Photos."}}]})";

class LocalizeViewTest : public StateTest {
protected:
    LocalizeViewTest() { installLightLook(); }
    // Runs even when a failed ASSERT leaves a test early, so a test that stops in the dark theme
    // can't pass it on to the next one.
    ~LocalizeViewTest() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // The returned reference points into m_root and lasts only until m_root is replaced or the
    // fixture ends. The ID 42 returns in the export file name, the defaults key and the store.load
    // calls, so they have to change together.
    AppState &withApp()
    {
        storeApps({42});
        m_root = makeRoot(false);
        m_root->setSelectedAppID(42);
        return *m_root;
    }

    // The first settle lets the page send its two requests, since an answer can only reach a call
    // that is already open. The last one lets the widgets catch up with the store before anything
    // is checked.
    void answerLoad()
    {
        settle();
        engine.answerAll("list_localizations", matrix);
        engine.answerAll("get_localization_drafts", drafts);
        settle();
    }

    // The page in a shown window of its usual size, once the languages and drafts have come.
    LocalizeView *showLoaded(AppState &state, LocalizationStore &store, QWidget &window)
    {
        window.resize(1100, 760);
        // The window is the parent and deletes the view, so callers keep a plain pointer. They
        // declare the window after the store, which makes the view go first and never outlive the
        // store it uses.
        auto *view = new LocalizeView(state, &store, &window);
        view->resize(window.size());
        window.show();
        answerLoad();
        return view;
    }

    // Members are destroyed in reverse order, so m_root goes before the engine that was plugged
    // into it. Swapping these two lines would turn that around.
    HeldCalls engine;
    std::unique_ptr<AppState> m_root;
};

TEST_F(LocalizeViewTest, exportNamesComeFromTheAppsLettersAndDigits)
{
    // A run of other characters becomes a single hyphen: the colon and space in "Pro: Photo" give
    // "pro-photo". The closing "!" adds none of its own, é counts as a letter, and a name without
    // letters or digits leaves only the suffix with its hyphen.
    const std::vector<std::tuple<QString, Format, QString>> cases{
        {"Pixel Pro: Photo Editor!", Format::csv, "pixel-pro-photo-editor-localizations.csv"},
        {"Café 2", Format::json, "café-2-localizations.json"},
        {"!!!", Format::csv, "-localizations.csv"},
    };
    for (const auto &[name, format, expected] : cases)
        EXPECT_EQ(LocalizationExport::suggestedName(name, format), expected) << name.toStdString();
}

TEST_F(LocalizeViewTest, exportWritesTheDraftAndStagedRowsOnly)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    LocalizeView view(state, &store);
    view.resize(1100, 760);
    view.show();
    answerLoad();
    // Both drafts are rows in the store, so the single exported row further down shows that the
    // export filters and not that the load came up short.
    ASSERT_EQ(store.rows().size(), 2u);
    ASSERT_TRUE(view.exportTile()->isEnabled());

    TempDir dir;
    QString suggested;
    Exporter::Panels panels = Exporter::Panels::standard();
    // Takes the place of the file dialog: it records the proposed name and picks a path in the
    // temporary folder. It holds locals by reference, so it must not be called after the test body
    // ends.
    panels.chooseFile = [&](QWidget *, const QString &name, Format) {
        suggested = name;
        return std::optional<QString>(dir.file(name));
    };
    view.setExportPanels(panels);
    // The flag picks the format: false writes JSON here and true writes CSV below, as the two file
    // names show.
    view.exportDrafts(false);
    EXPECT_EQ(suggested, "app-42-localizations.json");
    QFile written(dir.file(suggested));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const JSONValue rows = JSONValue::parse(written.readAll());
    // Only de-DE is left, because the fr-FR row is rejected.
    ASSERT_EQ(rows.arrayValue().size(), 1u);
    EXPECT_EQ(rows[0]["locale"].stringOr(""), "de-DE");
    // The fallback "missing" tells an absent key from an empty one. The draft has no whats_new,
    // yet the exported row must contain the key with an empty text.
    EXPECT_EQ(rows[0]["whats_new"].stringOr("missing"), "");

    // A write that fails is the workspace's error, in its banner, and leaves no file behind.
    bool dialog = false;
    panels.chooseFile = [&](QWidget *, const QString &name, Format) {
        // The folder is never created, so opening the file for writing fails.
        return std::optional<QString>(dir.file("no-such-folder/" + name));
    };
    panels.showFailure = [&](QWidget *, const UserFacingError &) { dialog = true; };
    view.setExportPanels(panels);
    // The export that worked must have left no error, otherwise the check after the next export
    // could pass on an old one.
    ASSERT_FALSE(store.error());
    view.exportDrafts(true);
    ASSERT_TRUE(store.error());
    EXPECT_FALSE(store.error()->isEmpty());
    EXPECT_FALSE(dialog) << "no second message in a dialog";
    EXPECT_FALSE(QFile::exists(dir.file("no-such-folder/app-42-localizations.csv")));
}

TEST_F(LocalizeViewTest, theHomeTilesFollowTheStore)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    LocalizeView view(state, &store);
    view.resize(1100, 900);
    view.show();
    answerLoad();
    EXPECT_EQ(view.tile(1)->content().status, "2 picked: German, fr-FR") << "the matrix does not list fr-FR";
    // Of the two picked languages the German draft counts as ready and the rejected fr-FR does
    // not, which is also why the next tile has one to send.
    EXPECT_EQ(view.tile(2)->content().status, "1 of 2 checked and ready");
    EXPECT_EQ(view.tile(3)->content().status, "1 ready to send");
    EXPECT_FALSE(view.tile(3)->content().disabled);

    // The loop ends in the dark theme and relies on the fixture's destructor to go back to light.
    for (bool dark : {false, true}) {
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        const QImage picture = renderToPNG(view, QString("localize-home-") + (dark ? "dark" : "light"), QSize(1100, 900));
        expectPicture(picture, view, dark,
                      {view.tile(1), view.tile(2), view.tile(3), view.glossaryTile(), view.exportTile(),
                       view.findChild<LocalizationStoryView *>()});
    }
}

TEST_F(LocalizeViewTest, theStepModalMovesBetweenStepsAndClosesWithEscape)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    QWidget window;
    LocalizeView *view = showLoaded(state, store, window);

    view->tile(1)->button()->click();
    // The modal is looked up only after the events have run, and the ASSERT below stops the test
    // before a null pointer is used.
    settle();
    LocalizeStepModal *modal = view->modal();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->section(), LocalizeSection::Translate);
    EXPECT_EQ(modal->windowModality(), Qt::WindowModal);
    EXPECT_EQ(modal->size(), QSize(920, 660)) << "a sheet over the window, not the window's size";
    EXPECT_TRUE(modal->nextButton()->isEnabled());

    modal->pill(1)->click();
    settle();
    // The modal and the page each report a section, and a pill click has to move both. If only the
    // modal moved, the page would still believe the first step was open.
    EXPECT_EQ(modal->section(), LocalizeSection::Markets);
    EXPECT_EQ(view->section(), LocalizeSection::Markets);
    for (bool dark : {false, true}) {
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        settle();
        const QImage picture = renderToPNG(*modal, QString("localize-modal-") + (dark ? "dark" : "light"), QSize(920, 660));
        expectPicture(picture, *modal, dark, {modal->pill(1), modal->pill(2), modal->nextButton(), modal->step()});
    }

    // The event can live on the stack because sendEvent delivers it before returning and takes no
    // ownership; postEvent would need one made with new. Sending it straight to the modal also
    // makes the test independent of keyboard focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(modal, &escape);
    settle();
    EXPECT_EQ(view->section(), LocalizeSection::Home);
    EXPECT_EQ(view->modal(), nullptr);
}

// A pill is read as its step's number and title, whatever mark it draws (a number, or a tick
// once done), and the open step's pill is the selected one.
TEST_F(LocalizeViewTest, theStepPillsAreReadAsStepNumberAndTitleAndTheOpenOneIsSelected)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    QWidget window;
    LocalizeView *view = showLoaded(state, store, window);
    view->setSection(LocalizeSection::Translate);
    settle();
    LocalizeStepModal *modal = view->modal();
    ASSERT_NE(modal, nullptr);
    // Makes sure a tick is really drawn. Without it the name checks below would not show that the
    // mark is kept out of what is read.
    ASSERT_TRUE(modal->pill(1)->text().startsWith(QStringLiteral("✓"))) << "the markets step is done";

    const auto read = [](QWidget *widget, QAccessible::Text text) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(text) : QStringLiteral("no interface");
    };
    const QStringList names{"Step 1: Markets", "Step 2: Translate", "Step 3: Send"};
    // Translate comes first because it is already open. The others then go back to step 1 and
    // forward to step 3, so both directions are covered.
    const std::vector<std::pair<LocalizeSection, int>> opens{
        {LocalizeSection::Translate, 2}, {LocalizeSection::Markets, 1}, {LocalizeSection::Send, 3}};
    for (const auto &[section, current] : opens) {
        if (section != modal->section()) {
            modal->pill(current)->click();
            settle();
        }
        ASSERT_EQ(modal->section(), section);
        // All three pills are read each time, so a pill that kept "Selected" after its step was
        // left would be caught. The steps count from 1 and the names from 0.
        for (int step = 1; step <= 3; ++step) {
            EXPECT_EQ(read(modal->pill(step), QAccessible::Name), names[step - 1]) << current;
            EXPECT_EQ(read(modal->pill(step), QAccessible::Description),
                      step == current ? QStringLiteral("Selected") : QString())
                << "pill " << step << " with step " << current << " open";
        }
    }
    renderToPNG(*modal, "localize-modal-send-light", QSize(920, 660));
}

// While the first load runs (no languages and no drafts yet) the home shows three placeholders
// in the tiles' places, read as one "Loading languages" element, and none of the tiles' texts.
TEST_F(LocalizeViewTest, theHomeShowsLoadingPlaceholdersUntilTheFirstLanguagesArrive)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    LocalizeView view(state, &store);
    view.resize(1100, 760);
    view.show();
    // Nothing is answered here, so the load stays open and the placeholders can be checked for as
    // long as the test needs.
    settle();
    ASSERT_TRUE(store.loading());
    QWidget *loading = view.loadingTiles();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisibleTo(&view));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(loading)->text(QAccessible::Name), "Loading languages");
    const QList<SkeletonBlock *> blocks = loading->findChildren<SkeletonBlock *>();
    ASSERT_EQ(blocks.size(), 3);
    for (SkeletonBlock *block : blocks) {
        // Equal height and width mean that a placeholder is square, here 300 by 300.
        EXPECT_EQ(block->heightForWidth(300), 300);
        EXPECT_EQ(block->layoutFor(300).shapes.front().radius, 16);
        EXPECT_EQ(block->accessibleName(), "Loading languages") << "no second element of its own";
    }
    // isVisibleTo asks whether the widget would show if the view did, so a tile hidden through one
    // of its parents counts as hidden too.
    EXPECT_FALSE(view.tile(1)->isVisibleTo(&view)) << "no \"Not started\" before anything is known";
    EXPECT_FALSE(view.glossaryTile()->isVisibleTo(&view));
    EXPECT_FALSE(view.findChild<LocalizationStoryView *>()->isVisibleTo(&view));
    for (bool dark : {false, true}) {
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        const QImage picture =
            renderToPNG(view, QString("localize-home-loading-") + (dark ? "dark" : "light"), QSize(1100, 760));
        expectPicture(picture, view, dark, {blocks[0], blocks[1], blocks[2]});
    }
    Theme::shared().setPreference(AppearancePreference::Light);

    // The same placeholder widget is checked before and after the answers, so it must be hidden
    // once the load ends and the tiles must take its place.
    answerLoad();
    ASSERT_FALSE(store.loading());
    EXPECT_FALSE(loading->isVisibleTo(&view));
    EXPECT_TRUE(view.tile(1)->isVisibleTo(&view));
    EXPECT_TRUE(view.exportTile()->isVisibleTo(&view));

    // A reload of languages already shown keeps the tiles.
    store.load(42);
    settle();
    ASSERT_TRUE(store.loading());
    EXPECT_FALSE(loading->isVisibleTo(&view));
    EXPECT_TRUE(view.tile(1)->isVisibleTo(&view));
    // Answers the reload as well, so the test does not end with calls still open.
    answerLoad();
}

// The languages last picked go first among the targets once the screen's load ends, as they
// stand then: a pick made while it ran counts.
TEST_F(LocalizeViewTest, openingTheScreenPutsTheLastPicksFirstOnceTheLoadEnds)
{
    AppState &state = withApp();
    // The shortlist is stored per app, with the app's ID at the end of the key, as language codes
    // separated by commas.
    state.defaults()->set("localize.shortlist.42", JSONValue(QStringLiteral("ja")));
    engine.plugInto(state);
    LocalizationStore store(&state);
    LocalizeView view(state, &store);
    view.show();
    settle();
    // Changes the stored picks while the load is still held. A list read when the screen opened
    // would contain only ja, and ca would not come second in the result.
    state.defaults()->set("localize.shortlist.42", JSONValue(QStringLiteral("ja,ca")));
    EXPECT_TRUE(store.targets().isEmpty());
    answerLoad();
    // The picks lead in their stored order, followed by the drafts' languages that were not
    // picked. ca is kept although neither the matrix nor the drafts contain it.
    EXPECT_EQ(store.targets(), QStringList({"ja", "ca", "de-DE", "fr-FR"}));
}

TEST_F(LocalizeViewTest, aDiscardedChangeReloadsTheDraftsThenTheStagedList)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    LocalizeView view(state, &store);
    view.show();
    settle();
    engine.answerAll("list_localizations", matrix);
    // The shared drafts don't fit here: both rows must be staged and point to a change by
    // change_id, since that link decides which changes matter to this screen.
    engine.answerAll("get_localization_drafts", R"({"drafts":[
      {"locale":"de-DE","status":"staged","fields":{"name":"Pixel"},"change_id":"c1"},
      {"locale":"ja","status":"staged","fields":{"name":"Pixel"},"change_id":"c2"}]})");
    const QByteArray pending = R"({"changes":[
      {"id":"c1","kind":"listing","status":"pending","app_id":"42","locale":"de-DE","rows":[],"warnings":[],"next_step":"Review."},
      {"id":"c2","kind":"listing","status":"pending","app_id":"42","locale":"ja","rows":[],"warnings":[],"next_step":"Review."}]})";
    engine.answerAll("list_changes", pending);
    ASSERT_EQ(store.staged().size(), 2u);
    ASSERT_EQ(store.row("de-DE")->status, "staged");

    // A change no row points to reloads nothing.
    view.changes().seed(*StagedChange::decode(JSONValue::parse(QByteArray(
        R"({"id":"other","kind":"listing","status":"discarded","app_id":"42","rows":[],"warnings":[],"next_step":"Review."})"))));
    settle();
    EXPECT_TRUE(engine.open("get_localization_drafts").empty());
    engine.answerAll("list_changes", R"({"changes":[]})");

    // Discarding the German proposal: its draft comes back editable, then the staged list is
    // read again with only the Japanese one.
    view.changes().seed(*StagedChange::decode(JSONValue::parse(QByteArray(
        R"({"id":"c1","kind":"listing","status":"discarded","app_id":"42","locale":"de-DE","rows":[],"warnings":[],"next_step":"Review."})"))));
    settle();
    ASSERT_EQ(engine.open("get_localization_drafts").size(), 1u);
    EXPECT_EQ(engine.open("list_localizations").size(), 0u) << "the matrix stays";
    // Counted before the drafts are answered, so the check for one more call proves that the
    // staged list is asked for only after the new drafts have arrived.
    const std::size_t refreshes = engine.open("list_changes").size();
    engine.answerAll("get_localization_drafts", R"({"drafts":[
      {"locale":"de-DE","status":"draft","fields":{"name":"Pixel"}},
      {"locale":"ja","status":"staged","fields":{"name":"Pixel"},"change_id":"c2"}]})");
    EXPECT_EQ(store.row("de-DE")->status, "draft");
    const std::vector<std::size_t> staged = engine.open("list_changes");
    ASSERT_EQ(staged.size(), refreshes + 1) << "the staged list is read after the drafts";
    // The request names only c2 because the German row came back without a change_id. The values
    // from open() are positions in calls(), which is how the arguments are found.
    EXPECT_EQ(JSONValue(engine.calls()[staged.back()].arguments)["ids"], JSONValue::parse(QByteArray(R"(["c2"])")));
    // Answers just the newest call by its position. answerAll would also complete any older
    // list_changes call that is still open.
    engine.answer(staged.back(), R"({"changes":[
      {"id":"c2","kind":"listing","status":"pending","app_id":"42","locale":"ja","rows":[],"warnings":[],"next_step":"Review."}]})");
    ASSERT_EQ(store.staged().size(), 1u);
    EXPECT_EQ(store.staged()[0].id, "c2");
}

TEST_F(LocalizeViewTest, theTourOpensTheStepItShows)
{
    AppState &state = withApp();
    engine.plugInto(state);
    LocalizationStore store(&state);
    QWidget window;
    window.resize(1100, 760);
    auto *view = new LocalizeView(state, &store, &window);
    window.show();
    answerLoad();
    // The order matters. The unknown name and the empty value each follow an open step, so going
    // home has to close a modal and can't pass because the page was already there.
    const std::vector<std::pair<std::optional<QString>, LocalizeSection>> cases{
        {QString("send"), LocalizeSection::Send},
        {QString("markets"), LocalizeSection::Markets},
        {QString("nothing"), LocalizeSection::Home},
        {QString("translate"), LocalizeSection::Translate},
        {std::nullopt, LocalizeSection::Home},
    };
    for (const auto &[name, section] : cases) {
        state.navigation().setTourSection(name);
        settle();
        EXPECT_EQ(view->section(), section) << name.value_or("none").toStdString();
        // One check for both directions: a step section must have a modal and Home must have none.
        EXPECT_EQ(view->modal() != nullptr, section != LocalizeSection::Home);
    }
}

TEST_F(LocalizeViewTest, theExampleCardRotatesOnlyWhileMotionIsAllowedAndTheWindowIsActive)
{
    using namespace std::chrono_literals;
    // Time moves only when the test advances the clock, so long waits take no real time and the
    // steps can't drift on a slow machine.
    ManualAnimationDriver animations;
    auto clock = std::make_shared<ManualClock>();
    // Set before the card is built, so it starts with reduced motion and has no rotation to stop.
    Theme::shared().setReduceMotion(true);
    LocalizationStoryView story(clock);
    story.resize(900, 160);
    story.show();
    story.activateWindow();
    // The window system activates windows in its own time, and rotation depends on the active
    // window, so the test has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&story));
    settle();

    // Reduced motion: the first example, shown, and nothing moves.
    EXPECT_FALSE(story.rotating());
    // With motion allowed one turn takes 4.8 + 0.35 = 5.15 s, so 20 s would be enough for three
    // full turns.
    clock->advance(20s);
    EXPECT_EQ(story.selection(), 0);
    EXPECT_TRUE(story.exampleVisible());
    EXPECT_EQ(story.exampleLabel()->accessibleName(), "Illustrative example for Japan, not measured search demand");
    EXPECT_EQ(story.literalCard()->accessibleDescription(), "Photo editor");
    EXPECT_EQ(story.localCard()->accessibleDescription(), "Photo editing");

    // Motion allowed: fade out after 4.8 s, the next example 0.35 s later.
    Theme::shared().setReduceMotion(false);
    settle();
    ASSERT_TRUE(story.rotating());
    clock->advance(LocalizationStoryView::shownFor);
    EXPECT_FALSE(story.exampleVisible());
    // The example changes only after the gap, while nothing is visible. Changing it when the fade
    // starts would swap the text in sight.
    EXPECT_EQ(story.selection(), 0);
    clock->advance(LocalizationStoryView::fadeGap);
    EXPECT_EQ(story.selection(), 1);
    EXPECT_TRUE(story.exampleVisible());
    EXPECT_EQ(story.localCard()->accessibleDescription(), "Image editing");

    // The window goes to the background during the fade-out: the example shows again and stays.
    clock->advance(LocalizationStoryView::shownFor);
    ASSERT_FALSE(story.exampleVisible());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    settle();
    EXPECT_TRUE(story.exampleVisible());
    EXPECT_FALSE(story.rotating());
    clock->advance(20s);
    EXPECT_EQ(story.selection(), 1);

    // Back in front it rotates on, and after the fifth example comes the first.
    story.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&story));
    settle();
    ASSERT_TRUE(story.rotating());
    // From the second example, at index 1, four turns go through 2, 3 and 4 and then back to 0.
    for (int i = 0; i < 4; ++i) {
        clock->advance(LocalizationStoryView::shownFor);
        clock->advance(LocalizationStoryView::fadeGap);
    }
    EXPECT_EQ(story.selection(), 0);

    // Narrow: the label and the two cards stacked, no arrow.
    EXPECT_FALSE(story.stacked());
    story.resize(260, 240);
    settle();
    EXPECT_TRUE(story.stacked());
    const QImage narrow = renderToPNG(story, "localize-story-narrow", QSize(260, 240));
    // Stacked means that the local card starts below the literal one. Side by side, as checked
    // after widening, both share the same top edge.
    EXPECT_GT(story.localCard()->geometry().top(), story.literalCard()->geometry().bottom());
    story.resize(900, 160);
    settle();
    EXPECT_FALSE(story.stacked());
    EXPECT_EQ(story.localCard()->geometry().top(), story.literalCard()->geometry().top());
    EXPECT_FALSE(narrow.isNull());
}

TEST_F(LocalizeViewTest, inTheTourTheStepTakesThePlaceOfTheHome)
{
    storeApps({42});
    // withApp can't be used because it makes a root without a callback. This one gives an empty
    // object for whatever it is asked.
    m_root = makeRoot(false, std::nullopt, [](const QString &, const JSONValue::Object &) {
        return JSONValue(JSONValue::Object{});
    });
    m_root->setSelectedAppID(42);
    // Set before the view exists, so the view has to read the current tour section when it is
    // shown and can't depend on being told of a change.
    m_root->navigation().setTourSection(QString("translate"));
    engine.plugInto(*m_root);
    LocalizationStore store(m_root.get());
    QWidget window;
    LocalizeView *view = showLoaded(*m_root, store, window);
    ASSERT_EQ(view->section(), LocalizeSection::Translate) << "taken from the tour when shown";
    LocalizeStepModal *step = view->modal();
    ASSERT_NE(step, nullptr);
    // Here the step is an ordinary child that fills the page, unlike the window-modal sheet of 920
    // by 660 that a click on a tile opens.
    EXPECT_FALSE(step->isWindow());
    EXPECT_EQ(step->parentWidget(), view);
    EXPECT_TRUE(step->isVisible());
    EXPECT_EQ(step->size(), view->size());
    const QImage picture = renderToPNG(window, "localize-tour-translate", QSize(1100, 760));
    expectPicture(picture, window, false, {step->pill(2), step->step(), step->nextButton()});

    m_root->navigation().setTourSection(QString("home"));
    settle();
    EXPECT_EQ(view->modal(), nullptr);
    EXPECT_EQ(view->section(), LocalizeSection::Home);
    EXPECT_TRUE(view->tile(1)->isVisible());
}

TEST_F(LocalizeViewTest, withoutAnAppTheTabAsksForOne)
{
    m_root = makeRoot(false);
    // There is no store, no saved app and no selection, so the view has to cope with a null store
    // and show its empty state.
    LocalizeView view(*m_root, nullptr);
    view.resize(900, 600);
    view.show();
    settle();
    EXPECT_TRUE(engine.calls().empty());
    const QImage picture = renderToPNG(view, "localize-no-app", QSize(900, 600));
    auto *empty = view.findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(&view));
    expectPicture(picture, view, false, {empty});
}

// Over a state whose engine can't be reached the store's calls end as they do without a state:
// the text says to reconnect the engine.
TEST_F(LocalizeViewTest, withoutAnEngineTheStoreTellsToReconnect)
{
    AppState &state = withApp();
    // The test means something only without an engine, so plugInto is left out on purpose and this
    // guards against a fixture that supplies one.
    ASSERT_FALSE(state.requests().hasEngine());
    LocalizationStore store;
    store.setState(&state);
    store.load(42);
    // No held call marks the end of this load, so the test polls until the store stops loading.
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    ASSERT_TRUE(store.error());
    // Only the end of the text is fixed, so wording in front of it may change freely.
    EXPECT_TRUE(store.error()->endsWith("The engine stopped unexpectedly. Reconnect the engine and try again."))
        << store.error()->toStdString();
}

TEST_F(LocalizeViewTest, textsOfTheLocaleMatrix)
{
    using LocalizationAPI::LocaleInfo;
    // The remainder comes from the count and not from the list: 20 minus the three named countries
    // is 17, although four names are given.
    EXPECT_EQ(LocalizeText::reachText(LocaleInfo{"es", "Spanish", "ES", "missing", 20, {"Spain", "Mexico", "Chile", "Peru"}, {}}),
              "Reaches Spain, Mexico, Chile +17 more");
    EXPECT_EQ(LocalizeText::reachText(LocaleInfo{"xx", "xx", "", "missing", 0, {}, {}}), "xx");
    // With a reach of zero the storefront's country is named instead, and its code may be lower
    // case. The line above has neither, so just "xx" is left.
    EXPECT_EQ(LocalizeText::reachText(LocaleInfo{"de-DE", "German", "de", "missing", 0, {}, {}}), "Main country: Germany");
    // Norwegian "no" is turned into its Bokmål code, while other codes lose their region and are
    // put in upper case.
    EXPECT_EQ(LocalizeText::isoLanguage("no"), "NB");
    EXPECT_EQ(LocalizeText::isoLanguage("pt-BR"), "PT");
    // A flag is made of one regional indicator symbol per letter. A code with a digit, such as
    // "D1", has no such symbol and gives an empty text.
    EXPECT_EQ(LocalizeText::flag("de"), QString::fromUtf8("🇩🇪"));
    EXPECT_EQ(LocalizeText::flag("D1"), "");
    EXPECT_EQ(LocalizeText::statusLabel(LocaleInfo{"x", "x", "", "public_localized", 0, {}, {}}), "On your page");
}

} // namespace
