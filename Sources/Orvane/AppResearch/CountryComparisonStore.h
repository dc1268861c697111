#pragma once

#include "AppWidgets/KeptRuns.h"
#include "EngineAPI/EngineCall.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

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

    CountryComparisonStore(AppState &state, QObject *parent = nullptr);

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
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
