#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

namespace Orvane {

// The last 4096 bytes of a child process's error output, kept for the text of an unexpected
// exit. Thread-safe: chunks may arrive while the text is read.
class StderrTail final {
public:
    static constexpr qsizetype capacity = 4096;

    void append(const QByteArray &chunk);
    // The last three non-empty lines joined by spaces; invalid UTF-8 left by the cut is replaced.
    QString text() const;

private:
    mutable QMutex m_lock;
    QByteArray m_data;
};

} // namespace Orvane
