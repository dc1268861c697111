#pragma once

#include <QString>

#include <functional>

namespace Orvane {

// What a tab calls to validate a keyword as an idea.
using ValidateAction = std::function<void(const QString &keyword)>;

} // namespace Orvane
