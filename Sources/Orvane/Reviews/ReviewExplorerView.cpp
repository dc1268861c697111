/*
 * Shows the store's reviews as metric cards, star and theme panels, a filter bar, a table, and a
 * panel for the selected review with its reply draft. The widgets are created once in build().
 * User input is written to the store, and its changed signal runs render(), which copies the
 * store's state back into the widgets. While render() runs, m_rendering keeps the search field and
 * the table selection from writing that state back to the store. The two costly parts, the
 * statistic rows and the selected review, compare an identity string and are rebuilt when it
 * differs.
 */
#include "Reviews/ReviewExplorerView.h"

#include "AppWidgets/ViewParts.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/MetricCard.h"
#include "Kit/Panel.h"
#include "Kit/PlainRowsWhenShort.h"
#include "Kit/SelectionLook.h"
#include "Kit/SortArrows.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "ReviewAnalysis/ReviewThemes.h"
#include "Reviews/ReplyDraftEditor.h"
#include "Reviews/ReviewTableModel.h"
#include "Reviews/ReviewsStore.h"
#include "Reviews/StatRow.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// A strip on the accent's subtle tint, for the filter that came from the AI analysis.
class TintedStrip final : public QWidget {
public:
    // The colour is read from the theme at each paint, so a repaint is enough to follow a theme
    // change.
    explicit TintedStrip(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(Theme::accentSubtle));
        painter.drawRoundedRect(rect(), 6, 6);
    }
};

// Labels wrap by default; a caller that needs a single line turns it off again.
ThemedLabel *text(const QString &value, int size, ColorPair color, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new ThemedLabel(value, Fonts::system(size, weight), color, parent);
    label->setWordWrap(true);
    return label;
}

ColorPair starColor(int stars)
{
    switch (stars) {
    case 1:
        return Theme::danger;
    case 2:
        return Theme::warning;
    case 3:
        return Theme::yellow;
    // Four and five stars share the success colour.
    default:
        return Theme::success;
    }
}

// The decimal sign is a point in every locale: 4.66 gives "4.7".
QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

} // namespace

// An empty `now` is replaced by the system clock; a caller can pass a fixed one to pin the "last n
// days" text. build() has to come before the first render(), which uses the widgets without
// checking them.
ReviewExplorerView::ReviewExplorerView(ReviewsStore &store, Now now, QWidget *parent)
    : QWidget(parent), m_store(&store), m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
{
    setObjectName(QStringLiteral("reviewExplorer"));
    build();
    connect(&store, &ReviewsStore::changed, this, &ReviewExplorerView::render);
    render();
}

// Cuts the signals before the members and child widgets go, since render() would still use them if
// the store changed during the teardown.
ReviewExplorerView::~ReviewExplorerView()
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
}

// Null while there are themes to list. The label is replaced whenever the statistics are rebuilt,
// so don't keep the pointer.
QLabel *ReviewExplorerView::noThemes() const
{
    return m_noThemes;
}

QLabel *ReviewExplorerView::idStripText() const
{
    return m_idText;
}

void ReviewExplorerView::build()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    // The order matters: renderStats() fills the cards by index, so its list of values must follow
    // this one.
    const std::vector<std::tuple<QString, ColorPair, Icon>> tiles{
        {QStringLiteral("Overall rating"), Theme::yellow, Icon::StarFill},
        {QStringLiteral("Total ratings"), Theme::accent, Icon::TextBubble},
        {QStringLiteral("Recent rating"), Theme::violet, Icon::Sparkles},
        {QStringLiteral("Positive reviews"), Theme::success, Icon::ArrowUpRight}};
    for (const auto &[title, tint, symbol] : tiles) {
        MetricCard::Content content;
        content.title = title;
        content.symbol = symbol;
        content.symbolTint = tint;
        auto *card = new MetricCard(content, this);
        m_metrics.push_back(card);
        cards->addWidget(card, 1);
    }
    m_column->addLayout(cards);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(16);
    // Both panels are made alike. The flag picks the title and the pair of members that keep the
    // body and the trailing label, which renderStats() fills later.
    for (bool stars : {true, false}) {
        auto *trailing = text({}, 11, Theme::muted, this);
        trailing->setWordWrap(false);
        auto *body = new QWidget(this);
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *panel = new Panel(stars ? QStringLiteral("Star breakdown") : QStringLiteral("Common themes"), trailing,
                                true, body, this);
        panels->addWidget(panel, 1);
        (stars ? m_starBody : m_themeBody) = body;
        (stars ? m_starTrailing : m_themeTrailing) = trailing;
    }
    m_column->addLayout(panels);

    m_idStrip = new TintedStrip(this);
    m_idStrip->setObjectName(QStringLiteral("aiFilterStrip"));
    auto *strip = new QHBoxLayout(m_idStrip);
    strip->setContentsMargins(12, 6, 12, 6);
    strip->setSpacing(8);
    strip->addWidget(new SymbolView(Icon::Sparkles, 14, Theme::accent, m_idStrip));
    m_idText = text({}, 12, Theme::foreground, m_idStrip);
    strip->addWidget(m_idText, 1);
    auto *back = new HButton(QStringLiteral("Back to AI analysis"), HButton::Kind::Ghost, m_idStrip);
    back->setControlSize(ControlSize::Small);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->backToAnalysis();
    });
    strip->addWidget(back);
    auto *clearFilter = new HButton(QStringLiteral("Clear"), HButton::Kind::Secondary, m_idStrip);
    clearFilter->setControlSize(ControlSize::Small);
    connect(clearFilter, &QAbstractButton::clicked, this, [this] {
        // Removes the id filter alone; the rating and the search stay as they are.
        if (m_store)
            m_store->setIdFilter(std::nullopt);
    });
    strip->addWidget(clearFilter);
    m_column->addWidget(m_idStrip);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(12);
    m_rating = new HSegmented({{0, QStringLiteral("All")},
                               {5, QStringLiteral("5★")},
                               {4, QStringLiteral("4★")},
                               {3, QStringLiteral("3★")},
                               {2, QStringLiteral("2★")},
                               {1, QStringLiteral("1★")}},
                              this);
    m_rating->setControlSize(ControlSize::Small);
    connect(m_rating, &HSegmented::activated, this, [this](const QVariant &value) {
        if (m_store)
            m_store->setRatingFilter(value.toInt());
    });
    bar->addWidget(m_rating);
    HFieldStyle fieldStyle;
    fieldStyle.icon = Icon::Magnifyingglass;
    fieldStyle.clearButton = true;
    m_search = new HField(fieldStyle, this);
    m_search->setPlaceholderText(QStringLiteral("Search reviews"));
    m_search->setControlSize(ControlSize::Small);
    m_search->setMaximumWidth(260);
    m_search->setMinimumWidth(200);
    connect(m_search, &HField::textChanged, this, [this](const QString &value) {
        // render() also sets this field's text, which emits textChanged as typing does. The flag
        // lets typed text alone reach the store.
        if (m_store && !m_rendering)
            m_store->setSearch(value);
    });
    bar->addWidget(m_search);
    bar->addStretch(1);
    m_export = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, this);
    m_export->setControlSize(ControlSize::Small);
    m_export->setSymbol(Icon::SquareAndArrowUp);
    connect(m_export, &QAbstractButton::clicked, this, [this] { exportCSV(); });
    bar->addWidget(m_export);
    m_column->addLayout(bar);

    m_model = new ReviewTableModel(this);
    m_proxy = new ReviewFilterProxy(m_model, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("reviewsTable"));
    useSoftSelection(m_table);
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setFont(Fonts::system(12));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(ReviewTableModel::rowHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    pointSortArrowsWithTheOrder(header);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(60);
    // One entry per table column, in the order of ReviewExplorer::Column: rating, title, text,
    // version, date. The text column takes the width the others leave.
    const std::vector<std::pair<QHeaderView::ResizeMode, int>> widths{{QHeaderView::Fixed, 70},
                                                                       {QHeaderView::Interactive, 200},
                                                                       {QHeaderView::Stretch, 480},
                                                                       {QHeaderView::Fixed, 70},
                                                                       {QHeaderView::Fixed, 96}};
    // The header has sections once the table has a model, so this loop must stay after setModel().
    for (int index = 0; index < int(widths.size()); ++index) {
        header->setSectionResizeMode(index, widths[std::size_t(index)].first);
        m_table->setColumnWidth(index, widths[std::size_t(index)].second);
    }
    // A click changes the order in the store and leaves the rows alone; the proxy gets the new
    // order in render().
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_store)
            return;
        const ReviewExplorer::SortOrder current = m_store->sortOrder();
        const auto column = ReviewTableModel::column(section);
        // Clicking the sorted column flips its direction, and another column starts ascending.
        // From date descending, a click on the date gives date ascending, and a click on the
        // rating then gives rating ascending.
        m_store->setSortOrder({column, current.column == column ? !current.ascending : true});
    });
    // setModel() gives the table a new selection model, so this connection has to be made after
    // it, and again if the model is ever replaced.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_store || m_rendering)
            return;
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        // An empty selection is not passed on, so the store keeps the last selected review when
        // the table loses its highlight.
        if (!rows.isEmpty())
            m_store->setSelection(rows.first().data(ReviewTableModel::IdRole).toString());
    });
    Theme::repaintOnChange(m_table->viewport());
    m_column->addWidget(m_table);

    EmptyState::Content none;
    none.bot = Bot::Echo;
    none.symbol = Icon::Magnifyingglass;
    none.title = QStringLiteral("No reviews match");
    none.message = QStringLiteral("Try another search or clear your review filters.");
    none.actionTitle = QStringLiteral("Clear filters");
    // The action keeps its own copy of the store pointer and checks it at the click, without going
    // through the view.
    none.action = [store = m_store] {
        if (store)
            store->clearFilters();
    };
    m_noMatch = new EmptyState(std::move(none), this);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setMinimumHeight(220);
    m_column->addWidget(m_noMatch);

    m_selectedHolder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_selectedHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_selectedHolder);
    // Takes up the spare height, so the parts above stay together at the top.
    m_column->addStretch(1);
}

// Copies the whole state of the store into the widgets. The order counts: reviews, filters and
// sort order go to the models first, then the rows are counted, and the selection is looked up
// among the rows that remain.
void ReviewExplorerView::render()
{
    if (!m_store)
        return;
    // Must stay set until the selection has been restored, as the search field and the selection
    // handler both test it.
    m_rendering = true;
    renderStats();

    const std::optional<ReviewExplorer::IdFilter> ids = m_store->idFilter();
    m_idStrip->setVisible(ids.has_value());
    // The number is the size of the id set, even if the rating or the search hides some of those
    // reviews. The title goes in last, so a "%1" inside it is left as text.
    if (ids)
        m_idText->setText(QStringLiteral("Showing the %1 reviews behind \u201C%2\u201D").arg(ids->ids.size()).arg(ids->title));
    m_rating->setSelection(m_store->ratingFilter());
    // Setting the text moves the cursor to the end, so the field is left alone when it already
    // holds the search, as it does while the user types.
    if (m_search->text() != m_store->search())
        m_search->setText(m_store->search());

    const std::vector<ReviewExplorer::Review> reviews = m_store->reviews();
    m_model->setReviews(QList<ReviewExplorer::Review>(reviews.begin(), reviews.end()));
    m_proxy->setFilters(m_store->filters());
    const ReviewExplorer::SortOrder order = m_store->sortOrder();
    m_proxy->setOrder(order);
    // The column's enum value serves as the section number, so the enum and the table's columns
    // must keep the same order.
    m_table->horizontalHeader()->setSortIndicator(int(order.column),
                                                  order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Counted after filtering: at 0 the table gives way to the "No reviews match" state.
    const int rows = m_proxy->rowCount();
    m_table->setVisible(rows > 0);
    m_noMatch->setVisible(rows == 0);
    if (rows > 0)
        PlainRowsWhenShort::fit(m_table, rows, 11, ReviewTableModel::rowHeight);
    // A selected review that the filters hide loses its highlight here, but the store isn't told.
    // The panel below goes by the store's selection and not by the table's.
    selectRow(m_store->selection());
    renderSelected();
    m_rendering = false;
}

// Brings the table in line with the store's selection. Rows move with each sort and filter, so the
// row is found by its id, from the top, and the first match wins.
void ReviewExplorerView::selectRow(const std::optional<QString> &id)
{
    QItemSelectionModel *selection = m_table->selectionModel();
    if (!id) {
        selection->clearSelection();
        return;
    }
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (index.data(ReviewTableModel::IdRole).toString() == *id) {
            // A row that is already selected is left as it is, which spares a needless selection
            // change.
            if (!selection->isRowSelected(row))
                selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
    selection->clearSelection();
}

// Updates the cards and trailing texts on each call, but rebuilds the star and theme rows when
// their numbers have changed. The figures cover the whole sample; the table's filters are not
// applied here.
void ReviewExplorerView::renderStats()
{
    const ReviewsStore::Sample sample = m_store->sample();
    const std::vector<ReviewExplorer::Review> &reviews = sample.reviews;
    const ReviewExplorer::Stats stats = ReviewExplorer::stats(reviews);
    const QString line = ReviewExplorer::sampleLine(reviews, m_now());
    // Waiting means a load is running and no overall figures are held yet. Once there are some,
    // they stay visible during a reload.
    const bool waiting = m_store->loading() && !sample.overall;

    const std::optional<double> rating = sample.overall ? sample.overall->rating : std::nullopt;
    const std::optional<double> ratings = sample.overall ? sample.overall->ratingCount : std::nullopt;
    // In the order of the cards made in build(). The first two come from the overall figures, the
    // others from the sampled reviews. With 8 reviews, 7 of them at 4 or 5 stars and 1 at 1 star,
    // the last card reads "88%" with "13% are 1–2★" as detail.
    const std::vector<std::pair<QString, QString>> values{
        {rating ? oneDecimal(*rating) : Format::missing(), QStringLiteral("All time \u00B7 App Store")},
        {Format::compact(ratings), QStringLiteral("All time \u00B7 App Store")},
        {oneDecimal(stats.average), line},
        {ReviewExplorer::percentText(stats.counts[4] + stats.counts[5], stats.total),
         QStringLiteral("4\u20135\u2605 \u00B7 ") + ReviewExplorer::percentText(stats.counts[1] + stats.counts[2], stats.total)
             + QStringLiteral(" are 1\u20132\u2605")}};
    for (std::size_t i = 0; i < m_metrics.size(); ++i) {
        // Starts from the card's present content, so the title and symbol set in build() are kept.
        MetricCard::Content content = m_metrics[i]->content();
        content.value = values[i].first;
        content.detail = values[i].second;
        // The two cards fed by the sample have a value at once, so they don't show as loading.
        content.loading = i < 2 && waiting;
        m_metrics[i]->setContent(content);
    }
    m_starTrailing->setText(line);
    m_themeTrailing->setText(line);

    const std::vector<std::pair<QString, std::int64_t>> themes =
        ReviewExplorer::themeCounts(sample.summary["theme_counts_heuristic"]);
    // Holds every number the rows are drawn from. Three reviews with one of 3 stars and two of 5,
    // and a theme "ads" counted twice, give "3,0,0,1,0,2|ads=2". A new number shown in the rows
    // must be added here, or a change in it won't appear.
    QString identity = QString::number(stats.total);
    for (int n = 1; n <= 5; ++n)
        identity += u',' + QString::number(stats.counts[std::size_t(n)]);
    for (const auto &[key, count] : themes)
        identity += u'|' + key + u'=' + QString::number(count);
    // The existing rows stay in place, so a change of filter or selection doesn't recreate them.
    if (identity == m_statsIdentity)
        return;
    m_statsIdentity = identity;

    ViewParts::clear(m_starBody->layout());
    // The list points to the rows just cleared from the layout, so it is emptied along with them.
    m_starRows.clear();
    auto *starLayout = static_cast<QVBoxLayout *>(m_starBody->layout());
    for (int n = 5; n >= 1; --n) {
        const int count = stats.counts[std::size_t(n)];
        auto *row = new StatRow(QStringLiteral("%1 \u2605").arg(n), count, double(count) / stats.total, starColor(n),
                                26, {}, m_starBody);
        m_starRows.push_back(row);
        starLayout->addWidget(row);
    }
    starLayout->addSpacing(8);
    starLayout->addWidget(text(QStringLiteral("Based on recent written reviews. May differ from the overall rating."),
                               11, Theme::muted, m_starBody));

    ViewParts::clear(m_themeBody->layout());
    m_themeRows.clear();
    // The old label went with the cleared layout. It is made again below if there are no themes.
    m_noThemes = nullptr;
    auto *themeLayout = static_cast<QVBoxLayout *>(m_themeBody->layout());
    if (themes.empty()) {
        m_noThemes = text(QStringLiteral("No recurring themes in these reviews."), 13, Theme::secondary, m_themeBody);
        themeLayout->addWidget(m_noThemes);
    }
    // The counts come sorted, largest first, so these are the five most frequent themes.
    for (std::size_t i = 0; i < themes.size() && i < 5; ++i) {
        const QString key = themes[i].first;
        auto *row = new StatRow(ReviewThemes::label(key), int(themes[i].second), double(themes[i].second) / stats.total,
                                Theme::accent, 26,
                                [store = m_store, key] {
                                    // The click replaces the current search with the theme's
                                    // search word: "bugs_crashes" searches for "crash". The key is
                                    // captured by value because the list of themes ends with this
                                    // call.
                                    if (store)
                                        store->setSearch(ReviewExplorer::themeWord(key));
                                },
                                m_themeBody);
        m_themeRows.push_back(row);
        themeLayout->addWidget(row);
    }
    themeLayout->addSpacing(8);
    themeLayout->addWidget(text(QStringLiteral("Found by keyword match. Click a theme to filter the reviews below."), 11,
                                Theme::muted, m_themeBody));
    themeLayout->addStretch(1);
}

// Rebuilds the panel when a different review is selected or its shown text changes. Otherwise the
// old panel stays, and with it the reply editor and its cursor.
void ReviewExplorerView::renderSelected()
{
    const std::optional<ReviewExplorer::Review> review = m_store->selectedReview();
    const std::optional<QString> draftKey = review ? m_store->replyDraftKey(review->id) : std::nullopt;
    QString identity;
    // The draft's text is left out on purpose of the key: each edit goes to the store, and
    // including it would replace the editor while the user types. The draft key is part of it, so
    // an editor made for one key isn't used for another.
    if (review)
        identity = draftKey.value_or(QString()) + u'|' + review->id + u'|' + review->title + u'|' + review->text;
    if (identity == m_selectedIdentity)
        return;
    m_selectedIdentity = identity;
    // The draft editor sits inside this panel, so m_draft is reset together with m_selected.
    // Deleting a null pointer does nothing, which covers the first call.
    delete m_selected;
    m_selected = nullptr;
    m_draft = nullptr;
    m_selectedHolder->setVisible(review.has_value());
    if (!review)
        return;
    // Made without a parent, because the panel that takes it is created last, once the content is
    // complete.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *reviewText = text(review->text, 13, Theme::foreground, body);
    reviewText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(reviewText);
    column->addWidget(text(ReviewExplorer::stars(review->rating) + QStringLiteral(" \u00B7 version ") + review->version
                               + QStringLiteral(" \u00B7 ")
                               + (review->date ? Format::abbreviatedDate(*review->date) : Format::missing()),
                           11, Theme::muted, body));
    // Without a draft key the review is shown with no reply editor.
    if (draftKey) {
        const QString id = review->id;
        // The editor starts from the stored draft and reports changes under the id captured here,
        // so a later change of selection can't send them to another review.
        m_draft = new ReplyDraftEditor(m_store->replyDraft(id),
                                       [store = m_store, id](const QString &value) {
                                           if (store)
                                               store->setReplyDraft(id, value);
                                       },
                                       body);
        column->addSpacing(6);
        column->addWidget(m_draft);
    }
    m_selected = new Panel(review->title.isEmpty() ? QStringLiteral("Review") : review->title, nullptr, false, body,
                           m_selectedHolder);
    m_selected->setObjectName(QStringLiteral("selectedReview"));
    m_selectedHolder->layout()->addWidget(m_selected);
}

// Saves the rows the table shows, with its filters and in its order, not the whole sample. Returns
// false without a store, else the result of the save.
bool ReviewExplorerView::exportCSV(const Exporter::Panels &panels)
{
    if (!m_store)
        return false;
    // The file name carries the app id and storefront, with 0 when there is no app id:
    // "orvane-reviews-0-US.csv".
    return Exporter::saveCSV(ReviewExplorer::csv(m_proxy->shown()),
                             ReviewExplorer::exportName(m_store->appID(), m_store->storefront()), this, panels);
}

} // namespace Orvane
