#pragma once

#include "AppWidgets/KeptRuns.h"
#include "Competitors/CompetitorSort.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/ResearchAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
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

    DeveloperStore(AppState &state, EngineCaller engine = {}, QObject *parent = nullptr);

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
    EngineRequests::Door m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

// The countries tab: one app's price, rating and listing across the storefronts ticked.
class CountryComparisonStore final : public QObject {
    Q_OBJECT

public:
    enum class Show { All, Rated, SameAsUS };
    // The sortable columns; missing figures sort as -1 or the distant past.
    enum class SortKey { Storefront, Rating, Ratings, Price, Updated };
    struct Sort {
        SortKey key = SortKey::Ratings;
        bool ascending = false;
        bool operator==(const Sort &) const = default;
    };
    struct Row {
        QString country;
        std::optional<bool> listed;
        std::optional<double> priceLocal;
        std::optional<QString> currency;
        std::optional<double> priceUSD;
        std::optional<double> ppp;
        std::optional<double> rating;
        std::optional<double> ratingCount;
        std::optional<QString> version;
        std::optional<QDateTime> updated;
        std::optional<QString> text;
        std::optional<bool> sameAsUS;
        bool operator==(const Row &) const = default;
    };
    struct Memory {
        std::optional<std::int64_t> appID;
        QSet<QString> countries;
        Show show = Show::All;
        Sort sort;
        QList<Row> rows;
        std::optional<std::int64_t> comparedID;
        KeptRuns<std::int64_t> runs;
        Memory();
    };

    static const QStringList &presets();
    static const QStringList &english();

    CountryComparisonStore(AppState &state, EngineCaller engine = {}, QObject *parent = nullptr);

    QString idText() const;
    void setIdText(const QString &text);
    std::optional<std::int64_t> appID() const { return m_memory->appID; }
    void setAppID(std::optional<std::int64_t> id);
    bool isTicked(const QString &code) const { return m_memory->countries.contains(code); }
    void toggle(const QString &code);
    QStringList chosen() const;
    Show show() const { return m_memory->show; }
    void setShow(Show show);
    const QList<Row> &rows() const { return m_memory->rows; }
    // Filtered, then sorted with a stable sort (ties keep the preset order).
    QList<Row> shownRows() const;
    Sort sort() const { return m_memory->sort; }
    // A header click: the other direction for the sorted column, else that column descending
    // (the storefront ascending).
    void sortBy(SortKey key);
    std::optional<std::int64_t> comparedID() const { return m_memory->comparedID; }
    bool loading() const;
    std::optional<ScreenError> error() const;
    // Why Compare is off, if it is: no app, no storefront, or a comparison running.
    bool canCompare() const;
    // A retry or other start with no storefront ticked says so instead of sending nothing.
    static QString noStorefrontText() { return QStringLiteral("Choose at least one storefront"); }

    bool paid() const;
    QString priceSummary() const;
    static QString price(const Row &row);
    QString statistic(const QString &title) const;
    static QString listingText(const Row &row);
    // The store page of the compared app in that storefront, when it is sold there.
    std::optional<QString> storeLink(const Row &row) const;

    Completion<> run();

signals:
    void changed();

private:
    QPointer<AppState> m_state;
    EngineRequests::Door m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

// The rankings tab: one own app's saved chart positions by country, with tracked rivals.
class CountryRankingsStore final : public QObject {
    Q_OBJECT

public:
    enum class Status { Ranked, NotInChart, NotMeasured };
    struct Chart {
        QString key;
        QString title;
    };
    struct Memory {
        std::optional<std::int64_t> appID;
        QList<std::int64_t> competitorIDs;
        std::map<std::int64_t, QString> competitorNames;
        QSet<std::int64_t> selectedCompetitors;
        QString chart = QStringLiteral("top_free");
        QList<ResearchAPI::CountryRank> rows;
        KeptRuns<QString> runs;
    };

    static const QList<Chart> &charts();
    // Latitude and longitude of the countries that get a marker, by upper-case code.
    static const std::map<QString, QPointF> &coordinates();
    static Status status(const ResearchAPI::CountryRank &row);
    // "#3", "not in chart", "not measured".
    static QString statusWord(const ResearchAPI::CountryRank &row);
    static bool listsBefore(const ResearchAPI::CountryRank &a, const ResearchAPI::CountryRank &b);

    CountryRankingsStore(AppState &state, EngineCaller engine = {}, QObject *parent = nullptr);

    std::optional<std::int64_t> appID() const { return m_memory->appID; }
    void setAppID(std::optional<std::int64_t> id);
    QString chart() const { return m_memory->chart; }
    QString chartTitle() const;
    Completion<> setChart(const QString &key);
    const QList<std::int64_t> &competitorIDs() const { return m_memory->competitorIDs; }
    bool isSelected(std::int64_t id) const { return m_memory->selectedCompetitors.contains(id); }
    int selectedCount() const { return int(m_memory->selectedCompetitors.size()); }
    void toggleCompetitor(std::int64_t id);
    QString appName(std::int64_t id) const;
    const QList<ResearchAPI::CountryRank> &rows() const { return m_memory->rows; }
    QList<ResearchAPI::CountryRank> orderedRows() const;
    QList<ResearchAPI::CountryRank> pinnedRows() const;
    int measured() const;
    QString summary() const;
    bool loading() const;
    std::optional<ScreenError> error() const;

    Completion<> load();
    Completion<> loadCompetitors();

signals:
    void changed();

private:
    QPointer<AppState> m_state;
    EngineRequests::Door m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
