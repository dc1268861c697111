#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QList>
#include <QWidget>

namespace Orvane {

class AppPicker;
class AppState;
class AsyncButton;
class CountryComparisonStore;
class EmptyState;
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

} // namespace Orvane
