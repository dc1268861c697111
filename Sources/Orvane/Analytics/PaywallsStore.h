#pragma once

#include "EngineAPI/AnalyticsAPI.h"
#include "Rules/PaywallAnalytics.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Orvane {


// The paywall screen: how the selected app's paywalls convert, from its mapped Superwall
// application, for 7, 30 or 90 UTC days ending yesterday or for chosen UTC dates. A change of
// any input loads anew; a refresh keeps what is shown meanwhile. Of several loads the newest
// request wins, whichever answer arrives last.
class PaywallsStore final : public QObject {
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    // The engine's code for an app without a mapped Superwall application.
    static const QString mappingCode;

    PaywallsStore(AppState &state, Now now = {}, QObject *parent = nullptr);

    AppState *state() const { return m_state; }

    int days() const { return m_days; }
    void setDays(int days);
    const QString &by() const { return m_by; }
    void setBy(const QString &by);
    const QString &environment() const { return m_environment; }
    void setEnvironment(const QString &environment);
    bool custom() const { return m_custom; }
    void setCustom(bool custom);
    // UTC calendar days of the custom period.
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    void setStart(QDate start);
    void setEnd(QDate end);
    // The latest day the custom end may be: today in UTC.
    QDate latestEnd() const;
    // Custom dates whose start is after their end: nothing is asked for them.
    bool datesReversed() const { return m_custom && m_start > m_end; }

    const std::optional<PaywallAnalytics> &data() const { return m_data; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    // The last failure said the app has no Superwall application mapped.
    bool mappingRequired() const { return m_mappingRequired; }

    bool available() const;
    std::optional<std::int64_t> appID() const;
    bool canRefresh() const { return !loading() && available() && appID() && !datesReversed(); }

    QString requestKey() const;
    // The period sent: the preset ending yesterday, or the custom days.
    std::pair<QString, QString> period() const;
    AnalyticsAPI::PaywallRequest request(bool refresh) const;

    void start();
    // `refresh` keeps the shown answer while it runs and asks the engine not to serve a cache.
    Completion<> load(bool refresh);

    // "Open Superwall connection": the integrations screen on Superwall's section.
    void openSuperwallConnection();
    std::optional<QString> exportName() const;

signals:
    void changed();

private:
    void inputChanged();
    void notify() { m_notifier.notify(); }
    static QCoro::Task<PaywallAnalytics> ask(EngineRequests::SenderRef engine, AnalyticsAPI::PaywallRequest request,
                                             CancellationToken token, std::shared_ptr<bool> unmapped);

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    EngineRequests::Sender m_engine;
    Now m_now;
    ChangeNotifier m_notifier;
    int m_days = 30;
    QString m_by;
    QString m_environment = QStringLiteral("production");
    bool m_custom = false;
    QDate m_start;
    QDate m_end;
    std::optional<PaywallAnalytics> m_data;
    bool m_mappingRequired = false;
    bool m_started = false;
    ScreenLoader<QString> m_loader{this, m_notifier};
};

} // namespace Orvane
