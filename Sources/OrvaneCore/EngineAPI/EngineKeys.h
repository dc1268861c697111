#pragma once

#include <QString>

// The argument and answer keys that more than one tool shares, each spelt once here; a key only
// one tool knows stays beside that tool's request.
namespace Orvane::EngineKeys {

inline const QString appID = QStringLiteral("app_id");
inline const QString appIDs = QStringLiteral("app_ids");
inline const QString app = QStringLiteral("app");
inline const QString country = QStringLiteral("country");
inline const QString keyword = QStringLiteral("keyword");
inline const QString keywords = QStringLiteral("keywords");
inline const QString limit = QStringLiteral("limit");
inline const QString locale = QStringLiteral("locale");
inline const QString batchID = QStringLiteral("batch_id");
inline const QString competitorIDs = QStringLiteral("competitor_ids");
inline const QString targetAppID = QStringLiteral("target_app_id");

// How a request writes the app ids under these keys: every tool takes both, and each request
// sends the one its screen was built to send (decimal text unless it says otherwise).
enum class IDForm { Text, Integer };

} // namespace Orvane::EngineKeys
