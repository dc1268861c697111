#pragma once

#include "AppWidgets/KeptRuns.h"
#include "Competitors/CompetitorSort.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/ResearchAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The developers tab: everything one developer publishes in the storefront, kept per
// storefront. A lookup that finds nothing reads "No developer found for …"; any other failure
// (offline, rate-limited) shows as itself.
class DeveloperStore final : public QObject {
    Q_OBJECT

public:
    struct Screen {
        std::optional<ResearchAPI::DeveloperApps> result;
        std::optional<std::int64_t> selection;
    };
    struct Memory {
        MemoryByKey<QString, Screen> screens;
        KeptRuns<QString> runs;
        CompetitorSort sortOrder{CompetitorSort::Column::Ratings, false};
    };
    struct Tile {
        QString title;
        QString value;
        std::optional<QString> detail;
        bool operator==(const Tile &) const = default;
    };

    DeveloperStore(AppState &state, QObject *parent = nullptr);

    QString query() const;
    void setQuery(const QString &query);
    bool canLookUp() const;
    bool loading() const;
    std::optional<ScreenError> error() const;
    const std::optional<ResearchAPI::DeveloperApps> &result() const;
    QList<AppRow> sortedRows() const;
    CompetitorSort sortOrder() const { return m_memory->sortOrder; }
    void setSortOrder(CompetitorSort order);
    QString developerName() const;
    // "Apps", "Total ratings", "Pricing", "Publishing since".
    QList<Tile> tiles() const;
    static QString categoriesText(const ResearchAPI::Portfolio &portfolio);

    Completion<> run();
    void consume();
    void openDetails(std::int64_t id);
    void trackCompetitor(std::int64_t id);

signals:
    void changed();

private:
    QString storefront() const;
    QPointer<AppState> m_state;
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
