/*
 * Runs the translation dialog's rules and widgets against an engine that answers when told to. The
 * rule tests call plain functions. The fixture tests load a small store of languages and drafts,
 * open one step of the dialog, press its controls and then answer the calls this caused, checking
 * the dialog and the store before and after. An answer reaches the calls open at that moment, so a
 * test must let pending work settle before it answers. Much of what happens ends with a fresh read
 * of the drafts, which the test has to answer too, usually with rows showing the new statuses.
 */
#include "LocalizeFixture.h"
#include "LocalizePictures.h"

#include "AppState/StateTestSupport.h"
#include "Kit/AppIcon.h"
#include "Kit/AppearancePreference.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Localize/GlossaryEditor.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeView.h"
#include "Localize/MarketsStep.h"
#include "Localize/SendStep.h"
#include "Localize/TranslateStep.h"
#include "Localize/TranslationCell.h"
#include "Localize/TranslationEditor.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;
using Field = LocalizationRules::Field;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;

namespace {

// The languages every fixture test loads. The expectations lean on the differences between them:
// en-US is the primary one and the only one with texts, so the editor's source column comes from
// it. fr-FR is live, de-DE and ca are missing and ja is unchecked, which decides the groups of the
// markets step. Changing a status or adding a language shifts groups and counts in several tests.
const QByteArray matrix = R"json({"source":"app_store_connect","primary_locale":"en-US","locales":[
  {"locale":"en-US","name":"English (U.S.)","storefront":"US","status":"live","reach":{"count":1,"countries":["United States"],"flags":["US"]},
   "fields":{"name":"Pixel","subtitle":"Photo editor","keywords":"photo,editor","description":"Edit photos."}},
  {"locale":"de-DE","name":"German","storefront":"DE","status":"missing","reach":{"count":3,"countries":["Germany","Austria","Switzerland"],"flags":["DE","AT","CH"]}},
  {"locale":"fr-FR","name":"French","storefront":"FR","status":"live","reach":{"count":2,"countries":["France","Belgium"],"flags":["FR","BE"]}},
  {"locale":"ja","name":"Japanese","storefront":"JP","status":"unchecked","reach":{"count":1,"countries":["Japan"],"flags":["JP"]}},
  {"locale":"ca","name":"Catalan","storefront":"ES","status":"missing","reach":{"count":1,"countries":["Spain"],"flags":["ES"]}}]})json";

// Builds one draft row as JSON. The arguments are pasted in unescaped, so a quote in them has to
// be valid JSON already. `extra` lands right after the closing brace of the fields and must
// therefore begin with a comma, as in `,"check":{...}`. The default subtitle has 15 characters,
// well inside the limit of 30.
QByteArray draft(const char *locale, const char *status, const char *subtitle = "Bildbearbeitung", const char *extra = "")
{
    return QByteArray(R"({"locale":")") + locale + R"(","status":")" + status +
           R"(","fields":{"name":"Pixel","subtitle":")" + subtitle +
           R"(","keywords":"foto,bild","description":"Fotos bearbeiten."})" + extra + "}";
}

// Wraps rows into the answer of a drafts read. The glossary is the same each time, with "Pixel" as
// its one protected name, so a reread after a run or a save brings that glossary back whatever a
// test sent before.
QByteArray drafts(std::initializer_list<QByteArray> rows)
{
    QByteArray out = R"({"drafts":[)";
    bool first = true;
    for (const QByteArray &row : rows) {
        // The comma goes before each row but the first, so an empty list still gives valid JSON
        // with an empty array.
        out += (first ? "" : ",") + row;
        first = false;
    }
    return out + R"(],"glossary":{"do_not_translate":["Pixel"],"terms":[]}})";
}

// The engine's answer to a staging call: one result with a pending change whose id is built from
// the locale, such as "c-ja" for "ja". It moves no draft by itself; tests follow it with a drafts
// read in which the row is "staged".
QByteArray stagedAnswer(const char *locale)
{
    return QByteArray(R"({"results":[{"locale":")") + locale + R"(","change":{"id":"c-)" + locale +
           R"(","kind":"listing","status":"pending","app_id":"42","locale":")" + locale +
           R"(","title":"Listing","rows":[],"warnings":[],"next_step":"Review and apply."}}]})";
}

// Holds one store, one app state and at most one dialog, wired to the held engine. Tests go
// through `load`, then `open`, then `step` or `editor`, in that order, since each needs what the
// one before it set up.
class LocalizeStepsTest : public StateTest {
protected:
    // The root is built on the held engine's caller, so the store's calls wait in `engine.calls()`
    // for the test. Toasts are swallowed. No test here advances the clock it hands to the store,
    // so a step that waits for that clock stays pending.
    LocalizeStepsTest()
    {
        installLightLook();
        storeApps({42});
        m_root = makeStandInRoot(engine.caller());
        m_root->setSelectedAppID(42);
        store.setState(m_root.get());
        store.setClock(clock);
        store.setToast([](const QString &, ToastKind) {});
        window.resize(1100, 820);
        window.show();
    }
    ~LocalizeStepsTest() override
    {
        // The dialog goes first, before the theme changes under it. The theme is shared by the
        // whole process, and a test may end on the dark one, as the glossary tile test does, so
        // the light one is put back for the next.
        modal.reset();
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    // Loads app 42 and answers the calls this makes. The first settle lets them reach the engine,
    // as `answerAll` sees just the calls already open and quietly does nothing when there are
    // none. Each answer settles as well, so a call made in response to an earlier one is open by
    // its turn. The empty change list means no proposals at the start.
    void load(const QByteArray &draftsAnswer)
    {
        store.load(42);
        settle();
        engine.answerAll("list_localizations", matrix);
        engine.answerAll("get_localization_drafts", draftsAnswer);
        engine.answerAll("list_changes", R"({"changes":[]})");
        settle();
    }

    LocalizeStepModal &open(LocalizeSection section)
    {
        // Opening again replaces the dialog; the store and its drafts carry over. The old dialog
        // is destroyed after the new one is built.
        modal = std::make_unique<LocalizeStepModal>(m_root.get(), store, 42, section, &window);
        // The callback reads the member each time it is asked, so a test can flip `aiReady` and
        // call `refresh` to see the other state. The refresh below is needed for the same reason:
        // the dialog was built before it had this callback.
        modal->setAIReady([this] { return aiReady; });
        modal->show();
        modal->refresh();
        settle();
        return *modal;
    }

    // Looks the step up at each call instead of keeping it, so a test that changed the section
    // still gets the one on display. The cast also checks that the dialog shows the step the test
    // asks for.
    template <typename Step>
    Step &step()
    {
        auto *shown = qobject_cast<Step *>(modal->step());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // There is an editor only while the selected language has a translation to show; a language
    // being drafted or not translated has a placeholder panel instead. Fetch it again after
    // selecting another language.
    TranslationEditor &editor()
    {
        TranslationEditor *shown = step<TranslateStep>().editor();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // Renders the dialog in both themes, as `name-light` and `name-dark`, and checks that the page
    // has the right brightness and that a pill, the next button and the step itself draw
    // something.
    void shots(const QString &name)
    {
        ErrorToastCenter::shared().dismiss();
        for (bool dark : {false, true}) {
            Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
            // The widgets have to take on the new theme before the picture is made.
            settle();
            const QImage picture = renderToPNG(*modal, name + (dark ? "-dark" : "-light"), QSize(920, 660));
            expectPicture(picture, *modal, dark, {modal->pill(1), modal->nextButton(), modal->step()});
        }
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    // Declared first and so destroyed last: calls still open are then ended with a cancellation,
    // after the dialog and the store are gone.
    HeldCalls engine;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    LocalizationStore store;
    std::unique_ptr<AppState> m_root;
    QWidget window;
    std::unique_ptr<LocalizeStepModal> modal;
    bool aiReady = true;
};

// MARK: Rules

TEST(LocalizeFlowRulesTest, theLanguageAfterAnApproval)
{
    // Rows with just a locale and a status; the other members keep their defaults, as the walk
    // over the languages is tested on these two.
    const auto rows = [](std::initializer_list<std::pair<const char *, const char *>> list) {
        std::vector<LocDraftRow> out;
        for (const auto &[locale, status] : list)
            out.push_back({.locale = locale, .status = status});
        return out;
    };
    struct Case {
        const char *name;
        QStringList codes;
        std::vector<LocDraftRow> rows;
        QString from;
        // Empty means there is no language left to review, and the dialog goes on to the send
        // step.
        std::optional<QString> next;
    };
    // The walk skips staged languages and the one just approved, and counts a language without a
    // row as still to review. From "de" with "fr" staged and "ja" a draft it gives "ja"; from "ja"
    // with "de" a draft it goes back to the top and gives "de". A single language has nowhere to
    // go, so the result is empty.
    const std::vector<Case> cases{
        {"every other language staged: the send step", {"de", "fr", "ja"}, rows({{"fr", "staged"}, {"ja", "staged"}}), "de", std::nullopt},
        {"a language without a draft yet", {"de", "fr"}, rows({{"de", "draft"}}), "de", "fr"},
        {"first of three, second staged", {"de", "fr", "ja"}, rows({{"fr", "staged"}, {"ja", "draft"}}), "de", "ja"},
        {"the walk starts at the top", {"de", "fr", "ja"}, rows({{"de", "draft"}, {"fr", "staged"}}), "ja", "de"},
        {"a single language", {"de"}, rows({{"de", "staged"}}), "de", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::advance(c.codes, c.rows, c.from), c.next);
    }
    // Unlike `advance`, this ignores statuses: it steps to the next code, wraps from the last to
    // the first, and gives nothing for a code that is not in the list.
    EXPECT_EQ(Rules::nextLanguage({"de", "fr", "ja"}, "ja"), "de");
    EXPECT_EQ(Rules::nextLanguage({"de", "fr", "ja"}, "de"), "fr");
    EXPECT_EQ(Rules::nextLanguage({"de", "fr"}, "it"), std::nullopt);
    // A wanted code is kept if it is in the list; otherwise the first one is taken, and an empty
    // list gives an empty string.
    EXPECT_EQ(Rules::firstLanguage({"de", "fr"}, "fr"), "fr");
    EXPECT_EQ(Rules::firstLanguage({"de", "fr"}, "it"), "de");
    EXPECT_EQ(Rules::firstLanguage({}, "it"), "");
}

TEST(LocalizeFlowRulesTest, theSummaryNamesTheFieldsToCheckInFieldOrder)
{
    EXPECT_EQ(Rules::checkText({Field::Name, Field::Description}), "Check App Name, Description before using this translation.");
    EXPECT_FALSE(Rules::opensMoreFields({Field::Keywords}));
    EXPECT_TRUE(Rules::opensMoreFields({Field::Name, Field::Description}));
    EXPECT_EQ(Rules::createLabel(1), "Create 1 translation");
    EXPECT_EQ(Rules::createLabel(3), "Create 3 translations");
    // With nothing ready the text is empty rather than "0 translations ready". One is worded in
    // the singular, as on the create button.
    EXPECT_EQ(Rules::readyText(0), "");
    EXPECT_EQ(Rules::readyText(1), "1 translation ready");
    EXPECT_EQ(Rules::readyText(2), "2 translations ready");
}

TEST(LocalizeFlowRulesTest, competitorsMatchByLanguage)
{
    // Matching goes by language and not by region: "PT" counts for both pt-BR and pt-PT, giving
    // competitors 1 and 2 each time. Norwegian has two codes in use, so the locale "no" must also
    // find a competitor listing "NB".
    const std::vector<CompetitorLanguage> all{{1, "A", std::nullopt, {"PT"}}, {2, "B", std::nullopt, {"NB", "PT"}}, {3, "C", std::nullopt, {"DE"}}};
    EXPECT_EQ(Rules::supporters(all, "pt-BR").size(), 2u);
    EXPECT_EQ(Rules::supporters(all, "pt-PT").size(), 2u);
    ASSERT_EQ(Rules::supporters(all, "no").size(), 1u);
    EXPECT_EQ(Rules::supporters(all, "no")[0].id, 2);
}

TEST(GlossaryEditorTest, namesAndTermsAreTakenAsTyped)
{
    // Names are split at commas, trimmed at both ends and dropped when empty, so a trailing comma
    // adds nothing. Spaces inside a name stay, and so do duplicates.
    EXPECT_EQ(GlossaryEditor::names("Acme,, AcmeCloud,"), QStringList({"Acme", "AcmeCloud"}));
    EXPECT_EQ(GlossaryEditor::names(" \tAcme Pro ,"), QStringList({"Acme Pro"}));
    EXPECT_EQ(GlossaryEditor::names("Acme, Acme"), QStringList({"Acme", "Acme"}));

    using Row = GlossaryEditor::TermRow;
    // Eight rows become four terms. Rows with the same source merge, and for the same locale the
    // later row wins, so "second" replaces "first". Rows 6 and 7 are dropped for lacking a locale
    // or a translation. Row 8 stays, because a source of one space is not empty and, unlike a
    // name, is not trimmed.
    const auto terms = GlossaryEditor::terms({
        Row{1, "alpha", "ja", "a"},
        Row{2, "Sync", "ja", "first"},
        Row{3, "Sync", "ja", "second"},
        Row{4, "Sync", "JA", "upper"},
        Row{5, "Zed", "de", "z"},
        Row{6, "Lost", "", "no locale"},
        Row{7, "Lost", "ja", ""},
        Row{8, " ", "ja", "spaces count as text"},
    });
    ASSERT_EQ(terms.size(), 4u);
    EXPECT_EQ(terms[0].source, " ");
    EXPECT_EQ(terms[1].source, "Sync");
    // Locale codes are compared with their case, so "JA" and "ja" are two entries.
    EXPECT_EQ(terms[1].translations, (std::map<QString, QString>{{"JA", "upper"}, {"ja", "second"}}));
    EXPECT_EQ(terms[2].source, "Zed");
    // The order is by character code, not alphabetical: the space comes first and lowercase
    // "alpha" follows "Zed".
    EXPECT_EQ(terms[3].source, "alpha");
    EXPECT_TRUE(GlossaryEditor::terms({}).empty());
}

// MARK: Markets

TEST_F(LocalizeStepsTest, marketsGroupTheLanguagesAndSaveEveryTick)
{
    load(drafts({}));
    // Catalan is ticked beforehand so that its group is open; with nothing ticked there, it would
    // sit behind the "Show more" button checked at the end.
    store.setTargets({"ca"});
    LocalizeStepModal &shown = open(LocalizeSection::Markets);
    MarketsStep &markets = step<MarketsStep>();
    // The primary language is never offered; a ticked "other" language shows its group at once.
    std::vector<std::pair<QString, QStringList>> expected{
        {"Suggested for " + shown.appName(), {"ja", "de-DE"}},
        {"Already on your App Store page", {"fr-FR"}},
        {"More languages", {"ca"}},
    };
    EXPECT_EQ(markets.groups(), expected);
    shots("localize-step-markets");

    // Ticks and searches keep the rows: the one of a language is the same widget throughout.
    QAbstractButton *german = markets.row("de-DE");
    ASSERT_NE(german, nullptr);
    markets.row("ja")->click();
    settle();
    EXPECT_EQ(step<MarketsStep>().row("de-DE"), german);
    EXPECT_TRUE(step<MarketsStep>().row("ja")->isChecked());
    EXPECT_EQ(store.targets(), QStringList({"ca", "ja"}));
    // Each tick is written out at once, as a comma-separated list under a key that ends in the
    // app's id.
    EXPECT_EQ(m_root->defaults()->value("localize.shortlist.42")->stringOr(""), "ca,ja");
    EXPECT_EQ(step<MarketsStep>().summaryText(), "✓  2 picked: Catalan, Japanese · saved");

    step<MarketsStep>().search()->setText("PT");
    settle();
    EXPECT_TRUE(step<MarketsStep>().groups().empty());
    // The search matches inside a word: "man" finds German. Japanese disappears from the rows
    // although it is ticked.
    step<MarketsStep>().search()->setText("man");
    settle();
    ASSERT_EQ(step<MarketsStep>().groups().size(), 1u);
    EXPECT_EQ(step<MarketsStep>().groups()[0].second, QStringList({"de-DE"}));
    EXPECT_EQ(step<MarketsStep>().row("de-DE"), german);
    EXPECT_EQ(step<MarketsStep>().row("ja"), nullptr) << "a row the search hides is not among the rows shown";
    step<MarketsStep>().search()->setText("");
    settle();
    EXPECT_EQ(step<MarketsStep>().row("de-DE"), german);
    // Ticking Japanese has not moved it to another group, and the search left the grouping as it
    // was.
    EXPECT_EQ(step<MarketsStep>().groups(), expected);

    step<MarketsStep>().clearButton()->click();
    settle();
    EXPECT_TRUE(store.targets().isEmpty());
    // The fallback "x" tells an empty list that was saved from a value that is not a string.
    EXPECT_EQ(m_root->defaults()->value("localize.shortlist.42")->stringOr("x"), "");
    // Nothing ticked among the rest: they wait behind a button.
    ASSERT_NE(step<MarketsStep>().showMoreButton(), nullptr);
    EXPECT_EQ(step<MarketsStep>().showMoreButton()->text(), "Show 1 more languages");
}

// MARK: Translate

TEST_F(LocalizeStepsTest, watchedCompetitorsShowOnTheirLanguagesRowsAndChips)
{
    load(drafts({draft("de-DE", "draft")}));
    store.setTargets({"de-DE", "ja"});
    LocalizeStepModal &shown = open(LocalizeSection::Markets);
    // Put straight into the dialog's flow state, so the refresh below is what brings it onto the
    // rows and chips.
    shown.flow().competitorLanguages = {{1, "Alpha", std::nullopt, {"DE", "EN"}},
                                        {2, "Beta", std::nullopt, {"DE"}},
                                        {3, "Gamma", std::nullopt, {"JA"}}};
    shown.refresh();
    settle();
    // Collects the tooltips of the widgets inside `root`, at any depth but without its own. The
    // competitor hint sits on a child of the row, while a chip has one of its own as well, which
    // is checked directly.
    const auto tooltips = [](QWidget *root) {
        QStringList out;
        for (QWidget *child : root->findChildren<QWidget *>())
            if (!child->toolTip().isEmpty())
                out.append(child->toolTip());
        return out;
    };
    QAbstractButton *german = step<MarketsStep>().row("de-DE");
    ASSERT_NE(german, nullptr);
    EXPECT_TRUE(tooltips(german).contains("Competitors in this language: Alpha, Beta"));
    // One icon for each competitor: Alpha and Beta list DE, Gamma alone lists JA.
    EXPECT_EQ(german->findChildren<AppIcon *>().size(), 2);
    QAbstractButton *japanese = step<MarketsStep>().row("ja");
    ASSERT_NE(japanese, nullptr);
    EXPECT_TRUE(tooltips(japanese).contains("Competitors in this language: Gamma"));
    EXPECT_EQ(japanese->findChildren<AppIcon *>().size(), 1);

    shown.setSection(LocalizeSection::Translate);
    settle();
    TranslateStep &translate = step<TranslateStep>();
    ASSERT_NE(translate.chip("de-DE"), nullptr);
    EXPECT_EQ(translate.chip("de-DE")->toolTip(), "2 watched competitors support German: Alpha, Beta");
    EXPECT_TRUE(tooltips(translate.chip("de-DE")).contains("Alpha supports German"));
    EXPECT_EQ(translate.chip("ja")->toolTip(), "1 watched competitor support Japanese: Gamma");
    ASSERT_NE(translate.competitorNote(), nullptr);
    EXPECT_TRUE(translate.competitorNote()->isVisibleTo(&shown));

    // Without competitors: the plain help, no note.
    shown.flow().competitorLanguages.clear();
    shown.refresh();
    settle();
    EXPECT_EQ(step<TranslateStep>().chip("de-DE")->toolTip(), "Show German translation");
    EXPECT_EQ(step<TranslateStep>().competitorNote(), nullptr);
}

TEST_F(LocalizeStepsTest, theTranslateStepOffersOnlyTheMissingLanguages)
{
    load(drafts({draft("de-DE", "draft"), draft("fr-FR", "failed")}));
    store.setTargets({"de-DE", "fr-FR", "ja"});
    open(LocalizeSection::Translate);
    TranslateStep &translate = step<TranslateStep>();
    ASSERT_NE(translate.createButton(), nullptr);
    // A failed draft is no translation: it is drafted again.
    EXPECT_EQ(translate.createButton()->text(), "Create 2 translations");
    EXPECT_EQ(translate.createButton()->kind(), HButton::Kind::Secondary);
    translate.createButton()->click();
    settle();
    ASSERT_TRUE(store.running());
    // French and Japanese make up the run; German already has a draft and is left out.
    EXPECT_EQ(store.run().size(), 2u);
    EXPECT_EQ(step<TranslateStep>().statusText(), "Creating translations · 0 of 2 finished");
    EXPECT_NE(step<TranslateStep>().stopButton(), nullptr);

    // The selected language waits its turn, then is drafted.
    modal->setSelectedLocale("ja");
    settle();
    EXPECT_EQ(step<TranslateStep>().panelTexts(), QStringList({"Waiting to create Japanese translation"}));
    // French goes first. Its error does not end the run: once the drafts are read again, Japanese
    // gets its turn.
    engine.answerAll("localize_metadata", R"({"outcomes":[{"status":"error","error":"Selected AI connection unavailable."}]})");
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "draft"), draft("fr-FR", "failed")}));
    settle();
    EXPECT_EQ(step<TranslateStep>().panelTexts(), QStringList({"Creating Japanese translation"}));
    step<TranslateStep>().stopButton()->click();
    settle();
    // Stopping reads the drafts once more, and that read has to be answered before the run counts
    // as over.
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "draft"), draft("fr-FR", "failed")}));
    EXPECT_FALSE(store.running());
    const QStringList stopped = step<TranslateStep>().panelTexts();
    ASSERT_EQ(stopped.size(), 3u);
    EXPECT_EQ(stopped[1], "This translation isn't ready yet.");
    EXPECT_NE(step<TranslateStep>().tryAgainButton(), nullptr);
    // Japanese was stopped, which is no connection failure, so there is no way to the settings
    // here.
    EXPECT_EQ(step<TranslateStep>().settingsButton(), nullptr);

    // A connection failure offers the settings beside "Try again".
    modal->setSelectedLocale("fr-FR");
    settle();
    EXPECT_NE(step<TranslateStep>().settingsButton(), nullptr);
    aiReady = false;
    modal->refresh();
    // Without AI the button stays in place but is disabled.
    EXPECT_FALSE(step<TranslateStep>().tryAgainButton()->isEnabled());
    EXPECT_EQ(step<TranslateStep>().statusText(), "Connect AI to create translations. Your saved drafts are still available.");
}

// The step keeps its chips and panels: a new selection only moves the mark, news of the same
// state makes and drops nothing, and a chip is made again only when what it shows changed.
// A language not translated yet points to what creates it: the create button above, or, with no
// AI connected and so no such button, the AI set-up.
TEST_F(LocalizeStepsTest, anUntranslatedLanguagePointsToWhatCreatesIt)
{
    const struct {
        bool ready;
        const char *note;
        const char *picture;
    } cases[] = {
        {true, "Not translated yet. Use Create translation above. Nothing changes on the App Store.",
         "localize-untranslated"},
        {false,
         "Not translated yet. Connect AI in Settings → AI to create this translation. Nothing changes on the App "
         "Store.",
         "localize-untranslated-without-ai"},
    };
    load(drafts({draft("de-DE", "draft")}));
    store.setTargets({"de-DE", "ja"});
    // Each case opens a new dialog over the same store, so what differs is whether AI is
    // connected.
    for (const auto &c : cases) {
        aiReady = c.ready;
        open(LocalizeSection::Translate);
        modal->setSelectedLocale("ja");
        modal->refresh();
        settle();
        EXPECT_EQ(step<TranslateStep>().panelTexts(), QStringList({"Japanese", QString::fromUtf8(c.note)}));
        EXPECT_EQ(step<TranslateStep>().createButton() != nullptr, c.ready) << c.picture;
        shots(QString::fromUtf8(c.picture));
    }
}

TEST_F(LocalizeStepsTest, theTranslateStepKeepsItsWidgetsAcrossUpdates)
{
    load(drafts({draft("de-DE", "draft")}));
    store.setTargets({"de-DE", "fr-FR", "ja"});
    open(LocalizeSection::Translate);
    modal->setSelectedLocale("ja");
    settle();
    QAbstractButton *german = step<TranslateStep>().chip("de-DE");
    QAbstractButton *japanese = step<TranslateStep>().chip("ja");
    ASSERT_TRUE(german && japanese);
    EXPECT_TRUE(japanese->isChecked());
    EXPECT_EQ(step<TranslateStep>().panelTexts().value(0), "Japanese");

    // Guarded pointers turn null when their widget is deleted, which shows a widget that was
    // dropped and made again even if the number of widgets stays the same.
    const auto widgets = [this] {
        QList<QPointer<QWidget>> all;
        for (QWidget *child : step<TranslateStep>().findChildren<QWidget *>())
            all.append(child);
        return all;
    };
    const QList<QPointer<QWidget>> before = widgets();
    modal->refresh();
    // Widgets given to `deleteLater` live until this event is delivered. Without it a dropped
    // widget would still look alive in the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(widgets().size(), before.size());
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const QPointer<QWidget> &one) { return !one.isNull(); }));

    modal->setSelectedLocale("fr-FR");
    settle();
    EXPECT_EQ(step<TranslateStep>().chip("ja"), japanese);
    EXPECT_EQ(step<TranslateStep>().chip("de-DE"), german);
    EXPECT_FALSE(japanese->isChecked());
    EXPECT_TRUE(step<TranslateStep>().chip("fr-FR")->isChecked());
    EXPECT_EQ(step<TranslateStep>().panelTexts().value(0), "French");

    // The run marks its languages' chips; the German one, already translated, stays as it was.
    step<TranslateStep>().createButton()->click();
    settle();
    ASSERT_TRUE(store.running());
    EXPECT_EQ(step<TranslateStep>().chip("de-DE"), german);
    EXPECT_EQ(step<TranslateStep>().statusText(), "Creating translations · 0 of 2 finished");
    ASSERT_NE(step<TranslateStep>().stopButton(), nullptr);
    EXPECT_TRUE(step<TranslateStep>().stopButton()->isVisible());
}

TEST_F(LocalizeStepsTest, theEditorChecksTheTextAsItIsTyped)
{
    // Begins with a comma because `draft` pastes it in after the fields. The length finding speaks
    // of 40 characters while the stored subtitle has 15, so it shows whether the cell counts for
    // itself or repeats the engine.
    const char *glossary = R"(,"check":{"fields":{"subtitle":{"issues":[{"level":"warning","message":"Glossary: keep \"Pixel\" as it is."},
        {"level":"error","message":"Subtitle is 40 characters, over App Store Connect's limit of 30 characters."}]}}})";
    load(drafts({draft("de-DE", "draft", "Bildbearbeitung", glossary)}));
    open(LocalizeSection::Translate);
    modal->activateWindow();
    // The box can take keyboard focus only in an active window, and both the typing and the later
    // reload check depend on that focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(modal.get()));
    TranslationEditor &shown = editor();
    EXPECT_EQ(shown.columnHeader(), "Original · English (U.S.)");
    EXPECT_EQ(shown.sourceText(Field::Subtitle), "Photo editor");
    // The primary language has no promotional text in the loaded matrix.
    EXPECT_EQ(shown.sourceText(Field::PromotionalText), "Not available");

    TranslationCell *cell = shown.cell(Field::Subtitle);
    std::vector<QString> commits;
    // The engine's length finding is about the stored text; only the glossary one carries over.
    EXPECT_EQ(cell->liveIssues(), QStringList({"Glossary: keep \"Pixel\" as it is."}));
    EXPECT_EQ(cell->countLabel()->text(), "15/30");
    EXPECT_EQ(cell->countLabel()->color(), Theme::muted);
    EXPECT_EQ(shown.summaryText(), "Check Subtitle before using this translation.");

    cell->editor()->setFocus();
    // The typing has to follow the stored text: 15 characters plus the 20 typed make 35, over the
    // limit of 30.
    cell->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(cell->editor(), " und Fotobearbeitung");
    settle();
    EXPECT_EQ(cell->text(), "Bildbearbeitung und Fotobearbeitung");
    EXPECT_EQ(cell->countLabel()->text(), "35/30");
    EXPECT_EQ(cell->countLabel()->color(), Theme::danger);
    // The cell's own length finding comes first, with the glossary warning from the engine behind
    // it.
    ASSERT_EQ(cell->liveIssues().size(), 2u);
    EXPECT_TRUE(cell->liveIssues()[0].startsWith("35 "));
    EXPECT_EQ(cell->issueLabel()->text(), cell->liveIssues()[0]);
    // Every keystroke went to the store; it saves once typing stops.
    EXPECT_EQ(editor().savingText(), "Saving edits…");
    EXPECT_EQ(store.row("de-DE")->value(Field::Subtitle), "Bildbearbeitung und Fotobearbeitung");
    // The text is now over its limit and not saved yet, so it can be neither marked ready nor
    // copied as a whole.
    EXPECT_FALSE(editor().markReadyButton()->isEnabled());
    EXPECT_FALSE(editor().copyButton()->isEnabled());

    // A reload while the box has focus leaves the typing alone.
    TranslationCell::Content outside = cell->content();
    outside.value = "Neu";
    cell->setContent(outside);
    EXPECT_EQ(cell->text(), "Bildbearbeitung und Fotobearbeitung");

    // Hovering shows the copy button, which copies the typed text.
    QEvent enter(QEvent::Enter);
    // The hover events are sent by hand to the widget around the text box, so the test does not
    // depend on where the pointer is.
    QCoreApplication::sendEvent(cell->editor()->parentWidget(), &enter);
    EXPECT_TRUE(cell->copyButton()->isVisible());
    cell->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Bildbearbeitung und Fotobearbeitung");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cell->editor()->parentWidget(), &leave);
    EXPECT_FALSE(cell->copyButton()->isVisible());
}

TEST_F(LocalizeStepsTest, markingReadyLocksTheCellsAndMovesToTheNextLanguage)
{
    // French is staged from the start, so that the walk to the next language has something to
    // skip.
    load(drafts({draft("de-DE", "draft"), draft("fr-FR", "staged"), draft("ja", "draft")}));
    open(LocalizeSection::Translate);
    ASSERT_EQ(modal->selectedLocale(), "de-DE");
    TranslationEditor &shown = editor();
    EXPECT_TRUE(shown.nextButton()->isVisible());
    EXPECT_EQ(shown.summaryText(), "✓  All text passes listing checks.");
    ASSERT_TRUE(shown.markReadyButton()->isEnabled());
    shots("localize-step-translate");

    shown.markReadyButton()->click();
    settle();
    ASSERT_EQ(engine.open("stage_localizations").size(), 1u);
    // While the draft is staged nothing typed can reach it.
    EXPECT_TRUE(editor().cell(Field::Name)->editor()->isReadOnly());
    // Goes past the read-only box straight to the store, which has to refuse the edit itself while
    // the language is being staged.
    store.edit(42, "de-DE", Field::Name, "Anders");
    EXPECT_FALSE(store.hasUnsavedEdits());
    EXPECT_EQ(store.row("de-DE")->value(Field::Name), "Pixel");

    engine.answerAll("stage_localizations", stagedAnswer("de-DE"));
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "staged"), draft("fr-FR", "staged"), draft("ja", "draft")}));
    settle();
    // French is staged already: the next language to review is Japanese.
    EXPECT_EQ(modal->selectedLocale(), "ja");
    EXPECT_EQ(modal->section(), LocalizeSection::Translate);

    editor().markReadyButton()->click();
    settle();
    engine.answerAll("stage_localizations", stagedAnswer("ja"));
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "staged"), draft("fr-FR", "staged"), draft("ja", "staged")}));
    settle();
    // With every language staged there is none to move to, the empty result of `advance`.
    EXPECT_EQ(modal->section(), LocalizeSection::Send);
}

TEST_F(LocalizeStepsTest, aStagedOrSetAsideTranslationIsReadOnly)
{
    load(drafts({draft("de-DE", "staged"), draft("fr-FR", "rejected")}));
    open(LocalizeSection::Translate);
    TranslationEditor &staged = editor();
    EXPECT_TRUE(staged.cell(Field::Subtitle)->editor()->isReadOnly());
    EXPECT_EQ(staged.notices(), QStringList({"staged"}));
    EXPECT_TRUE(staged.goToSendButton()->isVisible());
    EXPECT_FALSE(staged.markReadyButton()->isVisible());
    EXPECT_FALSE(staged.statusAction()->isEnabled());

    modal->setSelectedLocale("fr-FR");
    settle();
    TranslationEditor &rejected = editor();
    EXPECT_EQ(rejected.locale(), "fr-FR");
    EXPECT_EQ(rejected.notices(), QStringList({"rejected"}));
    EXPECT_EQ(rejected.statusAction()->text(), "Restore translation");
    EXPECT_FALSE(rejected.markReadyButton()->isEnabled());
    // Restoring is a status change sent to the engine, from "rejected" back to "draft".
    rejected.statusAction()->trigger();
    settle();
    const std::vector<std::size_t> update = engine.open("update_localization_draft");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(JSONValue(engine.calls()[update[0]].arguments)["status"].stringOr(""), "draft");
    // This answer carries the row itself, and the editor unlocks from it without another read of
    // the drafts.
    engine.answer(update[0], "{\"draft\":" + draft("fr-FR", "draft") + "}");
    EXPECT_FALSE(editor().cell(Field::Subtitle)->editor()->isReadOnly());
}

// MARK: Send

TEST_F(LocalizeStepsTest, theSendStepPreparesTheReadyTranslations)
{
    // At 37 characters this breaks the subtitle limit of 30, which keeps Japanese from being
    // ready. French is set aside, so German is the one language left to prepare.
    const char *over = "A subtitle far too long for its limit";
    load(drafts({draft("de-DE", "draft"), draft("ja", "draft", over), draft("fr-FR", "rejected")}));
    open(LocalizeSection::Send);
    SendStep &send = step<SendStep>();
    EXPECT_FALSE(send.showsNotice());
    EXPECT_EQ(send.readyLocales(), QStringList({"de-DE"}));
    EXPECT_EQ(send.prepareButton()->text(), "Prepare 1 for approval");
    send.copyButton("de-DE")->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("App Name\nPixel"));
    shots("localize-step-send");

    // Compared after the press to see that the line was kept; the guarded pointer would turn null
    // if the button had been deleted.
    const QPointer<HButton> copy = send.copyButton("de-DE");
    send.prepareButton()->click();
    settle();
    ASSERT_EQ(engine.open("stage_localizations").size(), 1u);
    EXPECT_TRUE(step<SendStep>().prepareButton()->isLoading());
    step<SendStep>().prepareButton()->click();
    settle();
    EXPECT_EQ(engine.open("stage_localizations").size(), 1u) << "a press while it runs sends nothing more";
    EXPECT_EQ(step<SendStep>().copyButton("de-DE"), copy.data()) << "the news of a run keeps the ready lines";
    engine.answerAll("stage_localizations", stagedAnswer("de-DE"));
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "staged"), draft("ja", "draft", over), draft("fr-FR", "rejected")}));
    settle();
    EXPECT_TRUE(step<SendStep>().readyLocales().isEmpty());
    EXPECT_EQ(step<SendStep>().cards().size(), 1u);
    EXPECT_EQ(step<SendStep>().proposalsTitle(), "Waiting for your approval");
    shots("localize-step-send-proposals");
}

// A language on its way to approval from its own editor leaves "Prepare" free and still: a
// press prepares only the languages not already on their way.
TEST_F(LocalizeStepsTest, theSendStepsPrepareWaitsForNoOtherApproval)
{
    load(drafts({draft("de-DE", "draft"), draft("fr-FR", "draft")}));
    open(LocalizeSection::Send);
    // Starts an approval directly on the store, as one begun outside this step. It hangs at the
    // held staging call, so it is still under way during the checks below.
    Async::detach(store.approve(42, {"de-DE"}));
    settle();
    ASSERT_EQ(engine.open("stage_localizations").size(), 1u);
    ASSERT_TRUE(store.approving());
    AsyncButton *prepare = step<SendStep>().prepareButton();
    // The label still counts German, though the press sends just French.
    EXPECT_EQ(prepare->text(), "Prepare 2 for approval");
    EXPECT_TRUE(prepare->isEnabled());
    EXPECT_FALSE(prepare->isLoading());

    prepare->click();
    settle();
    const std::vector<std::size_t> staging = engine.open("stage_localizations");
    ASSERT_EQ(staging.size(), 2u);
    // Open calls are listed in the order they were made, so the second is the one from this press.
    EXPECT_EQ(JSONValue(engine.calls()[staging[1]].arguments)["locales"], JSONValue::array({JSONValue("fr-FR")}))
        << "German is already on its way";
    EXPECT_TRUE(step<SendStep>().prepareButton()->isLoading()) << "its own press shows";
    engine.answerAll("stage_localizations", stagedAnswer("de-DE"));
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "staged"), draft("fr-FR", "staged")}));
    settle();
    EXPECT_FALSE(store.approving());
}

// MARK: Glossary

TEST_F(LocalizeStepsTest, theGlossaryWaitsForARunAndIsNeverDroppedSilently)
{
    load(drafts({draft("de-DE", "draft")}));
    // A run started on the store alone; its drafting call stays unanswered, which keeps the run
    // going while the sheet tries to save.
    store.start(42, QStringList{"ja"});
    settle();
    ASSERT_TRUE(store.running());
    GlossaryEditor sheet(store, 42, &window);
    sheet.show();
    EXPECT_EQ(sheet.namesField()->text(), "Pixel");
    sheet.namesField()->setText("Pixel, PixelCloud");
    sheet.addRow("Sync", "ja", "シンク");
    sheet.saveButton()->click();
    settle();
    // Refused: the sheet stays with the reason and the typing; the engine is not asked.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.reason(), "Translations are being created. Save the glossary once the run ends.");
    EXPECT_TRUE(engine.open("set_localization_glossary").empty());
    EXPECT_EQ(store.glossary().doNotTranslate, QStringList({"Pixel"}));

    store.cancel();
    settle();
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "draft")}));
    ASSERT_FALSE(store.running());
    sheet.saveButton()->click();
    settle();
    const std::vector<std::size_t> saving = engine.open("set_localization_glossary");
    ASSERT_EQ(saving.size(), 1u);
    const JSONValue sent(engine.calls()[saving[0]].arguments);
    // "Pixel" is at index 0, so the added name is at 1.
    EXPECT_EQ(sent["glossary"]["do_not_translate"][1].stringOr(""), "PixelCloud");
    EXPECT_EQ(sent["glossary"]["terms"][0]["translations"]["ja"].stringOr(""), "シンク");
    // A failed save must leave the sheet and its typing in place, so the next press can send the
    // same glossary without retyping.
    engine.fail(saving[0], std::make_exception_ptr(std::runtime_error("engine went away")));
    settle();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.reason().startsWith("The glossary wasn't saved"));

    sheet.saveButton()->click();
    settle();
    engine.answerAll("set_localization_glossary", "{}");
    // A saved glossary is followed by a read of the drafts; the sheet is expected to close once
    // both are answered.
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "draft")}));
    settle();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace

namespace {

TEST_F(LocalizeStepsTest, theGlossaryTileOpensTheSheetAndCancelKeepsTheGlossary)
{
    load(drafts({draft("de-DE", "draft")}));
    LocalizeView view(*m_root, &store, &window);
    view.resize(window.size());
    view.show();
    settle();
    QTest::mouseClick(static_cast<QWidget *>(view.glossaryTile()), Qt::LeftButton);
    settle();
    auto *sheet = qobject_cast<GlossaryEditor *>(view.glossarySheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(560, 460));
    // Typed but not saved: the checks after the cancel look for these values in the store and for
    // a call to the engine.
    sheet->namesField()->setText("Something else");
    sheet->addRow("Sync", "ja", "x");
    // Done here instead of through `shots`, which renders the step dialog; this sheet belongs to
    // the view.
    for (bool dark : {false, true}) {
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        settle();
        const QImage picture = renderToPNG(*sheet, QString("localize-glossary-") + (dark ? "dark" : "light"), QSize(560, 460));
        expectPicture(picture, *sheet, dark, {sheet->namesField(), sheet->cancelButton()});
    }
    sheet->cancelButton()->click();
    settle();
    EXPECT_EQ(store.glossary().doNotTranslate, QStringList({"Pixel"}));
    EXPECT_TRUE(store.glossary().terms.empty());
    EXPECT_TRUE(engine.open("set_localization_glossary").empty());
    // The view lets go of the sheet once it closes, so a cancelled sheet does not linger with its
    // typing.
    EXPECT_EQ(view.glossarySheet(), nullptr);
}

} // namespace

namespace {

TEST_F(LocalizeStepsTest, creatingATranslationAgainAsksFirst)
{
    load(drafts({draft("de-DE", "draft")}));
    open(LocalizeSection::Translate);
    ASSERT_TRUE(editor().recreateAction()->isEnabled());
    editor().recreateAction()->trigger();
    settle();
    // The trigger returns with the question still open, so the test can find it and press its
    // buttons.
    auto *question = qobject_cast<QMessageBox *>(modal->recreateQuestion());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Replace the saved translation?");
    question->button(QMessageBox::Cancel)->click();
    settle();
    EXPECT_FALSE(store.running());

    editor().recreateAction()->trigger();
    settle();
    // Each trigger asks anew, so the question is fetched again instead of using the earlier
    // pointer.
    question = qobject_cast<QMessageBox *>(modal->recreateQuestion());
    ASSERT_NE(question, nullptr);
    // The confirming button is found by its text, unlike Cancel above, which is looked up as a
    // standard button.
    QAbstractButton *replace = nullptr;
    for (QAbstractButton *button : question->buttons())
        if (button->text() == "Create a new translation")
            replace = button;
    ASSERT_NE(replace, nullptr);
    replace->click();
    settle();
    ASSERT_TRUE(store.running());
    const std::vector<std::size_t> drafting = engine.open("localize_metadata");
    ASSERT_EQ(drafting.size(), 1u);
    EXPECT_EQ(JSONValue(engine.calls()[drafting[0]].arguments)["locales"][0].stringOr(""), "de-DE");
    // While it drafts, the language shows the placeholder instead of the editor.
    EXPECT_EQ(step<TranslateStep>().panelTexts(), QStringList({"Creating German translation"}));
    // Ends the run and answers the read of the drafts that follows, so the test does not finish
    // with a run half done.
    store.cancel();
    settle();
    engine.answerAll("get_localization_drafts", drafts({draft("de-DE", "draft")}));
}

} // namespace
