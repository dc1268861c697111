#pragma once

#include "Rules/FigureText.h"
#include "Support/StrictJSON.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// The shape the conversion and paywall answers share: figures read by a key table, the "daily"
// and "groups" rows around them, and the CSV cells of both. Each answer keeps its own order of
// members, so the first failing member is still the one it names.
namespace Orvane::AnalyticsSeries {

// One optional figure of a metrics record: its JSON key and its member.
template <typename Metrics> struct Figure {
    const char *key;
    std::optional<double> Metrics::*member;
};

// One flag of a day: its JSON key and its member.
template <typename Day> struct Flag {
    const char *key;
    bool Day::*member;
};

inline QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Every figure in table order: any JSON number; missing or null is absent.
template <typename Metrics, std::size_t N>
Metrics figures(const StrictObject &object, const std::array<Figure<Metrics>, N> &table)
{
    Metrics metrics;
    for (const Figure<Metrics> &figure : table)
        metrics.*figure.member = object.optionalNumber(QString::fromLatin1(figure.key));
    return metrics;
}

// The figures' cells in table order: empty when absent, else the shortest decimal text.
template <typename Metrics, std::size_t N>
QStringList figureCells(const Metrics &metrics, const std::array<Figure<Metrics>, N> &table)
{
    QStringList cells;
    cells.reserve(qsizetype(N));
    for (const Figure<Metrics> &figure : table)
        cells.append(FigureText::cell(metrics.*figure.member));
    return cells;
}

// "daily": of each element its "date", then its flags in order, then its figures (read by the
// day's metrics type), all from the element's own object.
template <typename Day, std::size_t N>
std::vector<Day> days(const StrictObject &root, const std::array<Flag<Day>, N> &flags)
{
    return root.objects(QStringLiteral("daily"), [&flags](const StrictObject &element) {
        Day day;
        day.date = element.string(QStringLiteral("date"));
        for (const Flag<Day> &flag : flags)
            day.*flag.member = element.boolean(QString::fromLatin1(flag.key));
        day.metrics = decltype(day.metrics)::decode(element);
        return day;
    });
}

// A day's cells: its date, then its flags in order.
template <typename Day, std::size_t N>
QStringList dayCells(const Day &day, const std::array<Flag<Day>, N> &flags)
{
    QStringList cells{day.date};
    for (const Flag<Day> &flag : flags)
        cells.append(flagText(day.*flag.member));
    return cells;
}

// "groups": of each element its "key", then its figures.
template <typename Group> std::vector<Group> groups(const StrictObject &root)
{
    return root.objects(QStringLiteral("groups"), [](const StrictObject &element) {
        Group group;
        group.key = element.string(QStringLiteral("key"));
        group.metrics = decltype(group.metrics)::decode(element);
        return group;
    });
}

} // namespace Orvane::AnalyticsSeries
