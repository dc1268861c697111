#pragma once

#include "State/AppState.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace Orvane {

class AppState;
class HButton;
class LoadingLine;
class ThemedLabel;

// Where the sync of the current app stands, as the footer shows it.
struct SyncFooterStatus {
    enum class Kind { Progress, Syncing, Failed, CheckingRanks, Synced, NotSynced };

    Kind kind = Kind::NotSynced;
    // The line shown ("3/10 · Checking ranks", "Syncing…", "Sync failed", "Synced 5 min. ago").
    QString text;
    // The failure's reason, for the tooltip of "Sync failed".
    QString tooltip;
    // The progress bar's value and total (at least 1).
    double value = 0;
    double total = 1;
    // The sync button: shown while not syncing, enabled with an engine.
    bool showsButton = true;
    bool buttonEnabled = true;
    QString buttonTooltip;

    bool operator==(const SyncFooterStatus &) const = default;

    // The first case that applies: progress, syncing, failed, pending rank checks, last sync,
    // never synced.
    static SyncFooterStatus of(const AppState &state, const QDateTime &now);
};

// The foot of the sidebar: the sync status of the opened app's state (the root's without one),
// with "Cancel" during a sync and a small sync button otherwise.
class SyncStatusFooter final : public QWidget {
    Q_OBJECT

public:
    explicit SyncStatusFooter(AppState &state, QWidget *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState &state);
    const SyncFooterStatus &status() const { return m_status; }
    QWidget *syncButton() const;
    HButton *cancelButton() const { return m_cancel; }
    LoadingLine *syncingLine() const { return m_syncingLine; }
    LoadingLine *checkingLine() const { return m_checkingLine; }

    // How often the relative time of the last sync is refreshed.
    static constexpr int refreshMilliseconds = 60'000;

private:
    void refresh();

    QPointer<AppState> m_state;
    QMetaObject::Connection m_connection;
    SyncFooterStatus m_status;
    QTimer m_clock;
    QWidget *m_progress = nullptr;
    ThemedLabel *m_text = nullptr;
    LoadingLine *m_syncingLine = nullptr;
    LoadingLine *m_checkingLine = nullptr;
    QWidget *m_failed = nullptr;
    HButton *m_cancel = nullptr;
    QWidget *m_button = nullptr;
};

} // namespace Orvane
