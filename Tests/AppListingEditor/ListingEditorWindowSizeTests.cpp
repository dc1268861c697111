// The listing editor as the Keywords page hosts it, in the room the main window gives a screen:
// at the window's least size every control of the header and of the verdict can be seen
// (wrapped or scrolled to), and on a large screen the tools row stays clear of the footer.
#include "AppState/StateTestSupport.h"
#include "EngineAPI/RecordingEngine.h"
#include "Keywords/KeywordsPage.h"
#include "Keywords/KeywordsTab.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingEditorView.h"
#include "Listing/ListingStepPill.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ScreenFit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const char *listing = R"({"languages": ["en-US"],
    "app_infos": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"name": {"value": "Pulse Fitness"},
                   "subtitle": {"value": "Steps and runs"}}}],
    "versions": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"description": {"value": "Pulse tracks steps."},
                  "keywords": {"value": "fitness,steps"}, "promotionalText": {"value": "New: goals."}}}]})";

const char *lint = R"({"score": 80, "findings": [{"rule": "keywords_short", "level": "warning", "field": "keywords",
    "message": "Use more of the keyword field."}]})";

class ListingEditorWindowSize : public StateTest {
protected:
    void SetUp() override
    {
        installLightLook();
        ErrorToastCenter::shared().dismiss();
        m_root = makeStandInRoot(m_engine.caller());
        m_engine.answer([](const QString &tool, const JSONValue::Object &) {
            if (tool == "get_my_listing")
                return json(listing);
            if (tool == "lint_draft")
                return json(lint);
            return json("{}");
        });
        ListingEditorStore &store = ListingEditorStore::of(*m_root);
        store.setApp(SavedApp{42, "Pulse Fitness"});
        KeywordsTab::write(*m_root->defaults(), KeywordsTab::Bulk);
    }
    void TearDown() override
    {
        m_page.reset();
        m_root.reset();
    }

    // The Keywords page on its listing tab at `size`, loaded and checked.
    ListingEditorView &open(QSize size)
    {
        m_page = std::make_unique<KeywordsPage>(*m_root, m_toasts);
        m_page->resize(size);
        m_page->show();
        QApplication::processEvents();
        auto *editor = m_page->findChild<ListingEditorView *>();
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(waitUntil([&] {
            return !editor->store().loading() && !editor->store().checkingHealth() && editor->store().healthChecked();
        }));
        settle();
        return *editor;
    }

    static void settle()
    {
        for (int round = 0; round < 6; ++round) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    void keep(const QString &name) { renderToPNG(*m_page, name, m_page->size()); }

    RecordingEngine m_engine;
    ErrorToastCenter m_toasts;
    std::unique_ptr<AppState> m_root;
    std::unique_ptr<KeywordsPage> m_page;
};

TEST_F(ListingEditorWindowSize, AtTheWindowsLeastSizeTheHeaderAndVerdictCanBeSeen)
{
    const QSize room = shellContentSize(*m_root, QSize(980, 641));
    ASSERT_FALSE(room.isEmpty());
    ListingEditorView &editor = open(room);
    keep("listing-980x641");
    // The pills carry no meta-object of their own.
    QList<QWidget *> pills;
    for (QWidget *child : editor.findChildren<QWidget *>())
        if (dynamic_cast<ListingStepPill *>(child))
            pills.append(child);
    ASSERT_EQ(pills.size(), 3);
    std::vector<QWidget *> named{editor.languagePicker(), pills.back(), editor.fixButton(), editor.checkAgainButton(),
                                 editor.gridButton(), editor.historyButton(), editor.refreshButton()};
    // The link cards sit in their closed group.
    for (FieldCard *card : editor.cards())
        if (card->isVisibleTo(m_page.get()))
            named.push_back(card);
    ASSERT_GE(named.size(), 7u + 6u);
    for (QWidget *widget : named) {
        const std::optional<QString> why = whyNotReachable(*widget, *m_page);
        EXPECT_FALSE(why) << why.value_or("").toStdString();
    }
    // The whole page at that width, as one scrolls through it.
    editor.findChild<QScrollArea *>()->widget()->grab().save(shotsFolder() + "/listing-980x641-whole.png");
}

// The footer shows with the first edit; the row above it is drawn whole, clear of it, on a
// large screen and, scrolled to, at every lower height of the window down to where the page
// scrolls.
TEST_F(ListingEditorWindowSize, OnALargeScreenTheToolsRowStaysClearOfTheFooter)
{
    const QSize room = shellContentSize(*m_root, QSize(2560, 1440));
    ListingEditorView &editor = open(room);
    editor.cards().front()->editor()->setPlainText("Steps, runs and sleep");
    settle();
    keep("listing-2560x1440");
    auto *footer = editor.findChild<QWidget *>("editorFooter");
    ASSERT_TRUE(footer->isVisible());
    auto *scroll = editor.findChild<QScrollArea *>();
    for (int height = room.height(); height >= 900; height -= 23) {
        SCOPED_TRACE(height);
        m_page->resize(room.width(), height);
        scroll->verticalScrollBar()->setValue(0);
        settle();
        const QRect footerRect(footer->mapTo(m_page.get(), QPoint()), footer->size());
        for (QWidget *widget : std::initializer_list<QWidget *>{editor.gridButton(), editor.historyButton(), editor.refreshButton()}) {
            const std::optional<QString> why = whyNotReachable(*widget, *m_page);
            EXPECT_FALSE(why) << why.value_or("").toStdString();
            const QRect rect(widget->mapTo(m_page.get(), QPoint()), widget->size());
            EXPECT_LT(rect.bottom(), footerRect.top()) << "under the footer";
        }
    }
}

} // namespace
