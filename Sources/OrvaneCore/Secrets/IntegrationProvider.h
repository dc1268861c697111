#pragma once

#include "Support/EnumTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>

namespace Orvane {

// The four account integrations: their form fields, the secret-file account holding their
// credentials and the variables the engine receives them in.
class IntegrationProvider final : public RawEnum<IntegrationProvider> {
public:
    enum Case { asc, apple_ads, revenuecat, superwall };
    // In form order; the raw value is the id.
    static constexpr auto rawValues = enumTable<Case>({{asc, "asc"},
                                                       {apple_ads, "apple_ads"},
                                                       {revenuecat, "revenuecat"},
                                                       {superwall, "superwall"}});

    constexpr IntegrationProvider(Case value) : m_case(value) {}
    constexpr explicit operator Case() const { return m_case; }

    Case value() const { return m_case; }
    QString id() const { return rawValue(); }
    QString account() const; // "integration." + id
    QString name() const;    // "App Store Connect", ...
    bool isComingSoon() const;
    QStringList fields() const; // in form order
    QStringList requiredFields() const;
    // Field key to engine variable: the prefix ("ASO_ASC_", ...) and the upper-cased key, except
    // private_key_pem gives "PRIVATE_KEY" and ad_account_id "ACCOUNT_ID".
    std::map<QString, QString> environmentNames() const;
    QString environmentPrefix() const;

    bool operator==(const IntegrationProvider &other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

inline std::size_t qHash(IntegrationProvider provider, std::size_t seed = 0)
{
    return std::hash<int>()(int(provider.value())) ^ seed;
}

} // namespace Orvane

template <> struct std::hash<Orvane::IntegrationProvider> {
    std::size_t operator()(Orvane::IntegrationProvider provider) const noexcept
    {
        return std::hash<int>()(int(provider.value()));
    }
};
