#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace Orvane {

class AppPicker;
class AppState;
class AsyncButton;
class CountryComparisonStore;
class EmptyState;
class HButton;
class HChip;
class HField;
class HSegmented;
class ThemedLabel;

// The countries tab.
class CountriesView final : public PageScroll {
    Q_OBJECT

public:
    explicit CountriesView(AppState &state, QWidget *parent = nullptr);
    CountryComparisonStore *store() const { return m_store; }
    QWidget *results() const { return m_results; }

private:
    // One storefront's line of the table: made once, then filled for whichever row it shows.
    struct Line {
        ThemedLabel *storefront;
        QWidget *rating;
        ThemedLabel *ratingValue;
        ThemedLabel *noRating;
        ThemedLabel *ratings;
        ThemedLabel *price;
        ThemedLabel *listing;
        ThemedLabel *version;
        ThemedLabel *updated;
        HButton *open;
        QUrl link;
    };

    void render();
    void buildTable();
    Line &line(int index);
    void hideLine(int index);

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
    QList<ThemedLabel *> m_statValues;
    // By column; none for a column that is not sorted by.
    QList<HButton *> m_sortHeaders;
    std::vector<Line> m_lines;
    ThemedLabel *m_footnote;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
