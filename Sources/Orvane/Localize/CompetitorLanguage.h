#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// A watched competitor with the upper-case language codes its app lists.
struct CompetitorLanguage {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> icon;
    QSet<QString> languages;
    bool operator==(const CompetitorLanguage &) const = default;
};

} // namespace Orvane
