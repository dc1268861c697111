#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>

namespace Orvane {

// Where a screen hands listing texts of one locale to an open listing editor instead of taking
// its own route; absent where no editor is around. The receiver loads the locale, writes the
// fields ("title" counts as "name"), saves the draft and tells the user; it never fails.
struct ListingDraftSink {
    std::function<QCoro::Task<>(QString locale, std::map<QString, QString> fields)> receive;
};

} // namespace Orvane
