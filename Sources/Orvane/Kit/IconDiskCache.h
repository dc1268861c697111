#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <optional>

namespace Orvane {

// The icons drawn on earlier starts, kept in one file across starts so the first frame finds
// them drawn instead of parsing and rendering their SVGs. An entry's key is what was drawn (the
// drawing's own text, with its colour and stroke, and the size in pixels), so a changed drawing
// or size is simply not found; the file also names the Qt version that drew it, and each entry
// carries a checksum of its key and pixels. A file from another version, one that can't be read
// whole or with any entry that fails its checksum is dropped and drawn afresh, and so is
// anything at the path but a regular file (a link, a FIFO, a device), which a save replaces
// with a file of its own. A save writes the drawings this start used, so the file holds what
// the last start showed.
class IconDiskCache final {
public:
    // The file is read on the first look-up, not here.
    explicit IconDiskCache(QString path);

    static QByteArray keyOf(const QByteArray &drawing, int pixels);

    std::optional<QImage> find(const QByteArray &key);
    // Keeps a drawing for the next save.
    void insert(const QByteArray &key, const QImage &image);
    bool isDirty() const { return m_dirty; }
    // Writes the drawings found or added since the file was read (beside it, then renamed over
    // it) when one was added; false when it could not be written.
    bool save();

    QString path() const { return m_path; }
    int count() const;
    QList<QByteArray> keys() const { return m_images.keys(); }

private:
    void read();

    QString m_path;
    bool m_read = false;
    bool m_dirty = false;
    QHash<QByteArray, QImage> m_images;
    QSet<QByteArray> m_used;
};

} // namespace Orvane
