#pragma once

#include "EngineAPI/ProviderStatus.h"
#include "State/Models/IntegrationCheckStatus.h"
#include "State/ChangeNotifier.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace Orvane {

// What one state knows of its outside accounts: App Store Connect, the engine's data sources,
// and the live checks of each integration's stored credentials. Emits `changed()` once per
// event-loop turn, only when a value differs. Main thread only.
class Connections final : public QObject {
    Q_OBJECT

public:
    explicit Connections(QObject *parent);

    std::int64_t ascRevision() const { return m_ascRevision; }
    void setAscRevision(std::int64_t revision);
    const std::optional<bool> &ascConnected() const { return m_ascConnected; }
    void setAscConnected(std::optional<bool> connected);
    const QList<ProviderStatus> &providers() const { return m_providers; }
    void setProviders(QList<ProviderStatus> providers);
    bool providersLoading() const { return m_providersLoading; }
    void setProvidersLoading(bool loading);
    const std::optional<QString> &providersError() const { return m_providersError; }
    void setProvidersError(std::optional<QString> error);
    const std::map<QString, IntegrationCheckStatus> &integrationChecks() const
    {
        return m_integrationChecks;
    }
    void setIntegrationChecks(std::map<QString, IntegrationCheckStatus> checks);
    bool integrationChecksLoading() const { return m_integrationChecksLoading; }
    void setIntegrationChecksLoading(bool loading);
    // Bookkeeping of the check passes, shown nowhere: no announcement.
    bool integrationVerificationPending() const { return m_integrationVerificationPending; }
    void setIntegrationVerificationPending(bool pending)
    {
        m_integrationVerificationPending = pending;
    }

    // The data source with this id, if the last load reported it.
    std::optional<ProviderStatus> provider(const QString &id) const;

    // Called after a write that differed.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

signals:
    void changed();

private:
    template <typename T> void assign(T &member, T value);

    ChangeNotifier m_notifier;
    std::function<void()> m_changed;

    std::int64_t m_ascRevision = 0;
    std::optional<bool> m_ascConnected;
    QList<ProviderStatus> m_providers;
    bool m_providersLoading = false;
    std::optional<QString> m_providersError;
    std::map<QString, IntegrationCheckStatus> m_integrationChecks;
    bool m_integrationChecksLoading = false;
    bool m_integrationVerificationPending = false;
};

} // namespace Orvane
