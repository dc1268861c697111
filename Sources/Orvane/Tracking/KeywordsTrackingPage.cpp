/*
 * Builds the page from a header and a dashboard placed in one SectionPage, and passes the
 * dashboard's last-checked changes on to the header. The header's action calls openSheet(), which
 * shows the add-keywords sheet for the selected app. The sheet's callback bumps a counter and
 * hands it to the dashboard's store as a reload token.
 */
#include "Tracking/KeywordsTrackingPage.h"

#include "Kit/ErrorToastCenter.h"
#include "Kit/SectionPage.h"
#include "State/AppState.h"
#include "Tracking/TrackKeywordsSheet.h"
#include "Tracking/TrackedKeywordsView.h"
#include "Tracking/TrackingHeaderActions.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Orvane {

KeywordsTrackingPage::KeywordsTrackingPage(AppState &state, QWidget *parent)
    : KeywordsTrackingPage(state, ErrorToastCenter::shared(), parent)
{
}

KeywordsTrackingPage::KeywordsTrackingPage(AppState &state, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent), m_state(state), m_toasts(toasts)
{
    m_header = new TrackingHeaderActions(state, [this] { openSheet(); });
    m_dashboard = new TrackedKeywordsView(state, toasts);
    connect(m_dashboard, &TrackedKeywordsView::lastCheckedChanged, m_header,
            &TrackingHeaderActions::setLastChecked);
    // The connection carries later changes only, so the value the store already has is handed over
    // once.
    m_header->setLastChecked(m_dashboard->store().lastChecked());

    SectionPage::Options options;
    options.title = QString::fromUtf8(title);
    options.subtitle = QString::fromUtf8(trackingSubtitle);
    options.bot = Bot::Tune;
    options.trailing = m_header;
    options.content = m_dashboard;
    m_page = new SectionPage(std::move(options), &state, this);
    // The name the shell's other screens give their title too.
    m_page->titleLabel()->setObjectName(QStringLiteral("title"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

TrackKeywordsSheet *KeywordsTrackingPage::openSheet()
{
    const std::optional<SavedApp> app = m_state.selectedApp();
    if (!app)
        return nullptr;
    // m_sheet clears itself once a closed sheet is deleted, so this drops only one still alive.
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = new TrackKeywordsSheet(m_state, app->id, app->name, [this] {
        // Counted up before use: the first save passes 1, the second 2, so no two saves share a
        // token.
        m_dashboard->store().setReloadToken(++m_reloads);
    }, m_toasts, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}

} // namespace Orvane
