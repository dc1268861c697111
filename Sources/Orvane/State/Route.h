/*
 * Wraps two plain enums, the screens and their groups, in small value classes that carry a text id
 * for each value. A route converts to and from its enumerator implicitly, so it can be switched on
 * and compared directly, and it leads to its title and group. The hash at the end lets routes be
 * keys in unordered containers.
 */
#pragma once

#include "Support/EnumTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

// The sidebar's groups of screens, in their order.
class RouteGroup final : public RawEnum<RouteGroup> {
public:
    enum Value { Workspace, Intelligence, Business, Setup };
    // The heading, case-sensitive.
    static constexpr auto rawValues = enumTable<Value>({{Workspace, "Workspace"},
                                                        {Intelligence, "Intelligence"},
                                                        {Business, "Business"},
                                                        {Setup, "Setup"}});

    // Implicit on purpose of use: a function returning RouteGroup can return a bare enumerator.
    constexpr RouteGroup(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The id is the heading itself, so rewording a heading changes the id too.
    QString id() const { return rawValue(); }

private:
    Value m_value;
};

// The screens, one shown at a time; the id is stored under "route".
class Route final : public RawEnum<Route> {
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
    // Case-sensitive.
    static constexpr auto rawValues = enumTable<Value>({{Overview, "overview"},
                                                        {Chat, "chat"},
                                                        {ScheduledTasks, "scheduledTasks"},
                                                        {Research, "research"},
                                                        {Keywords, "keywords"},
                                                        {Competitors, "competitors"},
                                                        {Reviews, "reviews"},
                                                        {Opportunities, "opportunities"},
                                                        {Analytics, "analytics"},
                                                        {Ads, "ads"},
                                                        {Integrations, "integrations"},
                                                        {Settings, "settings"}});

    constexpr Route(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Unlike title(), this is the stored form: ScheduledTasks gives "scheduledTasks", not
    // "Scheduled Tasks". Changing an id means a value stored earlier no longer matches it.
    QString id() const { return rawValue(); }
    // The name shown in the sidebar and menus.
    QString title() const;
    RouteGroup group() const;
    // Names the screens one by one instead of asking group(), so a screen added to the Business
    // group is not marked by that alone.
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
        // Hashes the enumerator's number, so equal routes hash alike. The number shifts when
        // enumerators are reordered, so it is no substitute for id() in storage.
        return std::hash<int>()(int(Orvane::Route::Value(route)));
    }
};
