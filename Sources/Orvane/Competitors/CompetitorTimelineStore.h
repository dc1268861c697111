#pragma once

#include "EngineAPI/TrackingAPI.h"

#include "Competitors/CompetitorStore.h"
#include "State/ScreenLoader.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "Support/CancellationToken.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

// The listing changes the syncs recorded for watched competitors of the storefront: the full
// timeline of one app (or of a watched app the user picks), or the week's last few. It loads
// while its view is shown, again whenever the app, field, storefront or last sync changes, or
// the watched apps change through the request owner, and only reads: the engine records the
// changes. The watched apps behind the app filter are the owner's shared watch list.
class CompetitorTimelineStore final : public CompetitorStore {
    Q_OBJECT

public:
    static constexpr int fullLimit = 500;
    static constexpr int weeklyLimit = 5;

    struct AppOption {
        std::int64_t id = 0;
        QString label;
        bool operator==(const AppOption &) const = default;
    };

    // What the panel shows under its filters besides the events themselves.
    enum class Body { Placeholder, Failure, Empty, Events };

    // The field keys the field filter offers, in order.
    static const QStringList &fields();
    using Event = CompetitorsAPI::CompetitorChange;

    // What is asked for; `app` is the effective id (0 for all apps).
    static CompetitorsAPI::CompetitorChangesRequest request(const QString &storefront, std::int64_t app,
                                                            const QString &field, bool weekly, const QDateTime &now);
    // The watched apps of exactly this storefront, as options of the app filter.
    static QList<AppOption> appOptions(const TrackingAPI::WatchList &watchList, const QString &storefront);

    CompetitorTimelineStore(AppState &state, std::optional<std::int64_t> appID, bool weekly,
                            QObject *parent = nullptr);

    std::optional<std::int64_t> appID() const { return m_appID; }
    bool weekly() const { return m_weekly; }
    const QList<Event> &events() const { return m_events; }
    const QList<AppOption> &apps() const { return m_apps; }
    std::int64_t selectedApp() const { return m_selectedApp; }
    const QString &field() const { return m_field; }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    bool loading() const { return m_loader.loading(); }
    // The app filter exists only without a given app, and neither filter in weekly mode.
    bool offersAppFilter() const { return !m_weekly && !m_appID; }

    Body body() const;
    bool showsLimitNote() const { return !m_weekly && m_events.size() == fullLimit; }
    // The effective app, field, storefront and last sync: a change of it reloads.
    QString loadKey() const;
    // Loads begun since creation.
    int loadsBegun() const { return m_loadsBegun; }

    void setSelectedApp(std::int64_t id);
    void setField(const QString &field);

    // The view came on screen: loads. It went away: the running load is dropped.
    void start();
    void stop();
    // Retry: loads again for the current key, in place of any load still running.
    void reload();
    // The weekly row's "View app": the app's detail sheet, else the competitors page.
    void viewApp(const Event &event);

private:
    struct Key {
        std::int64_t app = 0;
        QString field;
        QString storefront;
        QString sync;
        bool operator==(const Key &) const = default;
    };
    // The events stand even when the watch list behind the app filter fails.
    struct Loaded {
        QList<Event> events;
        std::optional<QList<AppOption>> apps;
        std::exception_ptr watchListFailure;
    };

    Key key() const;
    void reloadWhenKeyChanged();
    static QCoro::Task<Loaded> load(Ref call, QPointer<EngineRequests> shared, Key key,
                                    bool weekly, bool wantsApps);

    std::optional<std::int64_t> m_appID;
    bool m_weekly;
    QList<Event> m_events;
    QList<AppOption> m_apps;
    std::int64_t m_selectedApp = 0;
    QString m_field;
    bool m_active = false;
    int m_loadsBegun = 0;
    ScreenLoader<Key> m_loader{this, notifier()};
};

} // namespace Orvane
