#pragma once

#include "Storage/UserDefaults.h"
#include "State/ChangeNotifier.h"
#include "Support/JSONValue.h"

#include <QString>

#include <optional>
#include <utility>

namespace Orvane::StatePart {

// Writes the value when it differs and asks for one announcement this turn; says whether it
// differed, so the caller can tell the root's combined signal too.
template <typename T> bool assign(T &member, T value, ChangeNotifier &notifier)
{
    if (member == value)
        return false;
    member = std::move(value);
    notifier.notify();
    return true;
}

// A value kept in a defaults suite; none, or one that cannot be encoded, removes the key.
inline void save(UserDefaults *defaults, const QString &key, const std::optional<JSONValue> &value)
{
    if (!defaults)
        return;
    if (value && value->isEncodable())
        defaults->set(key, *value);
    else
        defaults->remove(key);
}

inline void saveText(UserDefaults *defaults, const QString &key, const std::optional<QString> &value)
{
    save(defaults, key, value ? std::optional(JSONValue(*value)) : std::nullopt);
}

} // namespace Orvane::StatePart
