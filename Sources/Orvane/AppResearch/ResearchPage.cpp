/*
 * Hosts the research tabs under a shared header and builds the view for the current one. The
 * current tab is not held in the page: tab() reads it from the application state through allTabs,
 * and setTab() writes it there and then renders. Pending navigation requests reach setTab() by way
 * of route(), and a storefront change calls render() directly. render() replaces the content only
 * when allTabs.show() says so.
 */
#include "AppResearch/ResearchPage.h"

#include "AppResearch/CountriesView.h"
#include "AppResearch/DeveloperView.h"
#include "AppResearch/DiscoverStore.h"
#include "AppResearch/DiscoverView.h"
#include "AppResearch/RankingsView.h"
#include "AppResearch/ResearchParts.h"
#include "AppResearch/ResearchSurfaceBox.h"
#include "AppWidgets/AppPicker.h"
#include "AppWidgets/PageTabs.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Exporter.h"
#include "Kit/FlowLayout.h"
#include "Kit/HChip.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/MetricCard.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "State/AppState.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Orvane {

using namespace ViewParts;
using namespace ResearchParts;

// The switch has no default, so a compiler can warn when a new tab is left out. Rankings breaks
// out to the final return, which gives every path a value.
QString ResearchPage::title(Tab tab)
{
    switch (tab) {
    case Tab::Search:
        return QStringLiteral("Search");
    case Tab::Charts:
        return QStringLiteral("Top Charts");
    case Tab::Developers:
        return QStringLiteral("Developers");
    case Tab::Countries:
        return QStringLiteral("Countries");
    case Tab::Rankings:
        break;
    }
    return QStringLiteral("Rankings");
}

// Only the Charts text uses the storefront, and it is the reason a storefront change has to reach
// the header.
QString ResearchPage::subtitle(Tab tab, const QString &storefront)
{
    switch (tab) {
    case Tab::Search:
        return QStringLiteral("Find any app by name, developer or keyword. Right-click a result to track it or save it "
                              "as yours.");
    case Tab::Charts:
        return QStringLiteral("Top free, paid and grossing apps in ") + Storefronts::name(storefront) + u'.';
    case Tab::Developers:
        return QStringLiteral("Study a developer's portfolio: how many apps, which categories, how they price.");
    case Tab::Countries:
        return QStringLiteral("Compare one app's price, rating and availability across storefronts.");
    case Tab::Rankings:
        break;
    }
    return QStringLiteral("See saved chart positions by country and compare tracked competitors.");
}

namespace {

// Shared by the constructor, tab(), setTab() and render(), so they agree on the tabs, their titles
// and the name the choice goes by.
const PageTabs<ResearchPage::Tab> allTabs{{ResearchPage::Tab::Search, ResearchPage::Tab::Charts,
                                            ResearchPage::Tab::Developers, ResearchPage::Tab::Countries,
                                            ResearchPage::Tab::Rankings},
                                           &ResearchPage::title,
                                           QStringLiteral("researchTab")};

} // namespace

ResearchPage::ResearchPage(AppState &state, QWidget *parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("researchPage"));
    SectionPage::Options options;
    options.title = QStringLiteral("App Research");
    // tab() reads m_state, which the initialiser list has already set at this point.
    options.subtitle = subtitle(tab(), state.navigation().storefront());
    options.bot = Bot::Scope;
    // m_page must be set before render() runs, since render() passes it on and puts the content
    // into it.
    m_page = allTabs.mount(this, state, std::move(options), tab(), [this](Tab each) { setTab(each); });
    // Handles requests made while the page exists; showEvent() picks up those that were pending
    // before it was shown.
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { route(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { render(); });
    render();
}

ResearchPage::Tab ResearchPage::tab() const
{
    return allTabs.stored(m_state);
}

void ResearchPage::setTab(Tab tab)
{
    // The tab is stored first because render() reads it back through tab().
    allTabs.store(m_state, tab);
    render();
}

void ResearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring the window from outside the application does not route again.
    if (!event->spontaneous())
        route();
}

// Switches to the tab a pending request calls for. It only looks at the requests and does not
// clear them. If both are pending, Developers is checked last and so ends up as the current tab.
void ResearchPage::route()
{
    if (!m_state)
        return;
    if (m_state->navigation().discoverRequest())
        setTab(Tab::Search);
    if (m_state->navigation().developerRequest())
        setTab(Tab::Developers);
}

void ResearchPage::render()
{
    if (!m_state)
        return;
    const Tab current = tab();
    // The subtitle is passed on every call, so it can follow the storefront while the tab stays
    // the same. On a false return the current view is kept, along with the store and input it
    // holds; building a new one would lose them.
    if (!allTabs.show(m_page, current, subtitle(current, m_state->navigation().storefront()), m_shown))
        return;
    QWidget *content = nullptr;
    switch (current) {
    case Tab::Search:
        // Search and Top Charts share one view class; the flag selects the charts form.
        content = new DiscoverView(*m_state, false);
        break;
    case Tab::Charts:
        content = new DiscoverView(*m_state, true);
        break;
    case Tab::Developers:
        content = new DeveloperView(*m_state);
        break;
    case Tab::Countries:
        content = new CountriesView(*m_state);
        break;
    case Tab::Rankings:
        content = new RankingsView(*m_state);
        break;
    }
    m_page->setContent(content);
}

} // namespace Orvane
