#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

// One compared app of the keyword overlap: the words of its title and subtitle, as the engine
// split them.
struct AppTerms {
    std::int64_t id = 0;
    QString name;
    // Filled in from the app rows after the overlap answer.
    std::optional<QString> icon;
    QStringList terms;

    bool operator==(const AppTerms &) const = default;
};

} // namespace Orvane
