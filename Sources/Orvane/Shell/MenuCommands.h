#pragma once

#include "State/Route.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QMainWindow;
class QMenu;

namespace Orvane {

class AppState;

// One item of the "Go" menu.
struct GoMenuItem {
    Route route;
    QString title;
    // Ctrl plus this digit; the first nine items only.
    std::optional<int> digit;
    bool enabled = true;

    bool operator==(const GoMenuItem &) const = default;
};

// The application's own menu commands on the root state: "Command Palette…" and "Sync Now" in
// File, the "Go" menu, "Check for Updates…" and "Settings…" (Ctrl+,), which opens the settings
// screen inside the main window. While the guided tour runs, all but the updater and quit are
// off: the tour shows a demo state they would not reach.
class MenuCommands final : public QObject {
    Q_OBJECT

public:
    // Every route but settings (it has its own item), numbered from 1.
    static QList<GoMenuItem> goMenuItems();

    MenuCommands(QMainWindow &window, AppState &root);

    QAction *palette() const { return m_palette; }
    QAction *syncNow() const { return m_syncNow; }
    // "Listing History…": the history of the selected app as a sheet; disabled without one.
    QAction *listingHistory() const { return m_listingHistory; }
    // Opens the selected app's release sheet; off without a selected app.
    QAction *release() const { return m_release; }
    QAction *conversionAnalytics() const { return m_conversion; }
    QAction *paywallAnalytics() const { return m_paywalls; }
    QAction *checkForUpdates() const { return m_checkForUpdates; }
    QAction *settings() const { return m_settings; }
    QAction *quit() const { return m_quit; }
    // In the order of goMenuItems().
    const QList<QAction *> &goActions() const { return m_go; }
    QMenu *goMenu() const { return m_goMenu; }

private:
    bool touring() const;

    QPointer<AppState> m_root;
    QAction *m_palette = nullptr;
    QAction *m_syncNow = nullptr;
    QAction *m_listingHistory = nullptr;
    QAction *m_release = nullptr;
    QAction *m_conversion = nullptr;
    QAction *m_paywalls = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_quit = nullptr;
    QList<QAction *> m_go;
    QList<bool> m_goEnabled;
    QMenu *m_goMenu = nullptr;
};

} // namespace Orvane
