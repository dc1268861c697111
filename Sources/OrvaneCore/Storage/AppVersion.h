#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <optional>

namespace Orvane {

// The version and build of the running programs, or of the data as the stamp file records it.
struct AppVersion {
    QString version;
    QString build;

    // The compiled-in version and build; none when either is empty.
    static std::optional<AppVersion> current();
    // The pair, or none when either text is empty.
    static std::optional<AppVersion> make(const QString &version, const QString &build);

    // "1.4 (120)", as the settings show it.
    QString label() const;

    // The stamp form: {"version":"1.4","build":"120"}, compact, nothing else.
    QByteArray encode() const;
    // Both members must be strings; other members are ignored. None otherwise.
    static std::optional<AppVersion> decode(const JSONValue &json);

    bool operator==(const AppVersion &) const = default;
};

// Build numbers are dotted lists of integers: "45" and "45.0" are the same build, "10" is
// newer than "9", and a part that is not an integer counts as 0.
class BuildNumber final {
public:
    BuildNumber() = delete;

    // Negative when `left` is older, 0 when the same, positive when newer.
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

    // Every change but Unchanged runs the steps, a downgrade and a first run included.
    bool needsUpgradeSteps() const { return kind != Kind::Unchanged; }

    bool operator==(const AppVersionChange &) const = default;
};

} // namespace Orvane
