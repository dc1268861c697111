/*
 * Lays out the settings screen as a header above one scrolling column of cards, and moves that
 * column to a card when another screen asks for it. The constructor hands each card the part of
 * the state or options it needs. A pending anchor in the navigation is picked up both when the
 * view is shown and when the navigation changes. Both paths meet in one function, which posts a
 * single scroll and clears the anchor afterwards.
 */
#include "Settings/SettingsView.h"

#include "Chat/ChatStore.h"
#include "Competitors/CompetitorAlertsSection.h"
#include "Kit/PageContainer.h"
#include "Kit/PageHeader.h"
#include "Kit/PageScroll.h"
#include "Kit/Theme.h"
#include "Settings/AIProvidersSection.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>

namespace Orvane {

SettingsView::SettingsView(AppState &state, Options options, QWidget *parent)
    : QWidget(parent), m_state(&state)
{
    const std::shared_ptr<UserDefaults> defaults = options.defaults ? options.defaults : UserDefaults::standard();

    auto *content = new QWidget;
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(headerSpacing);
    m_header = new PageHeader(QStringLiteral("Settings"), QStringLiteral("How Orvane looks and syncs."), nullptr);
    // The name the shell and its tests know a screen's title by.
    m_header->titleLabel()->setObjectName(QStringLiteral("title"));
    page->addWidget(m_header);

    m_scroll = new PageScroll(0);
    auto *holder = new QWidget;
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    auto *cards = new QWidget;
    cards->setMaximumWidth(columnWidth);
    cards->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, cardSpacing);
    column->setSpacing(cardSpacing);
    // The cards take the width first, up to their maximum, and the spacer after them takes what is
    // left. In a holder 1000 wide the column gets 680 and the spacer 320, which keeps the cards at
    // the leading edge.
    holderRow->addWidget(cards, 1);
    holderRow->addStretch(0);
    m_scroll->column()->addWidget(holder);
    m_scroll->column()->addStretch(1);
    page->addWidget(m_scroll, 1);

    m_appearance = new AppearanceSection(state, defaults);
    m_sync = new SyncSection(state, state.host().backgroundSync, defaults);
    m_alerts = new CompetitorAlertsSection(state, options.alertsPreview);
    m_ai = new AIProvidersSection(*ChatStore::of(state));
    m_aiClients = new AIClientsSection(state);
    // The updater controls and the label are moved out of the options here, so later code must not
    // read them again.
    m_updates = new UpdatesSection(std::move(options.updater), std::move(options.versionLabel));
    m_tours = new TourSection(state, defaults);
    m_data = new DataSection(state.dataDirectory(), std::move(options.reveal));
    for (QWidget *card : std::initializer_list<QWidget *>{m_appearance, m_sync, m_alerts, m_ai, m_aiClients,
                                                          m_updates, m_tours, m_data})
        column->addWidget(card);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageContainer(content));

    connect(&state.navigation(), &AppNavigation::changed, this, &SettingsView::scrollToPendingAnchor);
}

QWidget *SettingsView::anchored(const QString &anchor) const
{
    // An unknown id gives null, and the scroll then leaves the page where it is. An anchor for
    // another card needs its own case here.
    if (anchor == QStringLiteral("ai"))
        return m_ai;
    if (anchor == QStringLiteral("updates"))
        return m_updates;
    return nullptr;
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // They are skipped so that only a show made by the program looks for an anchor.
    if (!event->spontaneous())
        scrollToPendingAnchor();
}

void SettingsView::scrollToPendingAnchor()
{
    // While a scroll is already posted, further calls return, so a show and a navigation change in
    // the same turn lead to one scroll.
    if (!m_state || !m_state->navigation().settingsAnchor() || m_scrollPosted)
        return;
    m_scrollPosted = true;
    // On the next turn, once the cards have their places.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollPosted = false;
            if (!m_state)
                return;
            // The anchor is read again when the posted call runs, so the latest one wins: "ai"
            // followed by "updates" before that turn scrolls to the updates card.
            const std::optional<QString> anchor = m_state->navigation().settingsAnchor();
            if (!anchor)
                return;
            if (QWidget *card = anchored(*anchor)) {
                // Applies any outstanding layout work first, since the card's position would
                // otherwise be the one from before it.
                m_scroll->widget()->layout()->activate();
                // Measured against the scrolled widget and not the viewport, so the result does
                // not depend on how far the page is scrolled already. The scroll bar limits the
                // value to its range, so a card near the end may stop below the top.
                const int top = card->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
                m_scroll->verticalScrollBar()->setValue(top);
            }
            // Also cleared when no card matched, or an unknown id would stay pending and be tried
            // at each later show.
            m_state->navigation().setSettingsAnchor(std::nullopt);
        },
        Qt::QueuedConnection);
}

} // namespace Orvane
