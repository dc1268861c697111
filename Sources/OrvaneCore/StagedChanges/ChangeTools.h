#pragma once

#include <QSet>
#include <QString>

// The engine's tool names that stage proposals, and those that write or settle on the user's
// behalf: the chat keeps the second set away from the AI model, so only the user triggers them.
namespace Orvane::ChangeTools {

const QSet<QString> &propose();
const QSet<QString> &approval();


} // namespace Orvane::ChangeTools
