#pragma once

#include "EngineAPI/ResearchAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QPointer>
#include <QWidget>

#include <optional>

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

    QPointer<AppState> m_state;
    SectionPage *m_page;
    std::optional<Tab> m_shown;
};

} // namespace Orvane
