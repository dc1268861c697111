/*
 * Builds the app's navigation column: a switcher on top, a scrolling list of grouped route rows,
 * and a sync footer. Route and RouteGroup are turned into plain entries first, and the constructor
 * makes one row per entry from them. A click only changes the route or starts the tour; the
 * highlight comes back through the change signals, which all lead to refresh(). That method
 * derives selection, mascot nudges, the Tour row and the footer from the current state, so no
 * click handler styles a row itself.
 */
#include "Shell/Sidebar.h"

#include "Kit/BotView.h"
#include "AppWidgets/SectionBot.h"
#include "Kit/Fonts.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Shell/AppSwitcher.h"
#include "Shell/SyncStatusFooter.h"
#include "Kit/ThemedLabel.h"
#include "Kit/Scrollbars.h"
#include "Kit/TourTargets.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Orvane {

namespace {

const QString appTourVisitedKey = QStringLiteral("appTourVisited");

// Fills in exactly one of symbol and bot for each route listed in the switch. The Sidebar
// constructor relies on this: without a bot it dereferences the symbol unchecked, so a new route
// needs its own case here.
SidebarEntry entryOf(Route route)
{
    SidebarEntry entry{route, route.rawValue(), route.title(), std::nullopt, std::nullopt,
                       route.isComingSoon()};
    switch (Route::Value(route)) {
    case Route::Overview: entry.symbol = Icon::SquareGrid2x2; break;
    case Route::Chat: entry.symbol = Icon::BubbleLeftAndTextBubbleRight; break;
    case Route::ScheduledTasks: entry.symbol = Icon::Clock; break;
    case Route::Research: entry.bot = Bot::Scope; break;
    case Route::Keywords: entry.bot = Bot::Tune; break;
    case Route::Competitors: entry.bot = Bot::Watch; break;
    case Route::Reviews: entry.bot = Bot::Echo; break;
    case Route::Opportunities: entry.bot = Bot::Scout; break;
    case Route::Analytics: entry.symbol = Icon::ChartLineUptrendXyaxis; break;
    case Route::Ads: entry.symbol = Icon::Megaphone; break;
    case Route::Integrations: entry.symbol = Icon::PuzzlepieceExtension; break;
    case Route::Settings: entry.symbol = Icon::Gearshape; break;
    }
    return entry;
}

// A missing value counts as not visited, and so does one that boolOr can't read as a boolean,
// which keeps the Tour row on show.
bool tourVisited(const UserDefaults &defaults)
{
    const std::optional<JSONValue> stored = defaults.value(appTourVisitedKey);
    return stored && stored->boolOr(false);
}

} // namespace

// MARK: Row

SidebarRow::SidebarRow(const QString &title, bool comingSoon, QWidget *icon, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_comingSoon(comingSoon), m_icon(icon)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(comingSoon ? QStringLiteral("Coming soon") : title);
    setAccessibleName(title);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(spacing);
    auto *iconBox = new QWidget(this);
    iconBox->setFixedSize(20, 18);
    // The row's children let the mouse through, so hovering and clicking anywhere on the row
    // reaches the button itself.
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setParent(iconBox);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the icon by its size hint in the fixed 20 by 18 box, so titles line up whatever the
    // icon's size. A 14 by 14 hint lands at (3, 2), an 18 by 18 one at (1, 0).
    icon->move((iconBox->width() - icon->sizeHint().width()) / 2,
               (iconBox->height() - icon->sizeHint().height()) / 2);
    row->addWidget(iconBox);
    auto *label =
        new ThemedLabel(title, Fonts::system(Theme::metrics().font.body), Theme::secondary, this);
    // restyle() finds the label by this name, and paintEvent() finds the badge by its own, so the
    // names must stay in step with those lookups.
    label->setObjectName(QStringLiteral("title"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    if (comingSoon) {
        auto *badge = new ThemedLabel(QStringLiteral("Coming soon"),
                                      Fonts::system(Theme::metrics().font.micro, QFont::Medium),
                                      Theme::muted, this);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setContentsMargins(Theme::metrics().spacing.s, Theme::metrics().spacing.xxs,
                                  Theme::metrics().spacing.s, Theme::metrics().spacing.xxs);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(badge);
        // A disabled button emits no clicked signal, so a coming-soon row can't navigate. The
        // effect below dims the whole row, children included.
        setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
    row->addStretch(1);
    restyle();
    Theme::repaintOnChange(this);
}

// refresh() calls this for every route row on each change signal; the early return limits
// restyling to rows whose state really changed.
void SidebarRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    restyle();
}

// Applies the selected look to the title and to a symbol icon. A bot icon fails the cast and keeps
// its own colours. The background isn't set here: update() schedules a repaint, which asks fill()
// for it.
void SidebarRow::restyle()
{
    if (auto *label = findChild<ThemedLabel *>(QStringLiteral("title"))) {
        label->setFont(
            Fonts::system(Theme::metrics().font.body, m_selected ? QFont::Medium : QFont::Normal));
        label->setColor(m_selected ? Theme::foreground : Theme::secondary);
    }
    if (auto *symbol = qobject_cast<SymbolView *>(m_icon))
        symbol->setColor(m_selected ? Theme::accent : Theme::secondary);
    update();
}

// Selection wins over hover, so a selected row keeps its accent under the pointer.
QColor SidebarRow::fill() const
{
    const Theme &theme = Theme::shared();
    if (m_selected)
        return theme.color(Theme::accentSubtle);
    if (m_hover && !m_comingSoon)
        return theme.color(Theme::surfaceSecondary);
    return Qt::transparent;
}

// The width comes from the base class, while the height is constant; with the fixed vertical
// policy each row gets exactly that height.
QSize SidebarRow::sizeHint() const
{
    return QSize(QAbstractButton::sizeHint().width(), height);
}

// Paints only backgrounds, since the title, icon and badge are child widgets that draw themselves
// on top afterwards.
void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill());
    if (m_comingSoon) {
        // The badge's capsule, behind its text.
        if (auto *badge = findChild<QLabel *>(QStringLiteral("badge"))) {
            QColor tint = Theme::shared().color(Theme::muted);
            tint.setAlphaF(0.12f);
            const QRectF capsule = QRectF(badge->geometry());
            QPainterPath path;
            // Half the height as radius gives fully round ends: a badge 20 high gets a radius of
            // 10.
            path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter.fillPath(path, tint);
        }
    }
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    m_hover = !m_comingSoon;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// MARK: Sidebar

QList<SidebarGroup> Sidebar::groups()
{
    // Groups and their entries follow the order of allCases(). The first group gets no top padding
    // and later ones 16, judged by whether the list is still empty. A group without routes would
    // still appear, as a bare heading.
    QList<SidebarGroup> groups;
    for (RouteGroup group : RouteGroup::allCases()) {
        SidebarGroup entry{group, group.rawValue(), groups.isEmpty() ? 0 : 16, {}};
        for (Route route : Route::allCases()) {
            if (route.group() == group)
                entry.entries.append(entryOf(route));
        }
        groups.append(entry);
    }
    return groups;
}

// With no current route, Overview counts as selected. A coming-soon route is never selected, even
// when it is the current one.
bool Sidebar::isSelected(Route route, std::optional<Route> current)
{
    return !route.isComingSoon() && route == current.value_or(Route::Overview);
}

Sidebar::Sidebar(AppState &root, std::shared_ptr<UserDefaults> standard, QWidget *parent)
    : QWidget(parent), m_root(&root), m_standard(std::move(standard))
{
    setAttribute(Qt::WA_StyledBackground, false);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setAccessibleName(QStringLiteral("sidebar"));
    tourTarget(this, QStringLiteral("sidebar"));

    auto *stack = new QVBoxLayout(this);
    // The right margin keeps the children clear of the edge where paintEvent() draws the border
    // line.
    stack->setContentsMargins(0, 0, Theme::metrics().spacing.hair, 0);
    stack->setSpacing(0);

    m_switcher = new AppSwitcher(root, this);
    auto *switcherBox = new QVBoxLayout;
    switcherBox->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.m,
                                    Theme::metrics().spacing.l, Theme::metrics().spacing.m);
    switcherBox->addWidget(m_switcher);
    stack->addLayout(switcherBox);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A short window can't hold every row: the scroll bar says the last ones lie below.
    Scrollbars::showWhenNeeded(*scroll, Qt::Vertical);
    auto *content = new QWidget(scroll);
    // The sidebar's own chrome shows through the list.
    for (QWidget *clear : std::initializer_list<QWidget *>{scroll, scroll->viewport(), content}) {
        clear->setAutoFillBackground(false);
        clear->setAttribute(Qt::WA_NoSystemBackground);
        QPalette palette = clear->palette();
        // QScrollArea::setWidget turns the content's autoFillBackground back on further down, so
        // clearing that flag isn't enough: the transparent palette is what keeps the fill
        // invisible.
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Base, Qt::transparent);
        clear->setPalette(palette);
    }
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(Theme::metrics().spacing.m, Theme::metrics().spacing.m,
                               Theme::metrics().spacing.m, Theme::metrics().spacing.m);
    m_list->setSpacing(Theme::metrics().spacing.xxs);
    for (const SidebarGroup &group : groups()) {
        auto *heading = new ThemedLabel(group.heading,
                                        Fonts::system(Theme::metrics().font.caption, QFont::Medium),
                                        Theme::muted, content);
        heading->setContentsMargins(Theme::metrics().spacing.m, group.topPadding, Theme::metrics().spacing.m,
                                    Theme::metrics().spacing.xs);
        m_list->addWidget(heading);
        for (const SidebarEntry &entry : group.entries) {
            QWidget *icon = nullptr;
            if (entry.bot) {
                auto *bot = new SectionBot(root.moods(), *entry.bot, 18, false,
                                           root.navigation().route() == entry.route);
                // Kept by route so that refresh() can nudge the bot whose screen is showing.
                m_mascots.emplace(entry.route, bot->botView());
                icon = bot;
            } else {
                icon = new SymbolView(*entry.symbol, 14, Theme::secondary);
            }
            auto *row = new SidebarRow(entry.title, entry.comingSoon, icon, content);
            row->setObjectName(QStringLiteral("sidebar.") + entry.id);
            tourTarget(row, row->objectName());
            // Only the route is set here. The highlight follows when AppNavigation::changed
            // triggers refresh().
            connect(row, &QAbstractButton::clicked, this, [this, route = entry.route] {
                if (m_root)
                    m_root->navigation().setRoute(route);
            });
            m_rows.emplace(entry.route, row);
            m_list->addWidget(row);
        }
    }
    // The stretch must stay the last item, because refresh() places the Tour row by counting back
    // from the end.
    m_list->addStretch(1);
    scroll->setWidget(content);
    stack->addWidget(scroll, 1);

    // The footer shows the app context if there is one and the root state otherwise. refresh()
    // makes the same choice again, so the footer follows when the context changes.
    m_footer = new SyncStatusFooter(root.appContext() ? *root.appContext() : root, this);
    auto *footerBox = new QVBoxLayout;
    footerBox->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.l,
                                  Theme::metrics().spacing.l, Theme::metrics().spacing.l);
    footerBox->addWidget(m_footer);
    stack->addLayout(footerBox);

    connect(&root, &AppState::appsChanged, this, &Sidebar::refresh);
    connect(&root.navigation(), &AppNavigation::changed, this, &Sidebar::refresh);
    if (m_standard)
        connect(m_standard.get(), &UserDefaults::changed, this, &Sidebar::refresh);
    Theme::repaintOnChange(this);
    // Has to come last: refresh() uses the rows, the list layout and the footer built above.
    refresh();
}

// Null for a route without a row. The Tour row has no route, so it can't be found here.
SidebarRow *Sidebar::row(Route route) const
{
    const auto found = m_rows.find(route);
    return found == m_rows.end() ? nullptr : found->second;
}

// Null for routes drawn with a symbol, such as Chat or Settings.
BotView *Sidebar::mascot(Route route) const
{
    const auto found = m_mascots.find(route);
    return found == m_mascots.end() ? nullptr : found->second;
}

// Safe to repeat: it recomputes everything from current state, and adds or removes the Tour row
// only when its presence no longer matches the flag.
void Sidebar::refresh()
{
    if (!m_root)
        return;
    const std::optional<Route> current = m_root->navigation().route();
    for (const auto &[route, row] : m_rows)
        row->setSelected(isSelected(route, current));
    // A mascot follows its bot's mood events by itself and nudges while its screen is shown.
    for (const auto &[route, bot] : m_mascots)
        bot->setNudge(current == Route(route));

    // Without a defaults store there is no flag to read, so the Tour row is shown.
    const bool showTour = !(m_standard && tourVisited(*m_standard));
    if (showTour && !m_tour) {
        m_tour = new SidebarRow(QStringLiteral("Tour"), false,
                                new SymbolView(Icon::Map, 14, Theme::secondary));
        m_tour->setObjectName(QStringLiteral("sidebar.tour"));
        tourTarget(m_tour, m_tour->objectName());
        connect(m_tour, &QAbstractButton::clicked, this, [this] {
            if (m_root)
                m_root->startAppTour();
        });
        // Index count() - 1 is the stretch, so the row goes in just before it. With 5 items the
        // stretch sits at 4; the Tour row takes 4 and the stretch moves to 5.
        m_list->insertWidget(m_list->count() - 1, m_tour);
    } else if (!showTour && m_tour) {
        m_list->removeWidget(m_tour);
        m_tour->hide();
        // Deletion waits for the event loop because refresh() may be running inside this row's own
        // click. Hiding it first takes it off screen at once, and clearing the pointer lets a
        // later refresh create a new row.
        m_tour->deleteLater();
        m_tour = nullptr;
    }

    m_footer->setState(m_root->appContext() ? *m_root->appContext() : *m_root);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &theme = Theme::shared();
    painter.fillRect(rect(), theme.color(Theme::chrome));
    // A one-pixel line down the right edge, drawn after the chrome fill so that it stays visible.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), theme.color(Theme::border));
}

} // namespace Orvane
