/*
 * Lays out the watch list once and afterwards only updates it: the constructor builds the blocks,
 * and each changed() of the store runs render(), which shows, hides and refills them from the
 * store's values. Input goes the other way, as calls on the store from the field, the buttons, the
 * rows and the table. Loading starts with showEvent(), not with construction. A block that
 * render() touches without a null check must exist before the constructor's closing call to it.
 */
#include "Competitors/CompetitorsView.h"

#include "Competitors/AppRowsTable.h"
#include "Competitors/ClickableRow.h"
#include "Competitors/CompetitorWatchStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppNameCell.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HField.h"
#include "Kit/LoadFailed.h"
#include "Kit/MenuEntries.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "ProductProfile/ProductProfileCard.h"
#include "State/AppState.h"
#include "Support/Format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The layout has no margins, so a nested block lines up with its neighbours. With a null parent
// the caller has to hand the widget to an owner.
QWidget *stack(QWidget *parent, int spacing = 0)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(Theme::shared().color(Theme::border).name()));
    return line;
}

// The match list's card: the surface in a rounded, outlined box.
class Card final : public QWidget {
public:
    // The colours are read in each paint, so a repaint is all that a theme change needs.
    explicit Card(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
        painter.setBrush(Theme::shared().color(Theme::surface));
        // Half a pixel inwards puts the pen, 1 wide, wholly inside the widget: a card 100 wide is
        // outlined from 0.5 to 99.5, and the stroke covers 0 to 1 and 99 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::metrics().radius.card,
                                Theme::metrics().radius.card);
    }
};

// A part that equals the missing-value text is dropped together with its separator: a developer
// without a category stands alone, and with neither the result is empty.
QString matchSubtitle(const AppRow &row)
{
    QStringList parts;
    for (const QString &part : {row.developer, row.category}) {
        if (part != Format::missing())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// A null clock stands for the system clock. The store is a child of this view and goes with it.
CompetitorsView::CompetitorsView(AppState &state, QWidget *parent, std::shared_ptr<Clock> clock)
    : PageScroll(16, Backdrop::Page, parent),
      m_state(&state),
      m_store(new CompetitorWatchStore(state, clock ? clock : Clock::system(), this))
{
    setObjectName(QStringLiteral("competitorsWatchList"));
    QWidget *content = body();
    QVBoxLayout *layout = column();

    auto *search = new QWidget(content);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(Theme::metrics().spacing.m);
    m_field = new HField(HFieldStyle{}, search);
    m_field->setPlaceholderText(QStringLiteral("Search by app name, or paste an App Store link"));
    // Set before textChanged is connected below, so restoring the kept text is not taken for an
    // edit. The store searches that text itself in start().
    m_field->setText(m_store->addText());
    // The inner line edit has the keyboard focus, so Escape has to be caught there; see
    // eventFilter().
    m_field->lineEdit()->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    // The guarded pointer turns a press after the store's end into a completion that is already
    // done.
    m_add = new AsyncButton(
        QStringLiteral("Add"), [store = QPointer(m_store)] { return store ? store->addFromField() : Completion<>::done(); },
        HButton::Kind::Primary, search);
    m_add->setSymbol(Icon::Plus);
    m_add->setObjectName(QStringLiteral("addCompetitor"));
    searchRow->addWidget(m_add);
    layout->addWidget(search);
    connect(m_field, &HField::textChanged, m_store, &CompetitorWatchStore::setAddText);
    // Return starts the button instead of calling the store, so the add counts as the button's own
    // run and isRunning() covers it. Without a target, Return does nothing.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_store->addTarget())
            m_add->start();
    });

    m_matchList = stack(content);
    m_matchList->setObjectName(QStringLiteral("matchList"));
    layout->addWidget(m_matchList);
    buildMatches();

    // The card is made only if it is wanted at construction, which is why render() tests the
    // pointer before it shows or hides the card.
    if (m_store->showsProfileCard()) {
        m_profile = new ProductProfileCard(state, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        }, content);
        layout->addWidget(m_profile);
    }

    m_area = stack(content, Theme::metrics().spacing.s);
    m_area->setObjectName(QStringLiteral("competitorsArea"));
    layout->addWidget(m_area);
    buildArea();
    m_suggestions = stack(content);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    layout->addWidget(m_suggestions);
    buildSuggestions();
    // Takes up the spare height, so the blocks stay together at the top when there is little to
    // show.
    layout->addStretch(1);

    connect(m_store, &CompetitorWatchStore::changed, this, &CompetitorsView::render);
    // Brings the blocks in line with what the store has kept from before, without waiting for its
    // first changed().
    render();
}

AppRowsTable *CompetitorsView::table() const
{
    // isHidden() is the table's own flag and not the opposite of isVisible(): with rows set, the
    // table is returned even while the page around it is not on screen.
    return m_table->isHidden() ? nullptr : m_table;
}

void CompetitorsView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_store->start();
}

bool CompetitorsView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's scroll area also filters its content widget through this function to follow its size,
    // so whatever is not Escape in the field has to go on to the base class.
    if (m_field && watched == m_field->lineEdit() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_field->setText(QString());
        // Ends the key here, so that Escape does not also act on something outside the field.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void CompetitorsView::render()
{
    // Setting a line edit's text moves the cursor to the end and drops the undo history, so this
    // happens only when the store's text differs, as after choose() has emptied it.
    if (m_field->text() != m_store->addText())
        m_field->setText(m_store->addText());
    m_add->setEnabled(m_store->addTarget().has_value());
    // Busy during a load of the table as well as during the button's own run. A render can come in
    // the middle of an add, when loading() may be false, and must not end the busy look.
    m_add->setLoading(m_store->loading() || m_add->isRunning());
    // A load error goes to the banner alone. renderArea() does not look at it, so rows that are
    // already listed stay in view.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });
    if (m_profile)
        m_profile->setVisible(m_store->showsProfileCard());
    renderMatches();
    renderArea();
    renderSuggestions();
}

// Makes the list's three forms once: the problem text, the card of rows and the skeleton.
// renderMatches() then shows at most one of them.
void CompetitorsView::buildMatches()
{
    auto *layout = m_matchList->layout();
    m_searchProblem = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote),
                                      Theme::secondary, m_matchList);
    m_searchProblem->setObjectName(QStringLiteral("searchProblem"));
    m_searchProblem->setWordWrap(true);
    layout->addWidget(m_searchProblem);

    m_matchCard = new Card(m_matchList);
    auto *rows = new QVBoxLayout(m_matchCard);
    rows->setContentsMargins(0, Theme::metrics().spacing.xs, 0, Theme::metrics().spacing.xs);
    rows->setSpacing(0);
    m_matches = std::make_unique<RowStack<Match>>(
        rows, [this](const Match &match, QWidget *parent) { return makeMatch(match, parent); },
        [](QWidget *parent) -> QWidget * { return divider(parent); }, RowStack<Match>::Separators::Between);
    layout->addWidget(m_matchCard);

    SkeletonRows::Options options;
    options.count = 3;
    options.label = QStringLiteral("Searching the App Store");
    m_searching = new SkeletonRows(options, m_matchList);
    layout->addWidget(m_searching);
}

QWidget *CompetitorsView::makeMatch(const Match &match, QWidget *parent)
{
    const AppRow &row = match.row;
    auto *line = new ClickableRow(parent);
    line->setObjectName(QStringLiteral("match"));
    // A tracked app is still listed, but a disabled row takes no clicks, so it cannot be added a
    // second time from here.
    line->setEnabled(!match.tracking);
    line->setAccessibleName(QStringList{row.name, row.developer,
                                        match.tracking ? QStringLiteral("tracking") : QStringLiteral("track")}
                                .join(QStringLiteral(", ")));
    auto *cells = new QHBoxLayout(line);
    cells->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.compact, Theme::metrics().spacing.l,
                              Theme::metrics().spacing.compact);
    cells->setSpacing(Theme::metrics().spacing.m);
    cells->addWidget(new AppNameCell(row.name, matchSubtitle(row), row.icon, 32, line), 1);
    // An app without a rating gets neither star nor number. With one decimal, 4.56 reads as "4.6".
    if (row.rating) {
        auto *star = new SymbolView(Icon::StarFill, 12, Theme::secondary, line);
        cells->addWidget(star);
        cells->addWidget(new ThemedLabel(QString::asprintf("%.1f", *row.rating),
                                         Fonts::system(Theme::metrics().font.footnote),
                                         Theme::secondary, line));
    }
    auto *state =
        new ThemedLabel(match.tracking ? QStringLiteral("Tracking") : QStringLiteral("Track"),
                        Fonts::system(Theme::metrics().font.footnote, QFont::Medium),
                        match.tracking ? Theme::muted : Theme::accent, line);
    // "Track" and "Tracking" take the same width, so the ratings to their left stay in one column.
    state->setFixedWidth(60);
    state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cells->addWidget(state);
    // Copied because the click comes long after this call, when the match behind the reference may
    // be gone.
    const std::int64_t id = row.id;
    connect(line, &ClickableRow::clicked, this, [this, id] { m_store->choose(id); });
    return line;
}

void CompetitorsView::renderMatches()
{
    const bool shows = m_store->showsMatchList();
    const std::optional<QString> &problem = m_store->searchProblem();
    const QList<AppRow> &found = m_store->matches();
    // Hidden as a whole unless one of its parts has something to show, so that it leaves no gap in
    // the page.
    m_matchList->setVisible(shows && (problem || !found.isEmpty() || m_store->searching()));
    m_searchProblem->setVisible(shows && problem);
    if (shows && problem)
        m_searchProblem->setText(UserFacingError::fromRaw(*problem).forReading().message());
    const bool listed = shows && !problem && !found.isEmpty();
    // Stays empty while the card is hidden, and set() below then also clears the rows of an
    // earlier search.
    QList<Match> matches;
    if (listed) {
        // Looked up on each render and not kept with the found rows, so a match turns to
        // "Tracking" at the first render after its app joins the watched set.
        const QSet<std::int64_t> watched = m_store->watched();
        for (const AppRow &row : found)
            matches.append({row, watched.contains(row.id)});
    }
    m_matches->set(matches);
    m_matchCard->setVisible(listed);
    // The skeleton stands in only when there is nothing to list: matches that are still held stay
    // on screen while the next search runs.
    m_searching->setVisible(shows && !problem && found.isEmpty() && m_store->searching());
}

void CompetitorsView::buildArea()
{
    auto *layout = m_area->layout();
    SkeletonRows::Options loading;
    loading.count = 5;
    loading.columns = 4;
    loading.label = QStringLiteral("Loading competitors");
    m_areaLoading = new SkeletonRows(loading, m_area);
    layout->addWidget(m_areaLoading);

    EmptyState::Content content;
    content.bot = Bot::Watch;
    content.botMood = BotMood::Confused;
    content.symbol = Icon::Person2;
    content.title = QStringLiteral("No competitors being tracked");
    content.message = QStringLiteral("Search for an app above, or choose Track on a suggestion below.");
    m_areaEmpty = new EmptyState(std::move(content), m_area);
    m_areaEmpty->setObjectName(QStringLiteral("emptyState"));
    m_areaEmpty->setMaximumHeight(220);
    layout->addWidget(m_areaEmpty);

    AppRowsTable::Options options;
    // Each heading carries the sort column that comes back through sortRequested when it is
    // clicked.
    options.columns = {{QStringLiteral("App"), CompetitorSort::Column::App, 220, true},
                       {QStringLiteral("Rating"), CompetitorSort::Column::Rating, 56},
                       {QStringLiteral("Ratings"), CompetitorSort::Column::Ratings, 72},
                       {QStringLiteral("Price"), CompetitorSort::Column::Price, 64},
                       {QStringLiteral("Version"), CompetitorSort::Column::Version, 70},
                       {QStringLiteral("Updated"), CompetitorSort::Column::Updated, 120},
                       {QStringLiteral("Languages"), CompetitorSort::Column::Languages, 76}};
    options.rowHeight = 48;
    options.maxRows = 9;
    options.iconSize = 32;
    m_table = new AppRowsTable(std::move(options), m_area);
    m_table->setObjectName(QStringLiteral("competitorTable"));
    // The next order is worked out from the present one and given to the store. The table is not
    // sorted here; it gets rows and order together in renderArea().
    connect(m_table, &AppRowsTable::sortRequested, this, [this](CompetitorSort::Column column) {
        m_store->setSortOrder(m_store->sortOrder().clicked(column));
    });
    connect(m_table, &AppRowsTable::selected, m_store, &CompetitorWatchStore::setSelection);
    connect(m_table, &AppRowsTable::activated, m_store, &CompetitorWatchStore::openDetails);
    connect(m_table, &AppRowsTable::menuRequested, this, &CompetitorsView::showMenu);
    layout->addWidget(m_table);
    m_footer = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption),
                               Theme::muted, m_area);
    m_footer->setObjectName(QStringLiteral("footer"));
    layout->addWidget(m_footer);
}

void CompetitorsView::renderArea()
{
    const QList<AppRow> rows = m_store->sortedRows();
    // The skeleton is for an empty list only, so a reload leaves existing rows in view. Exactly
    // one of skeleton, empty state and table shows: no rows while loading, no rows otherwise, or
    // some rows.
    const bool loading = rows.isEmpty() && m_store->loading();
    m_areaLoading->setVisible(loading);
    m_areaEmpty->setVisible(rows.isEmpty() && !loading);
    m_table->setVisible(!rows.isEmpty());
    m_footer->setVisible(!rows.isEmpty());
    // The hidden table and footer keep their old content, which the next render with rows
    // replaces.
    if (rows.isEmpty())
        return;
    m_table->setRows(rows, m_store->sortOrder());
    // Comes after setRows(), because the selection is an id and not a position: it has to be found
    // among the new rows, and so it follows its app through a change of order.
    m_table->selectID(m_store->selection());
    m_footer->setText(CompetitorWatchStore::footer(int(rows.size())));
}

void CompetitorsView::buildSuggestions()
{
    // Has no parent yet, because the panel that is to hold it is made last and takes it as an
    // argument.
    auto *body = stack(nullptr);
    // The cast holds because stack() gives its widget a QVBoxLayout.
    auto *rows = static_cast<QVBoxLayout *>(body->layout());
    m_explanation = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption),
                                    Theme::secondary, body);
    m_explanation->setWordWrap(true);
    rows->addWidget(m_explanation);
    rows->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_suggestionRows = std::make_unique<RowStack<Suggestion>>(
        rows, [this](const Suggestion &suggestion, QWidget *parent) { return makeSuggestion(suggestion, parent); },
        [](QWidget *parent) -> QWidget * { return divider(parent); }, RowStack<Suggestion>::Separators::After,
        2);
    // Inside this class a plain Panel would mean QFrame::Panel, a frame shape inherited through
    // the scroll area, so the widget needs its namespace.
    m_suggestionPanel = new Orvane::Panel(QStringLiteral("Related apps"), nullptr, false, body, m_suggestions);
    m_suggestions->layout()->addWidget(m_suggestionPanel);
}

QWidget *CompetitorsView::makeSuggestion(const Suggestion &suggestion, QWidget *parent)
{
    const AppRow &row = suggestion.row;
    auto *line = new ClickableRow(parent);
    line->setObjectName(QStringLiteral("suggestion"));
    // A single click on this row does nothing; only a double click and the button act. The arrow
    // keeps the row from looking like a link.
    line->setCursor(Qt::ArrowCursor);
    auto *cells = new QHBoxLayout(line);
    cells->setContentsMargins(0, Theme::metrics().spacing.snug, 0, Theme::metrics().spacing.snug);
    cells->setSpacing(Theme::metrics().spacing.m);
    cells->addWidget(new AppNameCell(row.name, suggestion.reason, row.icon, 32, line), 1);
    cells->addWidget(new ThemedLabel(Format::compact(row.ratingCount),
                                     Fonts::system(Theme::metrics().font.body), Theme::secondary,
                                     line));
    // The button and the double click act later, so they hold the id by value and not the row,
    // which is only a reference here.
    const std::int64_t id = row.id;
    auto *track = new AsyncButton(
        QStringLiteral("Track"), [store = QPointer(m_store), id] { return store ? store->track(id) : Completion<>::done(); },
        HButton::Kind::Secondary, line);
    track->setControlSize(ControlSize::Small);
    cells->addWidget(track);
    connect(line, &ClickableRow::doubleClicked, this, [this, id] { m_store->openDetails(id); });
    return line;
}

void CompetitorsView::renderSuggestions()
{
    const QList<AppRow> suggestions = m_store->suggestions();
    m_suggestionPanel->setVisible(!suggestions.isEmpty());
    // A failure counts only when there is nothing to show: suggestions from an earlier answer
    // stay, and the problem is left unmentioned.
    const std::optional<QString> problem =
        suggestions.isEmpty() ? m_store->suggestionsProblem() : std::optional<QString>();
    // The failure block is rebuilt only when its text changes; doing so in each render would throw
    // away a widget that may hold the focus.
    if (problem != m_suggestionsFailureText) {
        // Deleting the widget also takes it out of its parent and layout. The pointer is cleared
        // because no new widget follows when the problem has gone.
        delete m_suggestionsFailure;
        m_suggestionsFailure = nullptr;
        m_suggestionsFailureText = problem;
        if (problem) {
            // Left empty when another try cannot help, so the failure block gets no action for it.
            std::function<void()> retry;
            if (UserFacingError::retryCanHelp(*problem))
                retry = [store = QPointer(m_store)] {
                    if (store)
                        store->reload();
                };
            m_suggestionsFailure = new LoadFailed(QStringLiteral("Couldn\u2019t load related apps"), *problem,
                                                  std::move(retry), m_suggestions, ErrorWording::Reading);
            m_suggestionsFailure->setObjectName(QStringLiteral("suggestionsFailure"));
            m_suggestions->layout()->addWidget(m_suggestionsFailure);
        }
    }
    QList<Suggestion> shown;
    if (!suggestions.isEmpty()) {
        const bool inferred = m_store->suggestionsAreInferred();
        const QMap<std::int64_t, QString> reasons = m_store->reasons();
        // This text and the panel's title below both follow the inferred flag and have to change
        // together, or the heading would contradict the explanation.
        m_explanation->setText(
            inferred ? QStringLiteral("Suggestions based on shared features and related searches. Review before tracking.")
                     : QStringLiteral("Related apps may serve a different audience. Review before tracking."));
        if (QLabel *title = m_suggestionPanel->titleLabel())
            title->setText(inferred ? QStringLiteral("Suggested competitors") : QStringLiteral("Related apps"));
        // Of 12 suggestions the first 8 are shown; a shorter list is taken whole. An app without a
        // reason of its own shows its developer instead.
        for (const AppRow &row : suggestions.mid(0, CompetitorWatchStore::shownSuggestions))
            shown.append({row, reasons.value(row.id, row.developer)});
    }
    // Runs for an empty list too, so that no rows of an earlier answer stay in the hidden panel.
    m_suggestionRows->set(shown);
}

void CompetitorsView::showMenu(std::int64_t id, const QPoint &position)
{
    // popup() returns while the menu is still open, so the menu cannot live on the stack. It is
    // deleted on closing; otherwise each one would stay until the view goes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions keep the id that the menu was opened for, so a change of selection in the
    // meantime does not turn them to another app.
    menu->addAction(QStringLiteral("Open Details"), this, [this, id] { m_store->openDetails(id); });
    menu->addAction(QStringLiteral("View History"), this, [this, id] { m_store->openDetails(id); });
    menu->addAction(QStringLiteral("Read Reviews"), this, [this, id] { m_store->readReviews(id); });
    menu->addSeparator();
    connect(addDestructiveAction(*menu, QStringLiteral("Stop Tracking")), &QAction::triggered, this,
            [this, id] { m_store->remove(id); });
    menu->popup(position);
}

} // namespace Orvane
