/*
 * Declares the widgets of the research screens. A tab view is built from the AppState, keeps a
 * pointer to one store next to the controls for it, and has a private render(). RankingsView can
 * turn a rank row into a marker for its WorldMap, which holds its own centre, zoom and drag state.
 * ResearchPage stands above the tabs and moves between them through setTab().
 */
#pragma once

#include "EngineAPI/ResearchAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QPointer>
#include <QWidget>

#include <optional>

// Only pointers and references to these types appear below, so their names are enough. ErrorBanner
// and ColorPair are held by value and need full definitions from the includes.
class QLabel;

namespace Orvane {

class AppPicker;
class AppRowsTable;
class AppState;
class AsyncButton;
class CountryComparisonStore;
class CountryRankingsStore;
class DeveloperStore;
class DiscoverStore;
class EmptyState;
class HButton;
class HChip;
class HField;
class HSegmented;
class SectionPage;
class ThemedLabel;

// The search and charts tabs: controls, the banner, then the table or a placeholder.
class DiscoverView final : public PageScroll {
    Q_OBJECT

public:
    DiscoverView(AppState &state, bool charts, QWidget *parent = nullptr);
    DiscoverStore *store() const { return m_store; }
    AppRowsTable *table() const { return m_table; }
    HField *field() const { return m_field; }
    EmptyState *emptyState() const { return m_empty; }
    // The row menu's items, in order, for the app `id`.
    void openMenu(std::int64_t id, const QPoint &globalPosition);

protected:
    // Qt calls this whenever the view is shown, not just the first time, so work started here must
    // bear repeating.
    void showEvent(QShowEvent *event) override;

private:
    void render();

    DiscoverStore *m_store;
    // These three start null and must be checked before use on a tab that may not have them. The
    // pointers below have no initialiser, so the constructor has to set them before anything reads
    // them.
    HField *m_field = nullptr;
    AsyncButton *m_search = nullptr;
    HSegmented *m_charts = nullptr;
    QWidget *m_loading;
    EmptyState *m_empty;
    AppRowsTable *m_table;
    QWidget *m_footer;
    QLabel *m_count;
    ErrorBanner m_banner{ErrorWording::Reading};
};

// The developers tab.
class DeveloperView final : public PageScroll {
    Q_OBJECT

public:
    explicit DeveloperView(AppState &state, QWidget *parent = nullptr);
    DeveloperStore *store() const { return m_store; }
    AppRowsTable *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    DeveloperStore *m_store;
    HField *m_field;
    AsyncButton *m_lookUp;
    QWidget *m_loading;
    EmptyState *m_empty;
    QWidget *m_summary;
    ThemedLabel *m_name;
    QWidget *m_tiles;
    AppRowsTable *m_table;
    ErrorBanner m_banner{ErrorWording::Reading};
};

// The countries tab.
class CountriesView final : public PageScroll {
    Q_OBJECT

public:
    explicit CountriesView(AppState &state, QWidget *parent = nullptr);
    CountryComparisonStore *store() const { return m_store; }
    QWidget *results() const { return m_results; }

private:
    void render();

    CountryComparisonStore *m_store;
    AppPicker *m_picker;
    HField *m_idField;
    AsyncButton *m_compare;
    QList<HChip *> m_chips;
    QWidget *m_loading;
    EmptyState *m_empty;
    QWidget *m_results;
    QWidget *m_stats;
    HSegmented *m_show;
    QWidget *m_rows;
    ThemedLabel *m_footnote;
    ErrorBanner m_banner{ErrorWording::Reading};
};

// The world map of the rankings tab: a graticule on an equirectangular projection with one
// marker per country, dragged to pan and wheeled to zoom.
class WorldMap final : public QWidget {
    Q_OBJECT

public:
    struct Marker {
        QString code;
        // Longitude in x, latitude in y, the same order as m_centre, whose {0, 20} means longitude
        // 0 and latitude 20 north.
        QPointF lonLat;
        ColorPair color;
        QString tooltip;
        // Compares the four fields, so a changed colour or tooltip alone makes two markers differ,
        // and QList's own comparison works on whole marker lists.
        bool operator==(const Marker &) const = default;
    };

    explicit WorldMap(QWidget *parent = nullptr);
    void setMarkers(QList<Marker> markers);
    const QList<Marker> &markers() const { return m_markers; }
    // Where a longitude and latitude land in the widget now.
    QPointF project(QPointF lonLat) const;
    double zoom() const { return m_zoom; }
    QPointF centre() const { return m_centre; }
    // The marker under a point, if any.
    std::optional<Marker> markerAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Qt has no separate virtual handler for tooltip requests; a widget whose tip depends on the
    // spot under the pointer receives them here as QEvent::ToolTip.
    bool event(QEvent *event) override;

private:
    double scale() const;
    QList<Marker> m_markers;
    // Longitude and latitude at the middle of the widget.
    QPointF m_centre{0, 20};
    double m_zoom = 1;
    // Empty until a drag has a starting point. Without mouse tracking, Qt sends move events only
    // while a button is held.
    std::optional<QPointF> m_dragFrom;
};

// The rankings tab.
class RankingsView final : public PageScroll {
    Q_OBJECT

public:
    explicit RankingsView(AppState &state, QWidget *parent = nullptr);
    CountryRankingsStore *store() const { return m_store; }
    WorldMap *map() const { return m_map; }
    static WorldMap::Marker marker(const ResearchAPI::CountryRank &row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    CountryRankingsStore *m_store;
    AppPicker *m_picker;
    HButton *m_chartMenu;
    HButton *m_rivalMenu;
    QLabel *m_summary;
    AsyncButton *m_reload;
    EmptyState *m_empty;
    QWidget *m_content;
    QWidget *m_list;
    ThemedLabel *m_caption;
    WorldMap *m_map;
    // A copy, not a reference into the store, so it keeps its contents when the store's rows
    // change.
    QList<ResearchAPI::CountryRank> m_shownRows;
    ErrorBanner m_banner{ErrorWording::Reading};
};

// "App Research": the five research tabs under one page header.
class ResearchPage final : public QWidget {
    Q_OBJECT

public:
    enum class Tab { Search, Charts, Developers, Countries, Rankings };
    static QString title(Tab tab);
    static QString subtitle(Tab tab, const QString &storefront);

    explicit ResearchPage(AppState &state, QWidget *parent = nullptr);
    Tab tab() const;
    void setTab(Tab tab);
    SectionPage *page() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void route();
    void render();

    // Turns null by itself if the AppState is destroyed first, so test it before use.
    QPointer<AppState> m_state;
    SectionPage *m_page;
    // Optional because Tab::Search is a real tab with value 0 and could not also stand for "none
    // yet".
    std::optional<Tab> m_shown;
};

} // namespace Orvane
