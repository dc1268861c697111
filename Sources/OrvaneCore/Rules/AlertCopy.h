#pragma once

#include <QString>

#include <cstdint>
#include <map>

// Words one watch event of a sync as a short title and a one-line body.
namespace Orvane::AlertCopy {

struct Text {
    QString title;
    QString body;
    bool operator==(const Text &) const = default;
};

// `type` is the event's type word ("chart_entered"), `subject` its app, keyword or chart,
// `detail` its detail text; `appNames` names apps that the subject gives only by id.
Text make(const QString &type, const QString &subject, const QString &detail,
          const std::map<std::int64_t, QString> &appNames);

} // namespace Orvane::AlertCopy
