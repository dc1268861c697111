#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Tasks/ScheduledTasksStore.h"

#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Orvane {

class AppState;
class EmptyState;
class HButton;
class TaskRow;
class ThemedLabel;

// The Scheduled Tasks page: its header and status row, the task list beside (or, on a narrow
// page, instead of) the selected task's detail, and the sheets and confirmations of its
// actions. A pure function of its store's state; it polls only while it is shown.
class ScheduledTasksView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int compactBelow = 700;

    explicit ScheduledTasksView(AppState &state, QWidget *parent = nullptr);
    // Takes the store (tests give one with its own platform or a snapshot).
    ScheduledTasksView(AppState &state, ScheduledTasksStore *store, QWidget *parent = nullptr);

    static bool isCompact(int pageWidth) { return pageWidth < compactBelow; }
    // The list column of the split layout, from the page's whole width.
    static double listWidth(int pageWidth);

    ScheduledTasksStore &store() const { return *m_store; }
    QDialog *openSheet() const { return m_sheet; }
    QMessageBox *openConfirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void render();
    void renderHeader();
    void renderContent();
    void renderPresentations();
    void openSettings();
    QWidget *taskList(const std::vector<JSONValue> &ordered);
    QWidget *taskRow(const JSONValue &task);
    QWidget *detailPane(bool showsBack, const std::optional<JSONValue> &task);
    QWidget *detailHeader(const JSONValue &task);
    QWidget *timelineCard(const JSONValue &task);
    QWidget *lastResultCard(const JSONValue &task);
    QWidget *recentRuns();
    QWidget *reviewSection(const ScheduledTasksStore::PendingReview &pending);
    QDialog *reviewSheet();
    void present(QDialog *sheet, std::function<void()> closed);
    void confirm(const QString &title, const QString &message, const QString &action, std::function<void()> confirmed,
                 std::function<void()> closed);

    QPointer<AppState> m_state;
    ScheduledTasksStore *m_store;
    ErrorBanner m_banner{ErrorWording::Reasons};

    ThemedLabel *m_backgroundText = nullptr;
    QWidget *m_backgroundDot = nullptr;
    HButton *m_backgroundButton = nullptr;
    HButton *m_notificationsButton = nullptr;
    HButton *m_nextRunButton = nullptr;
    ThemedLabel *m_nextRunText = nullptr;
    HButton *m_reviewPill = nullptr;
    QWidget *m_backgroundBanner = nullptr;
    ThemedLabel *m_bannerText = nullptr;
    HButton *m_bannerButton = nullptr;
    QStackedWidget *m_content = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_tasks = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_detailScroll = nullptr;

    QByteArray m_listKey;
    // The keyboard focus was on a row's switch, and the row holding it while the switch is off
    // limits.
    bool m_switchFocused = false;
    QPointer<TaskRow> m_switchParkedOn;
    QByteArray m_detailKey;
    // The detail header's schedule line, written in place when it is all that changed (a poll
    // that moved the task's next run).
    QPointer<QLabel> m_scheduleLine;
    QString m_shownScheduleLine;
    QPointer<QDialog> m_sheet;
    QPointer<QMessageBox> m_confirmation;
    // Which presentation is up, so each opens once per request.
    QString m_presented;
    std::optional<std::map<QString, StagedChange>> m_watchedChanges;
};

} // namespace Orvane
