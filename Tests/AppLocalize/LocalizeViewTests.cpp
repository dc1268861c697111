#include "LocalizeFixture.h"

#include "AppState/StateTestSupport.h"
#include "Kit/AppearancePreference.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeView.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;
using Format = Exporter::Format;

namespace {

const QByteArray matrix = R"({"source":"app_store_connect","primary_locale":"en-US","locales":[
  {"locale":"en-US","name":"English US","storefront":"US","status":"live","reach":{"count":1,"countries":["United States"],"flags":["US"]},
   "fields":{"name":"Pixel","subtitle":"Photo editor","description":"Edit photos."}},
  {"locale":"de-DE","name":"German","storefront":"DE","status":"missing","reach":{"count":3,"countries":["Germany","Austria","Switzerland"],"flags":["DE","AT","CH"]}},
  {"locale":"ja","name":"Japanese","storefront":"JP","status":"unchecked","reach":{"count":1,"countries":["Japan"],"flags":["JP"]}}]})";

const QByteArray drafts = R"({"drafts":[
  {"locale":"de-DE","status":"draft","fields":{"name":"Pixel","subtitle":"Bildbearbeitung","keywords":"foto,bild","description":"Fotos bearbeiten."}},
  {"locale":"fr-FR","status":"rejected","fields":{"name":"Pixel","subtitle":"Retouche photo","description":"Photos."}}]})";

class LocalizeViewTest : public StateTest {
protected:
    LocalizeViewTest() { installLightLook(); }
    ~LocalizeViewTest() override { Theme::shared().setPreference(AppearancePreference::Light); }

    AppState &withApp()
    {
        storeApps({42});
        m_root = makeRoot(false);
        m_root->setSelectedAppID(42);
        return *m_root;
    }

    void answerLoad()
    {
        settle();
        engine.answerAll("list_localizations", matrix);
        engine.answerAll("get_localization_drafts", drafts);
        settle();
    }

    HeldCalls engine;
    std::unique_ptr<AppState> m_root;
};

TEST_F(LocalizeViewTest, exportNamesComeFromTheAppsLettersAndDigits)
{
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
    LocalizationStore store(engine.caller());
    LocalizeView view(state, &store);
    view.resize(1100, 760);
    view.show();
    answerLoad();
    ASSERT_EQ(store.rows().size(), 2u);
    ASSERT_TRUE(view.exportTile()->isEnabled());

    TempDir dir;
    QString suggested;
    Exporter::Panels panels = Exporter::Panels::standard();
    panels.chooseFile = [&](QWidget *, const QString &name, Format) {
        suggested = name;
        return std::optional<QString>(dir.file(name));
    };
    view.setExportPanels(panels);
    view.exportDrafts(false);
    EXPECT_EQ(suggested, "app-42-localizations.json");
    QFile written(dir.file(suggested));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const JSONValue rows = JSONValue::parse(written.readAll());
    ASSERT_EQ(rows.arrayValue().size(), 1u);
    EXPECT_EQ(rows[0]["locale"].stringOr(""), "de-DE");
    EXPECT_EQ(rows[0]["whats_new"].stringOr("missing"), "");
}

TEST_F(LocalizeViewTest, theHomeTilesFollowTheStore)
{
    AppState &state = withApp();
    LocalizationStore store(engine.caller());
    LocalizeView view(state, &store);
    view.resize(1100, 900);
    view.show();
    answerLoad();
    EXPECT_EQ(view.tile(1)->content().status, "2 picked: German, French (France)");
    EXPECT_EQ(view.tile(2)->content().status, "1 of 2 checked and ready");
    EXPECT_EQ(view.tile(3)->content().status, "1 ready to send");
    EXPECT_FALSE(view.tile(3)->content().disabled);

    for (bool dark : {false, true}) {
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        EXPECT_FALSE(renderToPNG(view, QString("localize-home-") + (dark ? "dark" : "light"), QSize(1100, 900)).isNull());
    }
}

TEST_F(LocalizeViewTest, theStepModalMovesBetweenStepsAndClosesWithEscape)
{
    AppState &state = withApp();
    LocalizationStore store(engine.caller());
    QWidget window;
    window.resize(1100, 760);
    auto *view = new LocalizeView(state, &store, &window);
    view->resize(window.size());
    window.show();
    answerLoad();

    view->tile(1)->button()->click();
    settle();
    LocalizeStepModal *modal = view->modal();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->section(), LocalizeSection::Translate);
    EXPECT_EQ(modal->windowModality(), Qt::WindowModal);
    EXPECT_EQ(modal->size(), window.size());
    EXPECT_TRUE(modal->nextButton()->isEnabled());

    modal->pill(1)->click();
    settle();
    EXPECT_EQ(modal->section(), LocalizeSection::Markets);
    EXPECT_EQ(view->section(), LocalizeSection::Markets);
    for (bool dark : {false, true}) {
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        settle();
        EXPECT_FALSE(renderToPNG(*modal, QString("localize-modal-") + (dark ? "dark" : "light"), QSize(1100, 760)).isNull());
    }

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(modal, &escape);
    settle();
    EXPECT_EQ(view->section(), LocalizeSection::Home);
    EXPECT_EQ(view->modal(), nullptr);
}

TEST_F(LocalizeViewTest, withoutAnAppTheTabAsksForOne)
{
    m_root = makeRoot(false);
    LocalizeView view(*m_root, nullptr);
    view.resize(900, 600);
    view.show();
    settle();
    EXPECT_TRUE(engine.calls().empty());
    EXPECT_FALSE(renderToPNG(view, "localize-no-app", QSize(900, 600)).isNull());
}

TEST_F(LocalizeViewTest, textsOfTheLocaleMatrix)
{
    using LocalizationAPI::LocaleInfo;
    EXPECT_EQ(LocalizeText::reachText(LocaleInfo{"es", "Spanish", "ES", "missing", 20, {"Spain", "Mexico", "Chile", "Peru"}, {}}),
              "Reaches Spain, Mexico, Chile +17 more");
    EXPECT_EQ(LocalizeText::reachText(LocaleInfo{"xx", "xx", "", "missing", 0, {}, {}}), "xx");
    EXPECT_EQ(LocalizeText::reachText(LocaleInfo{"de-DE", "German", "de", "missing", 0, {}, {}}), "Main country: Germany");
    EXPECT_EQ(LocalizeText::isoLanguage("no"), "NB");
    EXPECT_EQ(LocalizeText::isoLanguage("pt-BR"), "PT");
    EXPECT_EQ(LocalizeText::flag("de"), QString::fromUtf8("🇩🇪"));
    EXPECT_EQ(LocalizeText::flag("D1"), "");
    EXPECT_EQ(LocalizeText::statusLabel(LocaleInfo{"x", "x", "", "public_localized", 0, {}, {}}), "On your page");
}

} // namespace
