#pragma once

#include <QPointer>

#include "Tracking/TrackKeywordsSheet.h"
#include <QWidget>

namespace Orvane {

class AppState;
class ErrorToastCenter;
class SectionPage;
class TrackedKeywordsView;
class TrackingHeaderActions;

// The Keywords page while only its Tracking tab exists: the page frame with the tracking
// header actions and the dashboard, and the add-keywords sheet, whose save makes the dashboard
// reload. A page with all its tabs hosts the same three views.
class KeywordsTrackingPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *title = "Keywords & ASO";
    static constexpr const char *trackingSubtitle = "Where your app shows up when people search.";

    explicit KeywordsTrackingPage(AppState &state, QWidget *parent = nullptr);
    KeywordsTrackingPage(AppState &state, ErrorToastCenter &toasts, QWidget *parent = nullptr);

    // Opens the add-keywords sheet for the selected app; none without one.
    TrackKeywordsSheet *openSheet();

    SectionPage *page() const { return m_page; }
    TrackedKeywordsView *dashboard() const { return m_dashboard; }
    TrackingHeaderActions *headerActions() const { return m_header; }
    TrackKeywordsSheet *sheet() const { return m_sheet; }
    int reloadCount() const { return m_reloads; }

private:
    AppState &m_state;
    ErrorToastCenter &m_toasts;
    SectionPage *m_page;
    TrackedKeywordsView *m_dashboard;
    TrackingHeaderActions *m_header;
    QPointer<TrackKeywordsSheet> m_sheet;
    int m_reloads = 0;
};

} // namespace Orvane
