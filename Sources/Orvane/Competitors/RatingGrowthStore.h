#pragma once

#include "Competitors/CompetitorStore.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "State/ScreenLoader.h"

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <optional>

namespace Orvane {

struct AppRow;

// The rating-growth signal of one App Store app between the user's syncs: ratings a day of late
// and before, whether that speeds up, and its chart appearances of the last 30 days. It loads
// while its view is shown and again on every new sync or storefront; a failure only leaves the
// app without a signal.
class RatingGrowthStore final : public CompetitorStore {
    Q_OBJECT

public:
    struct Signal {
        std::int64_t id = 0;
        QString name;
        std::optional<QString> icon;
        QString status;
        std::optional<double> recent;
        std::optional<double> prior;
        bool accelerating = false;
        std::int64_t chartAppearances = 0;
        std::optional<QString> note;
        bool operator==(const Signal &) const = default;

        // From the engine's signals; the name and icon come from the app's row when there is one.
        static Signal decode(std::int64_t id, const CompetitorsAPI::WatchSignals &reply,
                             const std::optional<AppRow> &row);
        // "Accelerating" and the growth show only for status "ok".
        bool hasGrowth() const { return status == QLatin1String("ok"); }
        // "3.2 ratings/day"; a missing figure reads 0.0.
        QString growthText() const;
    };

    // Highest recent growth first, a missing one as −1; equal ones keep their order.
    static void sort(QList<Signal> &list);

    RatingGrowthStore(AppState &state, std::int64_t appID, QObject *parent = nullptr);

    std::int64_t appID() const { return m_appID; }
    const QList<Signal> &signalList() const { return m_signals; }
    bool loading() const { return m_loader.loading(); }
    QString loadKey() const;

    void start();
    void stop();

private:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        std::optional<QDateTime> sync;
        bool operator==(const Key &) const = default;
    };

    Key key() const;
    void beginLoad();
    static QCoro::Task<QList<Signal>> load(QPointer<AppState> state, Ref call, Key key, CancellationToken token);

    std::int64_t m_appID;
    QList<Signal> m_signals;
    bool m_active = false;
    ScreenLoader<Key> m_loader{this, notifier()};
};

} // namespace Orvane
