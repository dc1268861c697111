#pragma once

#include <QByteArray>
#include <QMutex>

#include <vector>

namespace Orvane {

// Frames a child process's output into whole lines, without the line feed (and one carriage
// return before it), skipping empty ones. A line has no length limit and is scanned only once,
// however many chunks bring it. Thread-safe.
class LineBuffer final {
public:
    // A chunk handed over whole (moved in) that is one complete line becomes that line
    // without a copy.
    std::vector<QByteArray> append(QByteArray chunk);

private:
    QMutex m_lock;
    QByteArray m_buffer;
    // How far m_buffer is known to hold no line feed.
    qsizetype m_scanned = 0;
};

} // namespace Orvane
