#pragma once

#include "Support/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt texts and JSON values (gtest finds these by argument lookup).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *out << ", ";
        PrintTo(list[i], out);
    }
    *out << ']';
}

// For failure messages (`EXPECT_TRUE(...) << text`).
inline std::ostream &operator<<(std::ostream &out, const QString &text)
{
    return out << text.toStdString();
}

namespace Orvane {

inline void PrintTo(const JSONValue &value, std::ostream *out)
{
    *out << value.serialize().left(2000).toStdString();
}

} // namespace Orvane
