/*
 * The table model turns each review into cell text, colours and tooltips, and the proxy decides
 * which rows show and in what order. To stay quick on long lists, the proxy compares prepared keys
 * instead of the reviews themselves. Filtering goes from filterAcceptsRow through keys to match,
 * and sorting from lessThan through sortKeys and, for text columns, ranks. They all share m_keys,
 * which is filled on first use inside const methods and dropped when the source model is reset.
 * Every key is indexed by source row, never by proxy row.
 */
#include "Reviews/ReviewTableModel.h"

#include "Kit/Theme.h"
#include "Support/Format.h"

#include <QStringMatcher>

#include <algorithm>
#include <limits>
#include <numeric>

namespace Orvane {

QVariant ReviewTableModel::data(const QModelIndex &index, int role) const
{
    const ReviewExplorer::Review *review = rowOf(index);
    if (!review)
        return {};
    const ReviewExplorer::Column kind = column(index.column());
    // The id is answered for any column, so a caller may use whichever cell it has at hand.
    if (role == IdRole)
        return review->id;
    if (role == Qt::DisplayRole) {
        switch (kind) {
        case ReviewExplorer::Column::Rating:
            return ReviewExplorer::stars(review->rating);
        case ReviewExplorer::Column::Title:
            return review->title;
        case ReviewExplorer::Column::Text:
            // Two lines at most: the cell elides the rest.
            return QString(review->text).replace(u'\n', u' ');
        case ReviewExplorer::Column::Version:
            return review->version;
        case ReviewExplorer::Column::Date:
            return review->date ? Format::abbreviatedDate(*review->date) : Format::missing();
        }
    }
    // The tooltip stops at 600 characters, so a very long review does not fill the screen.
    if (role == Qt::ToolTipRole && kind == ReviewExplorer::Column::Text)
        return review->text.left(600);
    // A screen reader gets "4 stars" instead of the row of star symbols.
    if (role == Qt::AccessibleTextRole && kind == ReviewExplorer::Column::Rating)
        return QStringLiteral("%1 stars").arg(review->rating);
    if (role == Qt::ForegroundRole) {
        const Theme &theme = Theme::shared();
        // One and two stars use the danger colour, the same limit the insights use for a low
        // rating.
        if (kind == ReviewExplorer::Column::Rating)
            return theme.color(review->rating > 2 ? Theme::warning : Theme::danger);
        if (kind == ReviewExplorer::Column::Title)
            return theme.color(Theme::foreground);
        return theme.color(Theme::secondary);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ReviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Titles are looked up by section number, so their order must match the columns that data()
    // answers for.
    static const QStringList titles{QStringLiteral("Rating"), QStringLiteral("Title"), QStringLiteral("Review"),
                                    QStringLiteral("Version"), QStringLiteral("Date")};
    return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

namespace {

// Case folding as QString's case-insensitive search applies it to a search without surrogates:
// unit by unit, so a folded search found in a folded text is a case-insensitive match.
QString folded(const QString &text)
{
    // Folding gives exactly one unit for each unit read, so the size is known in advance and the
    // loop fills the whole uninitialised buffer. Surrogates are copied unchanged.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar c : text)
        *to++ = c.isSurrogate() ? c.unicode() : QChar::toCaseFolded(c.unicode());
    return out;
}

bool hasSurrogates(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

} // namespace

ReviewFilterProxy::ReviewFilterProxy(ReviewTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    setDynamicSortFilter(true);
    // Before the rows change, so nothing compares new rows by the old ones' keys.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keys = {}; });
}

void ReviewFilterProxy::setFilters(ReviewExplorer::Filters filters)
{
    if (filters == m_filters)
        return;
    // The new filters must be stored first, since match reads them from the member. Keys not yet
    // made need nothing here: keys() matches against the current filters when it builds them. The
    // folded texts do not depend on the filters and are kept.
    m_filters = std::move(filters);
    if (m_keys.made)
        match(m_keys);
    invalidateFilter();
}

void ReviewFilterProxy::setOrder(ReviewExplorer::SortOrder order)
{
    if (m_order == order)
        return;
    m_order = order;
    // The order is compared with the last one above, so choosing the same order again does not
    // sort the table a second time.
    sort(int(order.column), order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<ReviewExplorer::Review> ReviewFilterProxy::shown() const
{
    std::vector<ReviewExplorer::Review> out;
    out.reserve(std::size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row) {
        // Goes through the proxy's own rows, so the copies come out filtered and in the order on
        // screen.
        if (const ReviewExplorer::Review *review = m_source->review(mapToSource(index(row, 0)).row()))
            out.push_back(*review);
    }
    return out;
}

const ReviewFilterProxy::Keys &ReviewFilterProxy::keys() const
{
    const QList<ReviewExplorer::Review> &rows = m_source->rows();
    // Besides a reset, only a different row count triggers a rebuild. A change that keeps the
    // number of rows must therefore come with a model reset to reach the keys.
    if (m_keys.made && m_keys.ratings.size() == std::size_t(rows.size()))
        return m_keys;
    m_keys = {};
    const std::size_t count = std::size_t(rows.size());
    m_keys.foldedTitles.reserve(count);
    m_keys.foldedTexts.reserve(count);
    m_keys.ratings.reserve(count);
    m_keys.dates.reserve(count);
    for (const ReviewExplorer::Review &review : rows) {
        m_keys.foldedTitles.push_back(folded(review.title));
        m_keys.foldedTexts.push_back(folded(review.text));
        m_keys.ratings.push_back(review.rating);
        const QDateTime date = review.sortDate();
        // The flag is kept beside the time because 0 milliseconds is itself a valid date, the
        // start of 1970.
        m_keys.dates.emplace_back(date.isValid(), date.isValid() ? date.toMSecsSinceEpoch() : 0);
    }
    m_keys.made = true;
    // The keys are passed as an argument, so match never calls back into keys().
    match(m_keys);
    return m_keys;
}

// Works in two steps: matches records the text search alone, and passing adds the rating and the
// id list. Keeping them apart lets a later search narrow the earlier text result whatever the
// other filters were at the time.
void ReviewFilterProxy::match(Keys &keys) const
{
    const QList<ReviewExplorer::Review> &rows = m_source->rows();
    const std::size_t count = keys.ratings.size();
    const QString &search = m_filters.search;
    if (search.isEmpty()) {
        // Clearing the remembered search makes the next one start again from all rows.
        keys.matched.clear();
        keys.matches.assign(count, true);
    } else if (hasSurrogates(search)) {
        // Rare (an emoji in the search): the plain rule, row by row.
        keys.matched.clear();
        keys.matches.assign(count, false);
        for (std::size_t row = 0; row < count; ++row) {
            const ReviewExplorer::Review &review = rows[qsizetype(row)];
            keys.matches[row] = review.text.contains(search, Qt::CaseInsensitive)
                                || review.title.contains(search, Qt::CaseInsensitive);
        }
    } else {
        const QString needle = folded(search);
        // A search that holds the previous one can only match rows that one matched: typing on
        // narrows the last result instead of searching every review again.
        const bool narrows = !keys.matched.isEmpty() && needle.contains(keys.matched);
        // Going from "cra" to "crash" tests only the rows that held "cra". Going from "crash" to
        // "crab" does not contain the old search, so every row is marked true and tested again. If
        // only the rating changed, the search equals the old one and just its matches are
        // retested.
        if (!narrows)
            keys.matches.assign(count, true);
        // Search and texts are both folded already, so an exact comparison ignores case.
        const QStringMatcher matcher(needle, Qt::CaseSensitive);
        for (std::size_t row = 0; row < count; ++row) {
            if (keys.matches[row])
                keys.matches[row] = matcher.indexIn(keys.foldedTexts[row]) >= 0
                                    || matcher.indexIn(keys.foldedTitles[row]) >= 0;
        }
        keys.matched = needle;
    }
    keys.passing.assign(count, false);
    for (std::size_t row = 0; row < count; ++row) {
        // A rating of 0 and an absent id list each mean no limit. An id list that is present but
        // empty lets nothing through.
        keys.passing[row] = keys.matches[row] && (m_filters.rating == 0 || keys.ratings[row] == m_filters.rating)
                            && (!m_filters.ids || m_filters.ids->ids.contains(rows[qsizetype(row)].id));
    }
}

const std::vector<int> &ReviewFilterProxy::ranks(ReviewExplorer::Column column) const
{
    // This must come before the reference below is taken, because keys() may replace the whole of
    // m_keys.
    const Keys &made = keys();
    std::vector<int> &ranks = m_keys.ranks[std::size_t(column)];
    if (!ranks.empty() || made.ratings.empty())
        return ranks;
    // The locale's order once over every review; a sort then compares two integers. Equal
    // reviews share a rank, so the stable sort keeps their engine order as before.
    const QList<ReviewExplorer::Review> &rows = m_source->rows();
    std::vector<int> order(made.ratings.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ReviewExplorer::less(rows[a], rows[b], column);
    });
    ranks.assign(order.size(), 0);
    // A review takes its position as rank only if it really sorts after the one before, and
    // otherwise shares that one's rank. For titles B, A, A in rows 0, 1, 2 the order is 1, 2, 0
    // and the ranks by row are 2, 0, 0. The gap does no harm, as ranks are only compared.
    for (std::size_t k = 1; k < order.size(); ++k) {
        const int previous = order[k - 1], current = order[k];
        ranks[std::size_t(current)] = ReviewExplorer::less(rows[previous], rows[current], column)
                                          ? int(k)
                                          : ranks[std::size_t(previous)];
    }
    return ranks;
}

bool ReviewFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const Keys &made = keys();
    // A row beyond the prepared keys is hidden, not read out of bounds.
    return sourceRow >= 0 && std::size_t(sourceRow) < made.passing.size() && made.passing[std::size_t(sourceRow)];
}

// Holds the keys of one column at a time as plain integers. Switching columns overwrites them, but
// the ranks of each text column stay in m_keys, so coming back to the title column costs a copy
// and no new text comparison.
const std::vector<qint64> &ReviewFilterProxy::sortKeys(ReviewExplorer::Column column) const
{
    const Keys &made = keys();
    if (made.sorted == column)
        return made.sortKeys;
    std::vector<qint64> out(made.ratings.size());
    switch (column) {
    case ReviewExplorer::Column::Rating:
        // Ratings are already numbers and need no ranking.
        std::copy(made.ratings.begin(), made.ratings.end(), out.begin());
        break;
    case ReviewExplorer::Column::Date:
        // An invalid date sorts before every valid one, as QDateTime orders them.
        for (std::size_t row = 0; row < out.size(); ++row)
            out[row] = made.dates[row].first ? made.dates[row].second : std::numeric_limits<qint64>::min();
        break;
    case ReviewExplorer::Column::Title:
    case ReviewExplorer::Column::Text:
    case ReviewExplorer::Column::Version: {
        // ranks() calls keys() again, which finds the keys made and leaves them alone, so the
        // reference held above stays valid.
        const std::vector<int> &order = ranks(column);
        std::copy(order.begin(), order.end(), out.begin());
        break;
    }
    }
    m_keys.sorted = column;
    m_keys.sortKeys = std::move(out);
    return m_keys.sortKeys;
}

bool ReviewFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const std::vector<qint64> &made = sortKeys(ReviewTableModel::column(left.column()));
    // The base class passes source indexes here, so their rows index the keys directly.
    const std::size_t a = std::size_t(left.row()), b = std::size_t(right.row());
    if (a >= made.size() || b >= made.size())
        return false;
    if (made[a] != made[b])
        return made[a] < made[b];
    // Equal reviews in the engine's order either way: the base class sorts what it shows now,
    // so without this a tie kept the order of the sort before. A descending sort asks with the
    // two swapped.
    return sortOrder() == Qt::AscendingOrder ? a < b : a > b;
}

} // namespace Orvane
