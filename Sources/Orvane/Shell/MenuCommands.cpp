/*
 * Builds the menu bar of the main window and ties each item to the root state. Triggers change the
 * navigation, start a sync or open sheets, while enabled states follow signals from the updater,
 * the app list and the navigation. The guided tour is the overriding condition: a single function,
 * run once at the end of the set-up and on each navigation change, recomputes the items it
 * affects. The root is held by a guarded pointer, so handlers test it before use.
 */
#include "Shell/MenuCommands.h"

#include "Analytics/AnalyticsSheets.h"
#include "Changes/ListingHistoryHost.h"
#include "Changes/ReleaseSheet.h"

#include "Shell/AppUpdater.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace Orvane {

QList<GoMenuItem> MenuCommands::goMenuItems()
{
    QList<GoMenuItem> items;
    for (Route route : Route::allCases()) {
        if (route == Route::Settings)
            continue;
        // Counted from the items already added, not from the route's place in the list, so leaving
        // out Settings makes no gap. Routes that are coming soon still use up a number; the tenth
        // item and later ones get no digit.
        const int position = int(items.size()) + 1;
        items.append({route, route.title(),
                      position <= 9 ? std::optional(position) : std::nullopt,
                      !route.isComingSoon()});
    }
    return items;
}

// Also false once the root state is gone, so callers that need the root must test it separately.
bool MenuCommands::touring() const
{
    return m_root && m_root->navigation().appTourActive();
}

MenuCommands::MenuCommands(QMainWindow &window, AppState &root)
    : QObject(&window), m_root(&root)
{
    QMenuBar *bar = window.menuBar();

    QMenu *app = bar->addMenu(QStringLiteral("&Orvane"));
    m_checkForUpdates = app->addAction(QStringLiteral("Check for Updates…"));
    // Without this, Qt may pick a role from the item's text on macOS and move it to the
    // application menu. The same holds for Settings and Quit below.
    m_checkForUpdates->setMenuRole(QAction::NoRole);
    AppUpdater &updater = AppUpdater::shared();
    const auto followUpdater = [this, &updater] {
        m_checkForUpdates->setEnabled(updater.canCheckForUpdates());
    };
    // The signal reports later changes only, so the first state has to be set by hand.
    followUpdater();
    connect(&updater, &AppUpdater::changed, this, followUpdater);
    // There is no update framework on this platform, so nothing runs behind the item.
    app->addSeparator();
    m_settings = app->addAction(QStringLiteral("Settings…"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::NoRole);
    // The route is set first and the window raised after it, so the settings screen comes to the
    // front even when another window was active.
    connect(m_settings, &QAction::triggered, this, [this, &window] {
        if (m_root)
            m_root->navigation().setRoute(Route::Settings);
        window.raise();
        window.activateWindow();
    });
    app->addSeparator();
    m_quit = app->addAction(QStringLiteral("Quit Orvane"));
    // The platform's keys for quitting; Ctrl+Q where it names none.
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    m_quit->setShortcuts(quitKeys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : quitKeys);
    m_quit->setMenuRole(QAction::NoRole);
    // Quitting goes through the window's close(), and so through its closeEvent(), rather than
    // ending the application directly.
    connect(m_quit, &QAction::triggered, &window, &QMainWindow::close);

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    m_palette = file->addAction(QStringLiteral("Command Palette…"));
    m_palette->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(m_palette, &QAction::triggered, this, [this] {
        if (m_root)
            m_root->navigation().setPaletteVisible(true);
    });
    m_syncNow = file->addAction(QStringLiteral("Sync Now"));
    m_syncNow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // It checks nothing itself: syncNow() ignores a call without an app or during a sync.
    connect(m_syncNow, &QAction::triggered, this, [this] {
        if (m_root && !touring())
            m_root->sync().syncNow();
    });

    m_listingHistory = file->addAction(QStringLiteral("Listing History…"));
    // Needs both a selected app and no running tour. It is kept as a function because two signals
    // call for it: a change of the apps and, through followTour below, a change of the navigation.
    const auto historyEnabled = [this] {
        if (m_root)
            m_listingHistory->setEnabled(!touring() && m_root->selectedAppID().has_value());
    };
    historyEnabled();
    connect(&root, &AppState::appsChanged, m_listingHistory, [historyEnabled] { historyEnabled(); });
    connect(m_listingHistory, &QAction::triggered, this, [this, &window] {
        // Tested again at the moment of the trigger, because the selected id is dereferenced below
        // and the enabled state is only as fresh as the last signal.
        if (!m_root || !m_root->selectedAppID())
            return;
        // The sheet works on the opened app's own state when there is one and on the root
        // otherwise, but the id comes from the root's selection in both cases. The two analytics
        // items choose their state the same way.
        AppState &target = m_root->appContext() ? *m_root->appContext() : *m_root;
        ListingHistoryHost::sheet(target, *m_root->selectedAppID(), &window)->open();
    });
    m_release = file->addAction(QStringLiteral("Release…"));
    const auto followSelection = [this] {
        m_release->setEnabled(m_root && !touring() && m_root->selectedApp().has_value());
    };
    followSelection();
    connect(&root, &AppState::appsChanged, this, [followSelection] { followSelection(); });
    connect(m_release, &QAction::triggered, this, [this, &window] {
        if (m_root)
            ReleaseSheet::open(*m_root, &window);
    });
    m_conversion = file->addAction(QStringLiteral("Conversion Analytics…"));
    connect(m_conversion, &QAction::triggered, this, [this, &window] {
        if (m_root)
            AnalyticsSheets::openConversion(m_root->appContext() ? *m_root->appContext() : *m_root, &window);
    });
    m_paywalls = file->addAction(QStringLiteral("Paywall Analytics…"));
    connect(m_paywalls, &QAction::triggered, this, [this, &window] {
        if (m_root)
            AnalyticsSheets::openPaywalls(m_root->appContext() ? *m_root->appContext() : *m_root, &window);
    });

    m_goMenu = bar->addMenu(QStringLiteral("&Go"));
    for (const GoMenuItem &item : goMenuItems()) {
        // "&" would otherwise be read as a mnemonic ("Keywords & ASO").
        QString title = item.title;
        QAction *action = m_goMenu->addAction(title.replace(u'&', QStringLiteral("&&")));
        // Qt's digit keys are consecutive, so digit 3 gives Key_0 + 3 = Key_3 and the shortcut
        // Ctrl+3.
        if (item.digit)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + *item.digit)));
        action->setEnabled(item.enabled);
        // Remembers what the item allows by itself. The tour switches every Go item off, and
        // without this list its end would also enable the screens that are coming soon. The
        // indexes match those of m_go, so both lists must grow together.
        m_goEnabled.append(item.enabled);
        // The route is captured by copy, since `item` refers into a temporary list that is gone
        // after the loop.
        connect(action, &QAction::triggered, this, [this, route = item.route] {
            if (m_root)
                m_root->navigation().setRoute(route);
        });
        m_go.append(action);
    }

    // While the guided tour runs the window shows a demo state, which the commands here do not
    // reach: they would act on the user's own apps behind the tour, so they are off.
    const auto followTour = [this, historyEnabled, followSelection] {
        const bool on = !touring();
        for (QAction *action : {m_palette, m_syncNow, m_conversion, m_paywalls, m_settings})
            action->setEnabled(on);
        for (qsizetype i = 0; i < m_go.size(); ++i)
            m_go[i]->setEnabled(on && m_goEnabled[i]);
        // These two depend on the selection as well as on the tour, so they are recomputed instead
        // of being set to `on`, which would enable them without an app.
        historyEnabled();
        followSelection();
    };
    followTour();
    connect(&root.navigation(), &AppNavigation::changed, this, [followTour] { followTour(); });

    // Registers the actions on the window too, so their shortcuts do not depend on the menu bar
    // being visible. It has to stay after the last addAction(), as items added to a menu later
    // would not be picked up.
    for (QAction *action : bar->actions()) {
        if (QMenu *menu = action->menu())
            window.addActions(menu->actions());
    }
}

} // namespace Orvane
