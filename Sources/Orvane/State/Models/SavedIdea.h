#pragma once

#include "Support/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace Orvane {

// An app idea the user kept, in the list under "savedIdeas" of the app's suite.
struct SavedIdea {
    QUuid id = QUuid::createUuid();
    QString keyword;
    QString country;
    std::optional<double> score;
    QString summary;
    QDateTime saved;
    QString note;

    bool operator==(const SavedIdea &) const = default;

    JSONValue encode() const;
    static std::optional<SavedIdea> decode(const JSONValue &value);
};

} // namespace Orvane
