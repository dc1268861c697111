#pragma once

#include <QString>

namespace Orvane {

// The path of the running program's executable.
QString runningExecutable();

} // namespace Orvane
