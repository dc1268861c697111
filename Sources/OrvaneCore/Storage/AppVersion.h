#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <optional>

namespace Orvane {

// The version and build of the running programs, or of the data as the stamp file records it.
struct AppVersion {
    QString version;
    QString build;

    static std::optional<AppVersion> current();
    // None when either text is empty.
    static std::optional<AppVersion> make(const QString &version, const QString &build);

    // "1.4 (120)".
    QString label() const;

    // Compact {"version":"1.4","build":"120"}, nothing else.
    QByteArray encode() const;
    // Both members must be strings; others are ignored.
    static std::optional<AppVersion> decode(const JSONValue &json);

    bool operator==(const AppVersion &) const = default;
};

// Build numbers are dotted lists of integers: "45" and "45.0" are the same build, "10" is
// newer than "9", and a part that is not an integer counts as 0.
class BuildNumber final {
public:
    BuildNumber() = delete;

    // Negative when `left` is older, 0 when the same build, positive when newer.
    static int compare(const QString &left, const QString &right);
    static bool isNewer(const QString &build, const QString &than)
    {
        return compare(build, than) > 0;
    }
};

// How the running version differs from the one the data was last prepared for.
struct AppVersionChange {
    enum class Kind { Upgraded, Downgraded, Rebuilt, FirstRun, Unchanged };

    Kind kind = Kind::Unchanged;
    // The recorded version, for Upgraded, Downgraded and Rebuilt.
    std::optional<AppVersion> from;

    static AppVersionChange upgraded(AppVersion from) { return {Kind::Upgraded, std::move(from)}; }
    static AppVersionChange downgraded(AppVersion from)
    {
        return {Kind::Downgraded, std::move(from)};
    }
    static AppVersionChange rebuilt(AppVersion from) { return {Kind::Rebuilt, std::move(from)}; }
    static AppVersionChange firstRun() { return {Kind::FirstRun, std::nullopt}; }
    static AppVersionChange unchanged() { return {Kind::Unchanged, std::nullopt}; }

    static AppVersionChange detect(const std::optional<AppVersion> &previous,
                                   const AppVersion &current);

    // A downgrade and a first run run the steps too.
    bool needsUpgradeSteps() const { return kind != Kind::Unchanged; }

    bool operator==(const AppVersionChange &) const = default;
};

} // namespace Orvane
