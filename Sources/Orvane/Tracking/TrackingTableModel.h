#pragma once

#include "Kit/Theme.h"
#include "RankFigures/ListingText.h"
#include "Tracking/TrackingCards.h"
#include "Tracking/TrackingDashboardStore.h"
#include "RankFigures/TrackingMetrics.h"

#include <QAbstractTableModel>

#include <optional>

namespace Orvane {

// The keyword table's rows, columns and cell rules. The rows come sorted from the dashboard
// store (its sort order holds several keys, newest click first); the model only reports which
// key a header click asks for. Cells are painted by TrackingTableDelegate from the rules here,
// and the display role gives each cell's text as shown.
class TrackingTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Keyword, Rank, Change, Trend, Volume, Difficulty, Listing, TopApp, ColumnCount };
    static constexpr int rowHeight = 34;
    static constexpr int headerHeight = 32;
    static constexpr int shortTableLimit = 15;
    static constexpr int keywordRole = Qt::UserRole + 1;

    struct ColumnSpec {
        QString title;
        std::optional<TrackingDashboardStore::SortKey> sortKey;
        int minimumWidth;
        int idealWidth;
        // One number in the table's widths: neither grows.
        bool fixed;
    };
    static const ColumnSpec &column(int index);
    // The header click on `key`: that key first (a second click on the first key reverses it),
    // the earlier keys after it.
    static QList<TrackingDashboardStore::Sort> sortOrderAfterClick(QList<TrackingDashboardStore::Sort> order,
                                                                   TrackingDashboardStore::SortKey key);
    // min(max(rows, 3), 12) rows and the header.
    static int tableHeight(int rows);

    // What the cells need beside the row.
    struct Context {
        bool listingLoaded = false;
        std::optional<ListingText> listing;
        bool difficultyLoaded = false;
        std::int64_t pendingRankChecks = 0;
        // The days of the trend column's ranks.
        QTimeZone zone = QTimeZone::systemTimeZone();
        bool operator==(const Context &) const = default;
    };

    // A cell's text and colour, with its tooltip.
    struct Text {
        QString text;
        ColorPair color = Theme::foreground;
        int size = 13;
        bool semibold = false;
        QString tooltip;
        bool operator==(const Text &) const = default;
    };
    static Text rankCell(const TrackedKeyword &keyword, const Context &context);
    static QString rankPlaceholder(const TrackedKeyword &keyword, std::int64_t pendingRankChecks);

    struct ChangeLook {
        // Arrow up or down; none for "0" and "—".
        std::optional<Icon> arrow;
        QString text;
        ColorPair color;
        QString accessibleLabel;
        bool operator==(const ChangeLook &) const = default;
    };
    static ChangeLook changeCell(const TrackedKeyword &keyword);

    // The app-title note, or the 30-day sparkline.
    struct TrendLook {
        std::optional<QString> note;
        TrackingSparkline line;
        bool operator==(const TrendLook &) const = default;
    };
    static TrendLook trendCell(const TrackedKeyword &keyword, const QTimeZone &zone);
    static constexpr const char *appTitleNote = "Looks like an app title. People rarely search this.";

    struct DifficultyLook {
        // Without a difficulty: "—" or "Checking…".
        std::optional<QString> placeholder;
        int filled = 0;
        ColorPair color = Theme::success;
        QString label;
        bool operator==(const DifficultyLook &) const = default;
    };
    static DifficultyLook difficultyCell(const TrackedKeyword &keyword, bool difficultyLoaded);

    struct ListingLook {
        enum class Kind { Checking, NeedsConnect, Covered, Partial, NotFound };
        Kind kind = Kind::Checking;
        // The tags drawn, in order.
        QList<TrackingTag> tags;
        // The capsules' opacity: the warning colour at 14 % for "Missing".
        qreal fillOpacity = 1;
        QString text;
        QString tooltip;
        bool operator==(const ListingLook &) const = default;
    };
    static ListingLook listingCell(const TrackedKeyword &keyword, const Context &context);

    // Every cell of one row, worked out once per row and content (painting and scrolling
    // read them again and again).
    struct Cells {
        Text rank;
        ChangeLook change;
        TrendLook trend;
        DifficultyLook difficulty;
        ListingLook listing;
        std::optional<QString> topApp;
    };
    const Cells &cells(int row) const;

    explicit TrackingTableModel(QObject *parent = nullptr);

    // Resets the model only when the rows really changed; otherwise repaints changed cells.
    void setRows(QList<TrackedKeyword> rows, Context context);
    const QList<TrackedKeyword> &rows() const { return m_rows; }
    const Context &context() const { return m_context; }
    // The row of an id, or -1.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TrackedKeyword> m_rows;
    Context m_context;
    // Made on the first look-up after the rows change: a dashboard without a selection never
    // needs the ids of thousands of rows.
    mutable std::optional<QHash<QString, int>> m_rowOfId;
    mutable std::vector<std::optional<Cells>> m_cells;
};

} // namespace Orvane
