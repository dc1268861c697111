#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

// The sidebar's groups of screens, in their order.
class RouteGroup final {
public:
    enum Value { Workspace, Intelligence, Business, Setup };

    constexpr RouteGroup(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<RouteGroup, 4> &allCases();
    // The heading ("Workspace", ...), case-sensitive.
    static std::optional<RouteGroup> fromRawValue(const QString &rawValue);
    QString rawValue() const;
    QString id() const { return rawValue(); }

private:
    Value m_value;
};

// The screens, one shown at a time; the id is stored under "route".
class Route final {
public:
    enum Value {
        Overview,
        Chat,
        ScheduledTasks,
        Research,
        Keywords,
        Competitors,
        Reviews,
        Opportunities,
        Analytics,
        Ads,
        Integrations,
        Settings,
    };

    constexpr Route(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<Route, 12> &allCases();
    // Case-sensitive.
    static std::optional<Route> fromRawValue(const QString &rawValue);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The name shown in the sidebar and menus.
    QString title() const;
    RouteGroup group() const;
    bool isComingSoon() const { return m_value == Analytics || m_value == Ads; }

private:
    Value m_value;
};

// The listing version whose before/after impact a screen asks to open.
struct ListingImpactRequest {
    std::int64_t appID = 0;
    std::int64_t versionID = 0;
    QString storefront;

    bool operator==(const ListingImpactRequest &) const = default;
};

} // namespace Orvane

template <> struct std::hash<Orvane::Route> {
    size_t operator()(Orvane::Route route) const noexcept
    {
        return std::hash<int>()(int(Orvane::Route::Value(route)));
    }
};
