/*
 * Joins the tab row to the view of the selected tab. A click on a tab only writes the store; the
 * store's changed() then runs render(), which moves the selection, rewrites the subtitle and swaps
 * the content if another kind of view is needed. A tab that was written elsewhere takes the same
 * path.
 */
#include "Competitors/CompetitorsSection.h"

#include "Competitors/CompetitorCompareView.h"
#include "Competitors/CompetitorsPageStore.h"
#include "Competitors/CompetitorsView.h"
#include "Competitors/KeywordOverlapView.h"
#include "AppWidgets/SectionPage.h"
#include "State/AppState.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Changes and Watchlist share one view, so a step between them compares as equal and keeps the
// widget on screen.
CompetitorsTab viewKind(CompetitorsTab tab)
{
    return tab == CompetitorsTab::Changes ? CompetitorsTab(CompetitorsTab::Watchlist) : tab;
}

} // namespace

CompetitorsSection::CompetitorsSection(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new CompetitorsPageStore(state, this))
{
    setObjectName(QStringLiteral("competitorsPage"));
    SectionPage::Options options;
    options.title = QStringLiteral("Competitors");
    options.subtitle = m_store->subtitle();
    options.bot = Bot::Watch;
    for (CompetitorsTab tab : CompetitorsTab::offered())
        options.tabs.append({tab.rawValue(), tab.title()});
    options.selection = m_store->tab().rawValue();
    m_page = new SectionPage(std::move(options), &state.moods(), this);
    m_page->titleLabel()->setObjectName(QStringLiteral("title"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    connect(m_page, &SectionPage::tabActivated, this, [this](const QVariant &value) {
        m_store->setTab(CompetitorsTab::fromStored(value.toString()));
    });
    connect(m_store, &CompetitorsPageStore::changed, this, &CompetitorsSection::render);
    // The first call fills the page: m_shown is still empty, so the early return in render()
    // cannot apply.
    render();
}

void CompetitorsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->appeared();
}

void CompetitorsSection::render()
{
    const CompetitorsTab tab = m_store->tab();
    m_page->setSelection(tab.rawValue());
    m_page->subtitleLabel()->setText(m_store->subtitle());
    // Selection and subtitle are updated before this return because they can change while the view
    // stays, as with a new storefront.
    if (m_shown && viewKind(*m_shown) == viewKind(tab))
        return;
    m_shown = tab;
    m_page->setContent(makeContent(viewKind(tab)));
}

QWidget *CompetitorsSection::makeContent(CompetitorsTab tab)
{
    switch (tab) {
    case CompetitorsTab::Compare:
        return new CompetitorCompareView(*m_state);
    case CompetitorsTab::Overlap:
        return new KeywordOverlapView(*m_state);
    case CompetitorsTab::Watchlist:
    case CompetitorsTab::Changes:
        break;
    }
    return new CompetitorsView(*m_state);
}

} // namespace Orvane
