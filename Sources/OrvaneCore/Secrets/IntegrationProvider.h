#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>

namespace Orvane {

// The four account integrations: their form fields, the secret-file account that holds their
// credentials and the environment variables under which the engine receives them.
class IntegrationProvider final {
public:
    enum Case { asc, apple_ads, revenuecat, superwall };

    constexpr IntegrationProvider(Case value) : m_case(value) {}

    // Exactly the four ids ("asc", "apple_ads", "revenuecat", "superwall"); none otherwise.
    static std::optional<IntegrationProvider> fromRawValue(const QString &id);
    // In form order: asc, apple_ads, revenuecat, superwall.
    static const std::array<IntegrationProvider, 4> &allCases();

    Case value() const { return m_case; }
    QString id() const;      // the raw value
    QString account() const; // "integration." + id
    QString name() const;    // "App Store Connect", ...
    bool isComingSoon() const;
    QStringList fields() const; // in form order
    QStringList requiredFields() const;
    // Field key to engine variable: the provider's prefix ("ASO_ASC_", ...) and the upper-cased
    // key, "PRIVATE_KEY" for private_key_pem and "ACCOUNT_ID" for ad_account_id.
    std::map<QString, QString> environmentNames() const;
    QString environmentPrefix() const;

    bool operator==(const IntegrationProvider &) const = default;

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
