/*
 * Keeps a bounded tail of bytes under a lock and decodes it only on request.
 */
#include "Support/StderrTail.h"

#include <QStringList>

namespace Orvane {

void StderrTail::append(const QByteArray &chunk)
{
    QMutexLocker locker(&m_lock);
    // Such a chunk displaces everything held: 5000 bytes leave just their last 4096.
    if (chunk.size() >= capacity) {
        m_data = chunk.right(capacity);
        return;
    }
    m_data.append(chunk);
    if (m_data.size() > capacity)
        m_data.remove(0, m_data.size() - capacity);
}

QString StderrTail::text() const
{
    QByteArray data;
    {
        // Only the copy is locked, so decoding doesn't hold up append().
        QMutexLocker locker(&m_lock);
        data = m_data;
    }
    const QStringList pieces = QString::fromUtf8(data).split(u'\n', Qt::SkipEmptyParts);
    return pieces.mid(qMax<qsizetype>(0, pieces.size() - 3)).join(u' ');
}

} // namespace Orvane
