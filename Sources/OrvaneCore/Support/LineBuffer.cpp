#include "Support/LineBuffer.h"

namespace Orvane {

std::vector<QByteArray> LineBuffer::append(const QByteArray &chunk)
{
    std::vector<QByteArray> lines;
    QMutexLocker locker(&m_lock);
    m_buffer.append(chunk);
    qsizetype start = 0;
    for (qsizetype end = m_buffer.indexOf('\n', m_scanned); end >= 0;
         end = m_buffer.indexOf('\n', start)) {
        qsizetype length = end - start;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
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
