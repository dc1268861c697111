#pragma once

#include "Storage/UserDefaults.h"
#include "Support/JSONValue.h"
#include "Support/FileSystemError.h"

#include <QString>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace Orvane {

// A workspace for an app id that is not positive, or a failed step of erasing one; the
// description names the step and the file system's reason.
class AppWorkspaceError final : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// Values a draft can hold: JSONValue itself, or a type with `JSONValue toJSON() const`.
template <typename T>
concept DraftEncodable = std::same_as<T, JSONValue> || requires(const T &value)
{
    {
        value.toJSON()
        } -> std::convertible_to<JSONValue>;
};

// Read back by JSONValue itself or by `static T decode(const JSONValue &)` (which may throw)
// or `static std::optional<T> decode(const JSONValue &)`.
template <typename T>
concept DraftDecodable = std::same_as<T, JSONValue> || requires(const JSONValue &json)
{
    T::decode(json);
};

// The private corner of one saved app: its folder under the data directory, its own defaults
// suite with the screens' drafts, the marker a removed app leaves, and the engine variable that
// names the app.
class AppWorkspace final {
public:
    // Throws AppWorkspaceError unless appID is positive.
    AppWorkspace(std::int64_t appID, QString root, QString defaultsPrefix);

    // The prefix of the per-app suites that the application uses.
    static QString standardDefaultsPrefix();

    std::int64_t appID() const { return m_appID; }
    const QString &root() const { return m_root; }
    const QString &defaultsPrefix() const { return m_defaultsPrefix; }

    QString directory() const;
    QString defaultsSuiteName() const;
    std::shared_ptr<UserDefaults> defaults() const;
    QString removedMarker() const;
    std::map<QString, QString> environment() const;

    // Copies the app's keys of the global settings into its suite, once per suite; keys the
    // suite already holds are kept. The source is not changed.
    void migrateDefaults(UserDefaults &source) const;

    // Stores the value under "draft." + key; a value that cannot be encoded is not stored.
    template <DraftEncodable T> void saveDraft(const T &value, const QString &key) const;
    // The value stored under "draft." + key, or none when absent or of another shape.
    template <DraftDecodable T> std::optional<T> loadDraft(const QString &key) const;

    bool hasLeftovers() const;
    // Marks the app removed and deletes its suite, its global keys, its review analyses and
    // its folder, in that order; throws AppWorkspaceError at the first failing step.
    void erase(UserDefaults &globalDefaults) const;

    bool operator==(const AppWorkspace &) const = default;

private:
    bool isAppKey(const QString &key) const;
    void storeDraft(const QString &key, const JSONValue &value) const;
    std::optional<JSONValue> storedDraft(const QString &key) const;

    std::int64_t m_appID;
    QString m_root;
    QString m_defaultsPrefix;
};

template <DraftEncodable T> void AppWorkspace::saveDraft(const T &value, const QString &key) const
{
    try {
        if constexpr (std::same_as<T, JSONValue>)
            storeDraft(key, value);
        else
            storeDraft(key, JSONValue(value.toJSON()));
    } catch (const std::exception &) {
        // An encoding failure stores nothing, as documented.
    }
}

template <DraftDecodable T> std::optional<T> AppWorkspace::loadDraft(const QString &key) const
{
    const std::optional<JSONValue> stored = storedDraft(key);
    if (!stored)
        return std::nullopt;
    if constexpr (std::same_as<T, JSONValue>) {
        return stored;
    } else {
        try {
            return std::optional<T>(T::decode(*stored));
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
}

} // namespace Orvane
