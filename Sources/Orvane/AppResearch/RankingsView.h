/*
 * Declares a page that owns its store and shows that store's state through the widgets it keeps
 * pointers to.
 */
#pragma once

#include "AppResearch/WorldMap.h"
#include "EngineAPI/ResearchAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace Orvane {

class AppPicker;
class AppState;
class AsyncButton;
class CountryRankingsStore;
class EmptyState;
class HButton;
class ThemedLabel;

// The rankings tab.
class RankingsView final : public PageScroll {
    Q_OBJECT

public:
    explicit RankingsView(AppState &state, QWidget *parent = nullptr);
    // The store is a child of the view, so this pointer is valid only as long as the view is.
    CountryRankingsStore *store() const { return m_store; }
    WorldMap *map() const { return m_map; }
    AsyncButton *reloadButton() const { return m_reload; }
    // The map's key and its caption.
    QWidget *legend() const { return m_legend; }
    ThemedLabel *caption() const { return m_caption; }
    // Static, as it depends on the row alone; it can be called without a view.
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
    QWidget *m_legend;
    ThemedLabel *m_caption;
    WorldMap *m_map;
    // The rows the list was last built from. render() compares against them to decide whether to
    // rebuild, so they must change together with the list.
    QList<ResearchAPI::CountryRank> m_shownRows;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
