#pragma once

#include "Mascots/Bot.h"
#include "Kit/Icons.h"
#include "State/Route.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace Orvane {

class AppState;
class AppSwitcher;
class BotView;
class SyncStatusFooter;
class UserDefaults;

// One route entry of the sidebar: a symbol or, for the intelligence screens, a small mascot.
struct SidebarEntry {
    Route route;
    QString id;
    QString title;
    std::optional<Icon> symbol;
    std::optional<Bot> bot;
    bool comingSoon = false;

    bool operator==(const SidebarEntry &) const = default;
};

struct SidebarGroup {
    RouteGroup group;
    QString heading;
    // Above the heading: none for the first group.
    int topPadding = 0;
    QList<SidebarEntry> entries;

    bool operator==(const SidebarGroup &) const = default;
};

// One clickable entry: icon, title and a "Coming soon" badge, on a rounded fill that shows the
// selection and the hover.
class SidebarRow final : public QAbstractButton {
    Q_OBJECT

public:
    SidebarRow(const QString &title, bool comingSoon, QWidget *icon, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool comingSoon() const { return m_comingSoon; }
    bool isHovered() const { return m_hover; }
    QWidget *icon() const { return m_icon; }
    // The fill drawn now (clear, the hover fill or the selected fill).
    QColor fill() const;

    static constexpr int height = 30;
    static constexpr int horizontalPadding = 8;
    static constexpr int spacing = 8;
    static constexpr qreal cornerRadius = 6;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void restyle();

    QString m_title;
    bool m_comingSoon;
    bool m_selected = false;
    bool m_hover = false;
    QWidget *m_icon;
};

// The left column of the main window: the app switcher, the screens under their group
// headings (and "Tour" until the guided tour has been finished once), and the sync footer of
// the opened app (or of the root without one). Works on the root state.
class Sidebar final : public QWidget {
    Q_OBJECT

public:
    // The four groups and their routes, in route order within each group.
    static QList<SidebarGroup> groups();
    // An absent route counts as the overview; a coming-soon route is never highlighted.
    static bool isSelected(Route route, std::optional<Route> current);

    Sidebar(AppState &root, std::shared_ptr<UserDefaults> standard, QWidget *parent = nullptr);

    SidebarRow *row(Route route) const;
    // None once the tour has been visited.
    SidebarRow *tourRow() const { return m_tour; }
    BotView *mascot(Route route) const;
    AppSwitcher *appSwitcher() const { return m_switcher; }
    SyncStatusFooter *footer() const { return m_footer; }

    static constexpr int minimumWidth = 200;
    static constexpr int idealWidth = 224;
    static constexpr int maximumWidth = 280;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<AppState> m_root;
    std::shared_ptr<UserDefaults> m_standard;
    std::map<Route::Value, SidebarRow *> m_rows;
    std::map<Route::Value, BotView *> m_mascots;
    QVBoxLayout *m_list = nullptr;
    SidebarRow *m_tour = nullptr;
    AppSwitcher *m_switcher = nullptr;
    SyncStatusFooter *m_footer = nullptr;
};

} // namespace Orvane
