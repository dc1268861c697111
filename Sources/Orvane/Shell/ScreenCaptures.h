#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace Orvane {

// The developer capture modes that write PNGs of screens from fixture files, light then dark,
// and end the application. Nothing here touches the engine or the user's data.
namespace ScreenCaptures {

// Runs the capture that `variable` switches on: true when this build has it (its failures
// go to standard error), false for one it cannot carry out.
bool run(const QString &variable, const QProcessEnvironment &environment);

} // namespace ScreenCaptures

} // namespace Orvane
