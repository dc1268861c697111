#pragma once

#include "EngineAPI/AnalyticsAPI.h"
#include "Kit/DateRange.h"
#include "Rules/ConversionAnalytics.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Orvane {


// The conversion screen: the product page's impressions, page views and downloads of the
// selected app for the last 7 or 30 UTC days, from App Store Connect's reports or the engine's
// sample. A change of any input (the request key) drops what is shown and loads anew; the
// answer of an older load never lands. Nothing is kept once the screen goes.
class ConversionStore final : public QObject {
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    struct Period {
        QString start;
        QString end;
        bool operator==(const Period &) const = default;
    };

    // Texts of the outcome of a sync or an enabling, shown as a success toast.
    static const QString enabledText;
    static const QString moreInstancesText;
    static const QString checkedText;

    ConversionStore(AppState &state, Now now = {}, QObject *parent = nullptr);

    AppState *state() const { return m_state; }

    DateRange range() const { return m_range; }
    void setRange(DateRange range);
    const QString &by() const { return m_by; }
    void setBy(const QString &by);
    const QString &territory() const { return m_territory; }
    void setTerritory(const QString &territory);
    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    bool sample() const { return m_sample; }
    // Turns sample data over and clears both filters.
    void toggleSample();

    const std::optional<ConversionAnalytics> &data() const { return m_data; }
    const std::optional<ConversionAnalytics> &previousData() const { return m_previousData; }
    const std::optional<Period> &previousBounds() const { return m_previousBounds; }
    bool loading() const { return m_loader.loading() || m_previousLoader.loading(); }
    bool syncing() const { return m_sync.busy(); }
    // The newest failure of a load, sync or enabling.
    std::optional<ScreenError> error() const;

    bool connected() const;
    std::optional<std::int64_t> appID() const;
    // What the confirmation names: the selected app's name, or "this app".
    QString appName() const;

    // Every input joined by "|": app, period, grouping, filters, sample, and the App Store
    // Connect connection (revision and whether connected).
    QString requestKey() const;
    Period period() const;
    // The period of equal length just before `current`.
    static Period previousPeriod(const Period &current, DateRange range);
    // Moves a "yyyy-MM-dd" date by whole UTC days; any other text comes back as it is.
    static QString shift(const QString &date, int days);
    AnalyticsAPI::ConversionRequest request() const;
    // "Sync More" when the shown answer says more report instances wait.
    bool moreToSync() const;

    // Loads once the screen is shown, and again whenever the request key changes.
    void start();
    Completion<> load();
    Completion<> sync();
    Completion<> enable();

    // The observation panel's actions: the keywords page on one of its tabs.
    void openKeywordsTab(const QString &tab);
    // The suggested export name, from the answer's own data mode and app id, made safe.
    std::optional<QString> exportName() const;

signals:
    void changed();
    // A success notice for the toast host.
    void notice(const QString &text);

private:
    void stateChanged();
    void inputChanged();
    void notify() { m_notifier.notify(); }
    static QCoro::Task<> bothEnded(Completion<> first, std::shared_ptr<std::optional<Completion<>>> second,
                                   Completion<> done);
    Completion<> runSync(bool enabling);

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    EngineRequests::Sender m_engine;
    Now m_now;
    ChangeNotifier m_notifier;
    DateRange m_range = DateRange::Month;
    QString m_by = QStringLiteral("source");
    QString m_territory;
    QString m_source;
    bool m_sample = false;
    std::optional<ConversionAnalytics> m_data;
    std::optional<ConversionAnalytics> m_previousData;
    std::optional<Period> m_previousBounds;
    std::optional<std::int64_t> m_lastAppID;
    bool m_started = false;
    ScreenLoader<QString> m_loader{this, m_notifier};
    ScreenLoader<QString> m_previousLoader{this, m_notifier};
    // A sync or an enabling, with the reload after it; its failure and the loads' show newest first.
    ActionRunner m_sync{this, m_notifier};
};

} // namespace Orvane
