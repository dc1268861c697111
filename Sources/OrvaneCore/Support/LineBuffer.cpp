#include "Support/LineBuffer.h"

#include <utility>

namespace Orvane {

std::vector<QByteArray> LineBuffer::append(QByteArray chunk)
{
    std::vector<QByteArray> lines;
    QMutexLocker locker(&m_lock);
    if (m_buffer.isEmpty())
        m_buffer = std::move(chunk);
    else
        m_buffer.append(chunk);
    qsizetype start = 0;
    for (qsizetype end = m_buffer.indexOf('\n', m_scanned); end >= 0;
         end = m_buffer.indexOf('\n', start)) {
        qsizetype length = end - start;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        if (length > 0 && start == 0 && end + 1 == m_buffer.size()) {
            // The buffer is this one line (an engine answer, as a rule): it is cut to the line
            // in place rather than copied.
            QByteArray line = std::exchange(m_buffer, QByteArray());
            line.truncate(length);
            lines.push_back(std::move(line));
            m_scanned = 0;
            return lines;
        }
        if (length > 0)
            lines.push_back(m_buffer.mid(start, length));
        start = end + 1;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    m_scanned = m_buffer.size();
    return lines;
}

} // namespace Orvane
