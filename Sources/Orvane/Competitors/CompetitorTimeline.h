#pragma once

#include "EngineAPI/CompetitorsAPI.h"
#include "Kit/LoadFailed.h"
#include "Kit/RowStack.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class CompetitorEventCard;
class CompetitorTimelineStore;
class ErrorBanner;
class HDropdown;
class LazyColumn;
class Panel;
class SkeletonRows;
class ThemedLabel;

// The panel of recorded competitor listing changes: the full timeline with its app and field
// filters and a change card per event, or in weekly mode the week's last few as compact rows
// with "View app". It loads while shown; hosts give it the application state and, for one app's
// history, that app's id.
class CompetitorTimeline final : public QWidget {
    Q_OBJECT

public:
    CompetitorTimeline(AppState &state, std::optional<std::int64_t> appID, bool weekly, QWidget *parent = nullptr);
    // Over a store of the caller's (tests hand it one with a stand-in engine).
    CompetitorTimeline(AppState &state, CompetitorTimelineStore *store, QWidget *parent = nullptr);
    ~CompetitorTimeline() override;

    CompetitorTimelineStore *store() const { return m_store; }
    Panel *panel() const { return m_panel; }
    // Absent in weekly mode; the app filter also with a given app.
    HDropdown *appFilter() const { return m_appFilter; }
    HDropdown *fieldFilter() const { return m_fieldFilter; }
    AsyncButton *syncButton() const { return m_sync; }
    // The block under the filters: one of the placeholder, failure, empty note or events.
    QWidget *body() const { return m_body; }
    // The cards made so far, in order: inside a scrolling page those near the view, otherwise all.
    QList<CompetitorEventCard *> cards() const;
    // The weekly rows' "View app" buttons, in order.
    QList<QAbstractButton *> viewButtons() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void render();
    QWidget *weeklyRow(const CompetitorsAPI::CompetitorChange &event);

    QPointer<AppState> m_state;
    CompetitorTimelineStore *m_store;
    Panel *m_panel = nullptr;
    HDropdown *m_appFilter = nullptr;
    HDropdown *m_fieldFilter = nullptr;
    AsyncButton *m_sync = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    // Made once and shown by the store's body; the failure is made anew only when its text
    // changes.
    SkeletonRows *m_placeholder = nullptr;
    LoadFailed *m_failure = nullptr;
    LoadFailed::Text m_failureText;
    ThemedLabel *m_empty = nullptr;
    ThemedLabel *m_limitNote = nullptr;
    // Weekly: the rows and their dividers, kept per event.
    std::unique_ptr<RowStack<CompetitorsAPI::CompetitorChange>> m_events;
    // The full timeline: up to 500 cards, made only near the view and kept per event, so a
    // redraw keeps each card and its expanded text.
    LazyColumn *m_column = nullptr;
    QList<CompetitorsAPI::CompetitorChange> m_shown;
    std::unique_ptr<ErrorBanner> m_banner;
};

} // namespace Orvane
