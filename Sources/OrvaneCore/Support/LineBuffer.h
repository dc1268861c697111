#pragma once

#include <QByteArray>
#include <QMutex>

#include <vector>

namespace Orvane {

// Frames a child process's output into lines: feed it chunks as they arrive and it returns the
// complete lines, without their line feed (and one carriage return before it), skipping empty
// ones. Bytes after the last line feed wait for the next chunk; a line has no length limit,
// and a line of megabytes is scanned once however many chunks bring it. Thread-safe.
class LineBuffer final {
public:
    std::vector<QByteArray> append(const QByteArray &chunk);

private:
    QMutex m_lock;
    QByteArray m_buffer;
    // How far m_buffer is known to hold no line feed.
    qsizetype m_scanned = 0;
};

} // namespace Orvane
