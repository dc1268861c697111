#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// An app's store profile as the engine describes it: the first-run reveal shows it, and the
// tracking tab seeds keyword ideas from its name, subtitle and category.
struct AppProfile {
    QString name;
    std::optional<QString> subtitle;
    QString developer;
    // An image address exactly as the engine gave it.
    std::optional<QString> icon;
    std::optional<QString> category;
    std::optional<double> rating;
    std::optional<double> ratingCount;
    QStringList screenshots;
    // Upper-case codes ("EN", "DE").
    QStringList languages;

    bool operator==(const AppProfile &) const = default;
};

} // namespace Orvane
