#pragma once

#include "Kit/Icons.h"
#include "State/Models/SavedApp.h"
#include "State/Route.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace Orvane {

class AppState;
class ToastHost;

// The quick-actions sheet (Ctrl+K): a search field and the actions built from what is typed.
// The arrow keys move the selection, Return runs the selected action, a click any of them,
// Escape closes the sheet; an action runs after the sheet has closed. It works on the opened
// app's state, or on the root without one.
class CommandPalette final : public QDialog {
    Q_OBJECT

public:
    struct Command {
        enum class Action { SelectApp, OpenApp, SearchAppStore, AnalyzeKeyword, ValidateIdea, GoTo, SyncNow, ListingHistory, Release,
                            ConversionAnalytics, PaywallAnalytics };

        QString title;
        Icon symbol;
        Action action;
        // The trimmed query the action carries, the app id, or the route.
        QString text;
        std::int64_t appID = 0;
        std::optional<Route> route;

        bool operator==(const Command &) const = default;
    };

    // The actions for a query, in order: the saved apps whose name contains it, open an app
    // (when the query names an id), the screens (and "Sync now") with a word starting with
    // the query, the three query actions, then the screens containing it elsewhere. An empty
    // query lists the screens and "Sync now".
    static QList<Command> commands(const QString &query, const QList<SavedApp> &apps = {});
    // Why the command can't run on this state, when it can't: analysing a keyword needs an app.
    static std::optional<QString> refusal(const Command &command, const AppState &state);
    // The same, with the saved apps of the state and, when it has an app, the commands that need
    // one ("Release…", "Listing History…").
    static QList<Command> commands(const QString &query, const AppState &state);
    static void run(const Command &command, AppState &state);
    // The symbol of a screen's "Go to" action.
    static Icon symbol(Route route);

    CommandPalette(AppState &state, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    const QList<Command> &shownCommands() const { return m_shown; }
    // The row Return runs, moved by the arrow keys.
    int selectedIndex() const { return m_selected; }
    // The rows in list order.
    QList<QWidget *> rows() const;
    ToastHost *toastHost() const { return m_toastHost; }
    // Closes the sheet, then runs the command on the palette's state.
    void trigger(const Command &command);

    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 440;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void select(int index);

    QPointer<AppState> m_state;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<Command> m_shown;
    QList<QWidget *> m_rows;
    int m_selected = 0;
    ToastHost *m_toastHost = nullptr;
};

} // namespace Orvane
