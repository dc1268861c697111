/*
 * Matches typed text against saved apps, screens and actions, lists the results and runs the one
 * chosen. The commands() overloads turn a query into an ordered list, refusal() says why a command
 * can't run yet, and run() carries it out on the AppState. In the dialog each text change calls
 * rebuild(), which refills m_shown, reuses the widgets in m_rows and selects the first, while
 * Return or a click leads to trigger(). A row's index is also its command's index in m_shown;
 * m_rows may be longer, with its surplus rows hidden.
 */
#include "Shell/CommandPalette.h"

#include "Analytics/AnalyticsSheets.h"
#include "Changes/ListingHistoryHost.h"
#include "Changes/ReleaseSheet.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"
#include "Support/AppRef.h"
#include "Support/Completion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Spaces and tabs only: a pasted line break stays part of the query.
QString trimmedQuery(const QString &query)
{
    // Closes in from both ends. For " \tcomp " of 7 characters, start stops at 2 and end at 6,
    // which leaves mid(2, 4), "comp". In an all-blank query start meets end, the second loop never
    // runs and the result is empty.
    qsizetype start = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(query.at(start)))
        ++start;
    while (end > start && blank(query.at(end - 1)))
        --end;
    return query.mid(start, end - start);
}

// A rounded fill behind a child: the key caps, the search row, the icon tiles.
class RoundedBox final : public QWidget {
public:
    RoundedBox(ColorPair fill, qreal radius, QWidget *parent)
        : QWidget(parent), m_fill(fill), m_radius(radius)
    {
        // The colour is looked up at paint time, so a repaint is enough to follow a theme change.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, Theme::shared().color(m_fill));
    }

private:
    ColorPair m_fill;
    qreal m_radius;
};

// A key name on a small rounded box. The fixed size policy keeps it at its text's size when the
// row around it has space to spare.
QWidget *keyCap(const QString &text, const QFont &font, ColorPair color, QMargins padding,
                qreal radius, QWidget *parent)
{
    auto *box = new RoundedBox(Theme::background, radius, parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(padding);
    layout->addWidget(new ThemedLabel(text, font, color, box));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QFont monospaced(TextRole role, QFont::Weight weight)
{
    return Fonts::monospace(Theme::metrics().font[role], weight);
}

// One action: icon tile, title and, on the selected row (the Return target), a soft fill
// and "↵".
class CommandRow final : public QAbstractButton {
public:
    // The pieces are laid out once and later refilled by setCommand(). The title and icon given
    // here are only starting values, as the constructor ends with the same call.
    CommandRow(const CommandPalette::Command &command, QWidget *parent)
        : QAbstractButton(parent)
    {
        Theme::repaintOnChange(this);
        setCursor(Qt::PointingHandCursor);
        // A click must not take the focus from the search field, or typing and the arrow keys
        // would stop working there.
        setFocusPolicy(Qt::NoFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Theme::metrics().spacing.m, Theme::metrics().spacing.snug, Theme::metrics().spacing.m,
                                Theme::metrics().spacing.snug);
        row->setSpacing(Theme::metrics().spacing.l);
        auto *tile = new RoundedBox(Theme::accentSubtle, Theme::metrics().radius.iconTile, this);
        tile->setFixedSize(32, 32);
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        m_symbol = new SymbolView(command.symbol, 13, Theme::accent, tile);
        tileLayout->addWidget(m_symbol, 0, Qt::AlignCenter);
        row->addWidget(tile);
        m_title = new ThemedLabel(command.title, Fonts::system(Theme::metrics().font.body, QFont::Medium),
                                  Theme::foreground, this);
        row->addWidget(m_title);
        row->addStretch(1);
        m_mark =
            new ThemedLabel(QStringLiteral("↵"), monospaced(TextRole::footnote, QFont::Medium), Theme::muted, this);
        m_mark->setObjectName(QStringLiteral("returnMark"));
        // Kept in the layout while hidden, so moving the selection never shifts a title.
        QSizePolicy keep = m_mark->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_mark->setSizePolicy(keep);
        m_mark->hide();
        row->addWidget(m_mark);
        // Labels and icons lie over the button, so they let the mouse through and a click anywhere
        // reaches the row. This has to come after the last child is made, since findChildren()
        // sees only those that exist.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCommand(command);
    }

    // Shows another action in the same row: the list keeps its rows as the query changes.
    void setCommand(const CommandPalette::Command &command)
    {
        // The button's own text isn't painted, because paintEvent() draws only the fill; the
        // visible title is the label. Both are set so that they never disagree.
        setText(command.title);
        setAccessibleName(command.title);
        m_title->setText(command.title);
        m_symbol->setIcon(command.symbol);
    }

    void setSelected(bool selected)
    {
        // select() calls this on every row, so the rows whose state stays the same skip the
        // repaint.
        if (selected == m_selected)
            return;
        m_selected = selected;
        m_mark->setVisible(selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unselected row paints nothing of its own, and the sheet's surface shows behind its
        // children.
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::metrics().radius.tile, Theme::metrics().radius.tile);
        painter.fillPath(path, Theme::shared().color(Theme::accentSubtle));
    }

private:
    SymbolView *m_symbol = nullptr;
    ThemedLabel *m_title = nullptr;
    QWidget *m_mark = nullptr;
    bool m_selected = false;
};

// Whether a word of the title starts with the query: "comp" names Competitors, "int"
// Integrations, "now" Sync now.
bool wordStartsWith(const QString &title, const QString &query)
{
    // Splits at runs of spaces and "&", so "A & B" gives the words "A" and "B".
    const QStringList words = title.split(QRegularExpression(QStringLiteral("[\\s&]+")), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Compares the query with everything from word i on, not with the single word, so queries
        // of several words match too: "Sync now" is tried as "Sync now" and then as "now", and
        // "sync n" matches the first. The words are joined by one space, so a query that contains
        // "&" doesn't match here.
        const QString rest = QStringList(words.mid(i)).join(u' ');
        if (rest.startsWith(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// Gives the icon of a screen's command. A route value outside the cases falls through to the
// Overview icon.
Icon CommandPalette::symbol(Route route)
{
    switch (Route::Value(route)) {
    case Route::Overview: return Icon::SquareGrid2x2;
    case Route::Chat: return Icon::BubbleLeftAndTextBubbleRight;
    case Route::ScheduledTasks: return Icon::Clock;
    case Route::Research: return Icon::Safari;
    case Route::Keywords: return Icon::Magnifyingglass;
    case Route::Competitors: return Icon::Person2;
    case Route::Reviews: return Icon::TextBubble;
    case Route::Opportunities: return Icon::Lightbulb;
    case Route::Analytics: return Icon::ChartLineUptrendXyaxis;
    case Route::Ads: return Icon::Megaphone;
    case Route::Integrations: return Icon::PuzzlepieceExtension;
    case Route::Settings: return Icon::Gearshape;
    }
    return Icon::SquareGrid2x2;
}

// An empty query lists the available screens and Sync now, without apps. Otherwise the order is:
// matching apps, an app opened by its id, screens and Sync now matched at the start of a word, the
// three actions that use the query as text, and last the screens that merely contain it. Those
// three are always added, so the list is never empty.
QList<CommandPalette::Command> CommandPalette::commands(const QString &query,
                                                       const QList<SavedApp> &apps)
{
    using Action = Command::Action;
    const QString q = trimmedQuery(query);
    QList<Command> screens;
    for (Route route : Route::allCases()) {
        if (!route.isComingSoon())
            screens.append({QStringLiteral("Go to ") + route.title(), symbol(route), Action::GoTo,
                            {}, 0, route});
    }
    // Kept apart from `screens` because it has no route, and the matching loop below reads the
    // route of every entry there.
    const Command sync{QStringLiteral("Sync now"), Icon::ArrowClockwise, Action::SyncNow};
    if (q.isEmpty())
        return screens + QList<Command>{sync};

    QList<Command> list;
    // Empty when the query holds no app id. An empty optional is unequal to every app's id, so in
    // that case the loop lets through only matches by name.
    const std::optional<std::int64_t> id = AppRef::parseID(q);
    bool savedID = false;
    for (const SavedApp &app : apps) {
        // An unnamed app can be found only by its id and is then listed as "App" followed by that
        // id.
        const bool named = !app.name.isEmpty() && app.name.contains(q, Qt::CaseInsensitive);
        if (!named && id != app.id)
            continue;
        // Remembers that the id belongs to a saved app. If the query parses to 42 and app 42 is
        // saved, only its own entry appears; if the 42 merely occurs in the name of app 7, this
        // stays false and "Open app 42" is offered as well.
        savedID = savedID || id == app.id;
        const QString name = app.name.isEmpty() ? QStringLiteral("App %1").arg(app.id) : app.name;
        list.append({QStringLiteral("Open ") + name, Icon::App, Action::SelectApp, q, app.id});
    }
    if (id && !savedID)
        list.append({QStringLiteral("Open app %1").arg(*id), Icon::App, Action::OpenApp, q, *id});

    // A screen a word of whose title the query begins outranks the query actions: typing
    // "comp" is going to Competitors far more often than searching for "comp".
    QList<Command> strong;
    QList<Command> weak;
    for (const Command &screen : screens) {
        // Matched against the bare title rather than the "Go to …" label, otherwise typing "go"
        // would bring up every screen.
        const QString title = screen.route->title();
        if (wordStartsWith(title, q))
            strong.append(screen);
        else if (title.contains(q, Qt::CaseInsensitive))
            weak.append(screen);
    }
    // "now" begins a word of the title and ranks as strong; "yn" is found only inside "sync" and
    // ranks as weak; "ow" matches neither test, so Sync now is left out.
    if (wordStartsWith(sync.title, q))
        strong.append(sync);
    else if (QStringLiteral("sync").contains(q, Qt::CaseInsensitive))
        weak.append(sync);
    list += strong;
    list.append({QStringLiteral("Search App Store for “%1”").arg(q), Icon::Magnifyingglass,
                 Action::SearchAppStore, q});
    list.append({QStringLiteral("Analyze keyword “%1”").arg(q), Icon::TextformatAbc,
                 Action::AnalyzeKeyword, q});
    list.append({QStringLiteral("Validate app idea “%1”").arg(q), Icon::Lightbulb,
                 Action::ValidateIdea, q});
    list += weak;
    return list;
}

// Adds the commands that open sheets to the end of the other overload's list. That list is never
// empty, so the first entry, which Return runs by default, is never one of these.
QList<CommandPalette::Command> CommandPalette::commands(const QString &query, const AppState &state)
{
    QList<Command> list = commands(query, state.myApps());
    const QString q = trimmedQuery(query);
    // The open workspace's app comes before the selected one.
    const std::optional<std::int64_t> app = state.workspace() ? state.workspace()->appID() : state.selectedAppID();
    // Open with or without an app: the screens say what they need.
    if (q.isEmpty() || QStringLiteral("conversion analytics").contains(q, Qt::CaseInsensitive))
        list.append({QStringLiteral("Conversion Analytics…"), Icon::ChartBar, Command::Action::ConversionAnalytics, {},
                     app.value_or(0)});
    // The query has to lie within the phrase: "analytics" brings up both analytics commands,
    // "paywall" just this one, and "analytics paywall" neither. Without an app the command carries
    // id 0.
    if (q.isEmpty() || QStringLiteral("paywall analytics").contains(q, Qt::CaseInsensitive))
        list.append({QStringLiteral("Paywall Analytics…"), Icon::ChartBarXaxis, Command::Action::PaywallAnalytics, {},
                     app.value_or(0)});
    // Unlike the analytics commands, this one and the listing history are left out when there is
    // no app.
    if (app && (q.isEmpty() || QStringLiteral("release").contains(q, Qt::CaseInsensitive)))
        list.append({QStringLiteral("Release…"), Icon::ArrowUpCircle, Command::Action::Release, {}, *app});
    if (app && (q.isEmpty() || QStringLiteral("listing history").contains(q, Qt::CaseInsensitive)))
        list.append({QStringLiteral("Listing History…"), Icon::ClockArrowCirclepath, Command::Action::ListingHistory,
                     {}, *app});
    return list;
}

// An empty answer means the command may run. Only keyword analysis is held back, and only while no
// app is selected; the text is shown to the user as it stands.
std::optional<QString> CommandPalette::refusal(const Command &command, const AppState &state)
{
    if (command.action == Command::Action::AnalyzeKeyword && !state.selectedAppID())
        return QStringLiteral("Add or choose an app first: keyword analysis runs for one of your "
                              "apps. Use the app menu at the top of the sidebar, then try again.");
    return std::nullopt;
}

// Carries out a command without checking it first; trigger() is where refusal() is asked, so
// another caller has to do the same.
void CommandPalette::run(const Command &command, AppState &state)
{
    using Action = Command::Action;
    switch (command.action) {
    case Action::SelectApp:
        // A saved app becomes the selected one, whereas the OpenApp case below only shows details
        // for an id that isn't among the saved apps.
        state.setSelectedAppID(command.appID);
        break;
    case Action::OpenApp:
        state.navigation().setDetailAppID(command.appID);
        break;
    case Action::SearchAppStore:
        // The request setters keep the request in the state's suite until a screen takes it.
        state.navigation().setDiscoverRequest(command.text);
        // The route changes after the request is set, so the request is already there when the
        // screen comes up. The next two cases keep the same order.
        state.navigation().setRoute(Route::Research);
        break;
    case Action::AnalyzeKeyword:
        state.navigation().setKeywordRequest(command.text);
        state.navigation().setRoute(Route::Keywords);
        break;
    case Action::ValidateIdea:
        state.navigation().setValidateRequest(command.text);
        state.navigation().setRoute(Route::Opportunities);
        break;
    case Action::GoTo:
        // The route is optional in Command, and a GoTo without one does nothing.
        if (command.route)
            state.navigation().setRoute(*command.route);
        break;
    case Action::SyncNow:
        state.sync().syncNow();
        break;
    case Action::ListingHistory:
        // The history sheet needs a window to belong to, so without an active one nothing opens.
        // When the call comes from trigger(), the palette has already been accepted by this point.
        if (QWidget *window = QApplication::activeWindow())
            ListingHistoryHost::sheet(state, command.appID, window)->open();
        break;
    case Action::Release:
        ReleaseSheet::open(state);
        break;
    case Action::ConversionAnalytics:
        AnalyticsSheets::openConversion(state, QApplication::activeWindow());
        break;
    case Action::PaywallAnalytics:
        AnalyticsSheets::openPaywalls(state, QApplication::activeWindow());
        break;
    }
}

// Builds the header, the search row, an empty result list and the footer, then wires the search
// field and fills the list. m_search and m_list must both exist before the closing rebuild(),
// which reads the one and fills the other.
CommandPalette::CommandPalette(AppState &state, QWidget *parent)
    : QDialog(parent), m_state(&state)
{
    setWindowTitle(QStringLiteral("Quick actions"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    Theme::repaintOnChange(this);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                               Theme::metrics().spacing.xl, Theme::metrics().spacing.xl);
    header->setSpacing(Theme::metrics().spacing.l);
    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Theme::metrics().spacing.tight);
    titles->addWidget(new ThemedLabel(QStringLiteral("Quick actions"),
                                      Fonts::system(Theme::metrics().font.title3, QFont::DemiBold),
                                      Theme::foreground, this));
    titles->addWidget(
        new ThemedLabel(QStringLiteral("Find an app, analyze a keyword, or jump to a section"),
                        Fonts::system(Theme::metrics().font.footnote), Theme::secondary, this));
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    titleRow->addWidget(keyCap(QStringLiteral("Ctrl+K"), monospaced(TextRole::caption, QFont::Medium), Theme::muted,
                               QMargins(Theme::metrics().spacing.m, Theme::metrics().spacing.snug,
                                        Theme::metrics().spacing.m, Theme::metrics().spacing.snug),
                               Theme::metrics().radius.control, this));
    header->addLayout(titleRow);

    auto *searchBox = new RoundedBox(Theme::background, Theme::metrics().radius.card, this);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.roomy,
                                  Theme::metrics().spacing.l, Theme::metrics().spacing.roomy);
    searchRow->setSpacing(Theme::metrics().spacing.m);
    searchRow->addWidget(new SymbolView(Icon::Magnifyingglass, 14, Theme::muted, searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search apps, keywords, or go to…"));
    m_search->setFont(Fonts::system(Theme::metrics().font.callout));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    searchRow->addWidget(m_search, 1);
    header->addWidget(searchBox);
    stack->addLayout(header);

    const auto divider = [this] {
        auto *line = new RoundedBox(Theme::border, 0, this);
        line->setFixedHeight(1);
        return line;
    };
    stack->addWidget(divider());

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both bars off the list can still be scrolled from code, which select() relies on to
    // bring the chosen row into view.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows sit on the sheet's own surface.
    scroll->setAutoFillBackground(false);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *results = new QWidget(scroll);
    results->setAutoFillBackground(false);
    m_list = new QVBoxLayout(results);
    m_list->setContentsMargins(Theme::metrics().spacing.m, Theme::metrics().spacing.m,
                               Theme::metrics().spacing.m, Theme::metrics().spacing.m);
    m_list->setSpacing(Theme::metrics().spacing.xs);
    // The stretch stays the last item and holds the rows at the top; rebuild() inserts each new
    // row just before it.
    m_list->addStretch(1);
    scroll->setWidget(results);
    stack->addWidget(scroll, 1);

    stack->addWidget(divider());
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.m,
                               Theme::metrics().spacing.xl, Theme::metrics().spacing.m);
    footer->setSpacing(Theme::metrics().spacing.m);
    const QFont capFont = monospaced(TextRole::badge, QFont::DemiBold);
    footer->addWidget(keyCap(QStringLiteral("RETURN"), capFont, Theme::foreground,
                             QMargins(Theme::metrics().spacing.s, Theme::metrics().spacing.xs,
                                      Theme::metrics().spacing.s, Theme::metrics().spacing.xs),
                             Theme::metrics().radius.keyCap, this));
    footer->addWidget(new ThemedLabel(QStringLiteral("Run action"),
                                      Fonts::system(Theme::metrics().font.caption),
                                      Theme::secondary, this));
    footer->addStretch(1);
    footer->addWidget(keyCap(QStringLiteral("ESC"), capFont, Theme::foreground,
                             QMargins(Theme::metrics().spacing.s, Theme::metrics().spacing.xs,
                                      Theme::metrics().spacing.s, Theme::metrics().spacing.xs),
                             Theme::metrics().radius.keyCap, this));
    footer->addWidget(new ThemedLabel(QStringLiteral("Close"),
                                      Fonts::system(Theme::metrics().font.caption),
                                      Theme::secondary, this));
    stack->addLayout(footer);

    // Fires for changes made by code as well as by typing, so setting the text is enough to
    // refresh the list.
    connect(m_search, &QLineEdit::textChanged, this, &CommandPalette::rebuild);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Checks the range because m_selected is only an index and select() stores whatever it is
        // given.
        if (m_selected >= 0 && m_selected < m_shown.size())
            trigger(m_shown[m_selected]);
    });
    // The filter sees key presses before the line edit does, so the arrows can move the selection
    // while the focus stays in the field.
    m_search->installEventFilter(this);
    m_toastHost = Orvane::toastHost(this);
    rebuild();
    m_search->setFocus();
}

// Only the rows in use; the hidden ones kept for longer lists lie past the end of m_shown.
QList<QWidget *> CommandPalette::rows() const
{
    return m_rows.mid(0, m_shown.size());
}

// The single way from Return or a click to run(): ask refusal(), close the sheet, then act. A
// refused command returns before accept(), so the user can correct the query or pick something
// else.
void CommandPalette::trigger(const Command &command)
{
    // A guarded copy, tested again after the sheet has closed, since the state might be gone by
    // then.
    const QPointer<AppState> state = m_state;
    // A command that can't run says why here and leaves the sheet open.
    if (state) {
        if (const std::optional<QString> why = refusal(command, *state)) {
            ErrorToastCenter::shared().show(*why, {}, ToastKind::Warning);
            return;
        }
    }
    // Closing first: the sheet's own dismissal clears `paletteVisible` before the action runs.
    accept();
    // Without a state the sheet still closes, but no action runs.
    if (state)
        run(command, *state);
}

// Takes Up and Down from the search field and leaves other keys to it.
bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // Wraps at both ends. With 3 rows, Up from 0 gives (0 - 1 + 3) % 3 = 2 and Down from 2
            // gives (2 + 1 + 3) % 3 = 0. Adding the size keeps the left side from going negative,
            // which % would turn into a negative index, and the emptiness check prevents a
            // division by zero.
            if (!m_shown.isEmpty())
                select((m_selected + (key == Qt::Key_Down ? 1 : -1) + int(m_shown.size())) %
                       int(m_shown.size()));
            // Swallowed even when there is nothing to move to, so the line edit never acts on the
            // arrows.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Marks one row, clears the others, hidden ones included, and scrolls to the marked one.
void CommandPalette::select(int index)
{
    m_selected = index;
    // Every entry of m_rows is a CommandRow made by rebuild(), which is what allows the static
    // cast.
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<CommandRow *>(m_rows[i])->setSelected(i == index);
    if (index >= 0 && index < m_shown.size()) {
        // The scroll area isn't kept as a member, so it is found by climbing from the row through
        // the results widget and the viewport. The vertical margin keeps the row off the edge of
        // the visible part.
        for (QWidget *up = m_rows[index]->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(m_rows[index], 0, Theme::metrics().spacing.m);
                break;
            }
        }
    }
}

// Brings the rows in line with the current text. If the state is gone, the list is made from the
// query alone, without saved apps or the commands that open sheets.
void CommandPalette::rebuild()
{
    m_shown = m_state ? commands(m_search->text(), *m_state) : commands(m_search->text());
    // The rows stay: each shows the action at its place, the ones past the list hide.
    while (m_rows.size() < m_shown.size()) {
        // The handler keeps the index and not the command: the row is reused, and a click has to
        // run whatever m_shown holds at that place by then.
        const int index = int(m_rows.size());
        auto *row = new CommandRow(m_shown[index], m_list->parentWidget());
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            if (index < m_shown.size())
                trigger(m_shown[index]);
        });
        // Before the last item, which is the stretch, so the rows stay in index order.
        m_list->insertWidget(m_list->count() - 1, row);
        m_rows.append(row);
    }
    // Going from 12 results to 3 refills rows 0 to 2 and hides rows 3 to 11; going back to 12
    // shows them again without creating any.
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *row = static_cast<CommandRow *>(m_rows[i]);
        if (i < m_shown.size())
            row->setCommand(m_shown[i]);
        // Also needed for new rows: a child added to a parent that is already visible stays hidden
        // until it is shown.
        row->setVisible(i < m_shown.size());
    }
    // Every change of the query puts the selection back on the best match, so Return never runs an
    // entry picked for earlier text.
    select(0);
    // Applies the new arrangement at once instead of waiting for the event loop to deliver the
    // layout request.
    m_list->activate();
}

void CommandPalette::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The sheet paints its own surface, and the transparent list and the unselected rows let it
    // show through.
    painter.fillRect(rect(), Theme::shared().color(Theme::surface));
}

} // namespace Orvane
