/*
 * Keeps one screen body in step with the selected app. AppState::appsChanged leads to rebuild(),
 * which replaces the body only when the selected app's id differs from the one it was built for,
 * either with a scrolling column of panels or with a prompt to add an app. The panels are given
 * the same state pointer, and those that report errors also get the toast center.
 */
#include "Optimize/OptimizeView.h"

#include "Changes/MetadataBudgetCard.h"
#include "Changes/ReleasePanel.h"
#include "Kit/EmptyState.h"
#include "Kit/PageScroll.h"
#include "Listing/ListingLintPanel.h"
#include "Optimize/MetadataSuggestionsPanel.h"
#include "Optimize/PortfolioAuditPanel.h"
#include "State/AppState.h"

#include <QVBoxLayout>

namespace Orvane {

OptimizeView::OptimizeView(AppState &state, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent), m_state(&state), m_toasts(toasts)
{
    setObjectName(QStringLiteral("optimizeView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::appsChanged, this, [this] { rebuild(); });
    rebuild();
}

OptimizeView::~OptimizeView()
{
    // The guarded pointer is null here if the state was destroyed first.
    if (m_state)
        m_state->disconnect(this);
}

void OptimizeView::rebuild()
{
    if (!m_state)
        return;
    const std::optional<SavedApp> app = m_state->selectedApp();
    const std::optional<std::int64_t> id = app ? std::optional(app->id) : std::nullopt;
    // Compares ids only, so other changes to the same app leave its panels and typed text alone.
    // m_built is needed because on a first call with no app both ids are nullopt and therefore
    // equal, and nothing would be built.
    if (m_built && id == m_builtFor)
        return;
    m_built = true;
    m_builtFor = id;
    // Deleting the old body also resets the guarded panel pointers, so audit() and suggestions()
    // return null on the empty screen.
    delete m_body;
    if (!app) {
        QPointer<AppState> state = m_state;
        m_body = new EmptyState({std::nullopt, std::nullopt, Icon::AppBadge, QStringLiteral("Add your app first"),
                                 QStringLiteral("Optimization works on one of your own apps."),
                                 QStringLiteral("Add Your App"),
                                 [state] {
                                     if (!state)
                                         return;
                                     state->setSelectedAppID(std::nullopt);
                                     state->navigation().setRoute(Route::Overview);
                                 }},
                                this);
        layout()->addWidget(m_body);
        return;
    }
    auto *scroll = new PageScroll(Theme::metrics().spacing.xl, PageScroll::Backdrop::Page, this);
    m_audit = new PortfolioAuditPanel(m_state, *app, m_toasts);
    m_suggestions = new MetadataSuggestionsPanel(m_state, *app, m_toasts);
    scroll->column()->addWidget(m_audit);
    scroll->column()->addWidget(new MetadataBudgetCard(m_state, app->id));
    scroll->column()->addWidget(new ListingLintPanel(m_state, *app, std::nullopt, m_toasts));
    scroll->column()->addWidget(m_suggestions);
    scroll->column()->addWidget(new ReleasePanel(m_state, app->id));
    scroll->column()->addStretch(1);
    m_body = scroll;
    layout()->addWidget(scroll);
}

} // namespace Orvane
