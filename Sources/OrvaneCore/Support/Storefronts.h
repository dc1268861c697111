#pragma once

#include <QHashFunctions>
#include <QString>

#include <vector>

namespace Orvane {

// One country's App Store: its upper-case two-letter code and English display name.
struct Storefront {
    QString id;
    QString name;
    bool operator==(const Storefront &) const = default;
};

inline size_t qHash(const Storefront &storefront, size_t seed = 0)
{
    return qHashMulti(seed, storefront.id, storefront.name);
}

// The storefronts the pickers offer, and the name and flag of any country code.
class Storefronts final {
public:
    // In picker order, "US" first.
    static const std::vector<Storefront> &all();
    // The upper-cased code when the table doesn't hold it.
    static QString name(const QString &code);
    // The code's letters as regional indicator symbols, which draw as the flag.
    static QString flag(const QString &code);
};

} // namespace Orvane
