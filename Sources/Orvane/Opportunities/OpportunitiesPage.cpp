/*
 * Shows one of three tabs under a shared header and remembers the chosen one as stored state. A
 * tab change goes through setTab(), which stores the value and calls render(), and render() reads
 * it back and swaps the content. A keyword to validate travels as a request on the navigation
 * object: validate() sets it and opens the Validate tab, whose view takes it from there. Otherwise
 * the page only checks whether a request is waiting and leaves it in place.
 */
#include "Opportunities/OpportunitiesPage.h"

#include "AppWidgets/PageTabs.h"
#include "AppWidgets/ScreenText.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "AppWidgets/VolumeCell.h"
#include "Competitors/CompetitorChangesView.h"
#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/LoadFailed.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ToastHost.h"
#include "Opportunities/NicheExplorerView.h"
#include "Opportunities/OpportunityParts.h"
#include "Opportunities/SavedIdeasView.h"
#include "Opportunities/ValidateIdeaView.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

namespace Orvane {

using namespace ScreenText;

using namespace ViewParts;
using namespace OpportunityParts;

QString OpportunitiesPage::title(Tab tab)
{
    switch (tab) {
    case Tab::Explore:
        return QStringLiteral("Explore Niches");
    case Tab::Validate:
        return QStringLiteral("Validate an Idea");
    case Tab::Saved:
        break;
    }
    // Saved leaves the switch by its break and ends here, so every path returns a value. Without a
    // default label, compilers can warn when a new Tab has no case.
    return QStringLiteral("Saved Ideas");
}

QString OpportunitiesPage::subtitle(Tab tab)
{
    switch (tab) {
    case Tab::Explore:
        return QStringLiteral("Find niches where the top apps look weak, outdated or few. Start broad, like a category or "
                              "a problem.");
    case Tab::Validate:
        return QStringLiteral("See whether an app idea is worth building: who searches for it, who you compete with and "
                              "what users dislike.");
    case Tab::Saved:
        break;
    }
    return QStringLiteral("Ideas you saved, stored on this computer.");
}

namespace {

const PageTabs<OpportunitiesPage::Tab> pageTabs{
    {OpportunitiesPage::Tab::Explore, OpportunitiesPage::Tab::Validate, OpportunitiesPage::Tab::Saved},
    &OpportunitiesPage::title,
    QStringLiteral("opportunitiesTab")};

} // namespace

OpportunitiesPage::OpportunitiesPage(AppState &state, QWidget *parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("opportunitiesPage"));
    SectionPage::Options options;
    options.title = QStringLiteral("Opportunities");
    options.subtitle = subtitle(tab());
    options.bot = Bot::Scout;
    m_page = pageTabs.mount(this, state, std::move(options), tab(), [this](Tab each) { setTab(each); });
    // A request can arrive while another tab is open, so its arrival switches to Validate.
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] {
        if (m_state && m_state->navigation().validateRequest())
            setTab(Tab::Validate);
    });
    render();
}

OpportunitiesPage::Tab OpportunitiesPage::tab() const
{
    return pageTabs.stored(m_state);
}

void OpportunitiesPage::setTab(Tab tab)
{
    pageTabs.store(m_state, tab);
    render();
}

void OpportunitiesPage::validate(const QString &keyword)
{
    if (!m_state)
        return;
    // The request has to be in place before the switch, because the new validation view looks for
    // it when it is shown.
    m_state->navigation().setValidateRequest(keyword);
    setTab(Tab::Validate);
}

void OpportunitiesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Picks up a request that was set before this page was connected to requestsChanged.
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and are skipped.
    if (!event->spontaneous() && m_state && m_state->navigation().validateRequest())
        setTab(Tab::Validate);
}

void OpportunitiesPage::render()
{
    if (!m_state)
        return;
    const Tab current = tab();
    // When show() returns false the view on screen stays, together with its focus and scroll
    // position.
    if (!pageTabs.show(m_page, current, subtitle(current), m_shown))
        return;
    // The views keep this callback, so it holds a QPointer and does nothing once the page is gone.
    ValidateAction validate = [page = QPointer(this)](const QString &keyword) {
        if (page)
            page->validate(keyword);
    };
    switch (current) {
    case Tab::Explore:
        m_page->setContent(new NicheExplorerView(*m_state, validate));
        break;
    case Tab::Validate:
        m_page->setContent(new ValidateIdeaView(*m_state));
        break;
    case Tab::Saved:
        m_page->setContent(new SavedIdeasView(*m_state, validate));
        break;
    }
}

} // namespace Orvane
