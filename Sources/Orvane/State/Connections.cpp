/*
 * Holds account and integration state and announces a write only when the value differs, both
 * through the notifier behind `changed()` and through one plain callback; the setters here share
 * `assign` for that.
 */
#include "State/Connections.h"

#include "State/StatePart.h"

namespace Orvane {

Connections::Connections(QObject *parent)
    : QObject(parent), m_notifier(this, [this] { emit changed(); })
{
}

template <typename T> void Connections::assign(T &member, T value)
{
    // The callback runs inside the setter, once the new value is in place, so it can read it back.
    // It is tested first because calling an empty std::function throws.
    if (StatePart::assign(member, std::move(value), m_notifier) && m_changed)
        m_changed();
}

void Connections::setAscRevision(std::int64_t revision) { assign(m_ascRevision, revision); }

void Connections::setAscConnected(std::optional<bool> connected)
{
    assign(m_ascConnected, connected);
}

void Connections::setProviders(QList<ProviderStatus> providers)
{
    assign(m_providers, std::move(providers));
}

void Connections::setProvidersLoading(bool loading) { assign(m_providersLoading, loading); }

void Connections::setProvidersError(std::optional<QString> error)
{
    assign(m_providersError, std::move(error));
}

void Connections::setIntegrationChecks(std::map<QString, IntegrationCheckStatus> checks)
{
    assign(m_integrationChecks, std::move(checks));
}

void Connections::setIntegrationChecksLoading(bool loading)
{
    assign(m_integrationChecksLoading, loading);
}

// The first match is returned as a copy, which outlives a later `setProviders`.
std::optional<ProviderStatus> Connections::provider(const QString &id) const
{
    for (const ProviderStatus &status : m_providers) {
        if (status.id == id)
            return status;
    }
    return std::nullopt;
}

} // namespace Orvane
