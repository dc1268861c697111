#pragma once

#include "Support/EnumTable.h"

#include <QSizeF>
#include <QString>
#include <vector>

#include <array>
#include <functional>
#include <optional>

namespace Orvane {

// The five mascots, one per area of the application; the state keeps the latest mood of each.
class Bot final : public RawEnum<Bot> {
public:
    enum Value { Scope, Tune, Watch, Echo, Scout };
    static constexpr auto rawValues = enumTable<Value>(
        {{Scope, "scope"}, {Tune, "tune"}, {Watch, "watch"}, {Echo, "echo"}, {Scout, "scout"}});

    constexpr Bot(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString id() const { return rawValue(); }
    // The raw value capitalised, except Scout, who is called "Zip".
    QString name() const;

    // ORVANE_BOT_DEBUG present in the environment (any value), read once per process: every
    // mood change is then written to standard error.
    static bool debug();

    // Shapes, in one design space (y down, units between 44 and 360): the silhouette's path
    // data, the eyes' centres with their tilts (degrees, clockwise; the viewer's left eye
    // first) and the eyes' design size.
    struct Eye {
        double x = 0;
        double y = 0;
        double tilt = 0;
        bool operator==(const Eye &) const = default;
    };
    QString pathData() const;
    const std::vector<Eye> &eyes() const;
    QSizeF eyeSize() const;

private:
    Value m_value;
};

} // namespace Orvane

template <> struct std::hash<Orvane::Bot> {
    size_t operator()(Orvane::Bot bot) const noexcept
    {
        return std::hash<int>()(int(Orvane::Bot::Value(bot)));
    }
};
