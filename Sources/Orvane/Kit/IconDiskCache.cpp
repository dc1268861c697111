/*
 * Keeps drawn images in a hash and stores them in one checksummed binary file. find() and insert()
 * first call read(), which tries the file once and takes over its entries only if all of it
 * parses, so a bad file leaves the hash empty. Both mark their key as used; save() writes just the
 * used entries, and only after an insert has set the dirty flag. read() and save() must keep the
 * same field order and stream version.
 */
#include "Kit/IconDiskCache.h"

#include "Support/PrivateFile.h"
#include "Support/RegularFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace Orvane {

namespace {

constexpr quint32 magic = 0x4F564943; // "OVIC"
// Each entry carries a checksum since version 2; a file of version 1 is simply drawn afresh.
constexpr quint32 version = 2;
// A file no start would write: past it the file is taken for damaged, not read.
constexpr qint32 largestEntryCount = 100'000;
// At 4 bytes a pixel, a square image of this side takes 64 MiB, as much as the whole file may
// hold.
constexpr qint32 largestSide = 4096;
constexpr qint64 largestFileBytes = 64 * 1024 * 1024;

QByteArray drawnBy()
{
    // qVersion() is the version of the Qt library running now, so a library update drops the file
    // even when the program was not rebuilt.
    return QByteArrayLiteral("Qt ") + qVersion();
}

// Of everything an entry holds, so a damaged key, size or pixel drops the file.
QByteArray checksumOf(const QByteArray &key, const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // QDataStream writes the key with its length, so the bytes of the key can't run into those of
    // the size.
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << key << qint32(image.width()) << qint32(image.height()) << double(image.devicePixelRatio());
    hash.addData(header);
    // Hashes width * 4 bytes a row, which needs a 4-byte pixel format; insert() converts to one
    // and read() creates one.
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)),
                                    qsizetype(image.width()) * 4));
    return hash.result();
}

} // namespace

IconDiskCache::IconDiskCache(QString path) : m_path(std::move(path)) {}

QByteArray IconDiskCache::keyOf(const QByteArray &drawing, int pixels)
{
    // A digest keeps each key at 20 bytes, however long the SVG text is.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(drawing);
    hash.addData(QByteArray::number(pixels));
    return hash.result();
}

std::optional<QImage> IconDiskCache::find(const QByteArray &key)
{
    read();
    const auto found = m_images.constFind(key);
    if (found == m_images.constEnd())
        return std::nullopt;
    // A hit marks the entry for the next save but doesn't set the dirty flag, so a start that
    // finds every icon leaves the file untouched.
    m_used.insert(key);
    return *found;
}

void IconDiskCache::insert(const QByteArray &key, const QImage &image)
{
    // Must come before the insert: read() replaces the whole hash and would throw the new image
    // away.
    read();
    m_images.insert(key, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    m_used.insert(key);
    m_dirty = true;
}

int IconDiskCache::count() const
{
    return int(m_images.size());
}

void IconDiskCache::read()
{
    if (m_read)
        return;
    // Set before the attempt, so a missing or damaged file is not tried again on every look-up.
    m_read = true;
    // Read at start on the GUI thread: never through a link, never waiting on a FIFO, bounded.
    const RegularFile::Contents file =
        RegularFile::read(m_path, largestFileBytes, RegularFile::Links::Refuse);
    if (!file.isRead())
        return;
    QDataStream in(file.bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 fileMagic = 0;
    quint32 fileVersion = 0;
    QByteArray fileDrawnBy;
    qint32 entries = 0;
    in >> fileMagic >> fileVersion >> fileDrawnBy >> entries;
    if (in.status() != QDataStream::Ok || fileMagic != magic || fileVersion != version ||
        fileDrawnBy != drawnBy() || entries < 0 || entries > largestEntryCount)
        return;
    // Filled apart from m_images, so that a failure at a later entry leaves nothing half loaded.
    QHash<QByteArray, QImage> images;
    images.reserve(entries);
    for (qint32 i = 0; i < entries; ++i) {
        QByteArray key;
        qint32 width = 0;
        qint32 height = 0;
        double ratio = 1.0;
        in >> key >> width >> height >> ratio;
        if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > largestSide ||
            height > largestSide)
            return;
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        const qsizetype bytes = qsizetype(width) * 4;
        for (int y = 0; y < height; ++y) {
            if (in.readRawData(reinterpret_cast<char *>(image.scanLine(y)), int(bytes)) != bytes)
                return;
        }
        // Must precede the checksum, which takes the ratio from the image.
        image.setDevicePixelRatio(ratio);
        QByteArray checksum;
        in >> checksum;
        if (in.status() != QDataStream::Ok || checksum != checksumOf(key, image))
            return;
        images.insert(key, image);
    }
    // Bytes left over after the last entry also reject the file.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return;
    m_images = std::move(images);
}

bool IconDiskCache::save()
{
    if (!m_dirty)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << version << drawnBy() << qint32(m_used.size());
    // Every used key is in m_images, because find() marks only hits, insert() stores the image
    // first, and nothing removes entries. The look-up below therefore never creates an empty
    // image.
    for (const QByteArray &key : std::as_const(m_used)) {
        const QImage &image = m_images[key];
        out << key << qint32(image.width()) << qint32(image.height())
            << double(image.devicePixelRatio());
        for (int y = 0; y < image.height(); ++y)
            out.writeRawData(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
        out << checksumOf(key, image);
    }
    if (out.status() != QDataStream::Ok)
        return false;
    // A new file renamed over the path: whatever stood there (a link to someone's file, a FIFO,
    // a device) is replaced, never written through.
    try {
        RegularFile::replace(m_path, bytes, RegularFile::Links::Refuse);
    } catch (const PrivateFileError &error) {
        qWarning("Orvane: the drawn icons were not kept: %s", qPrintable(error.description()));
        return false;
    }
    // Cleared only after the file is in place, so a failed save is tried again by the next call.
    m_dirty = false;
    return true;
}

} // namespace Orvane
