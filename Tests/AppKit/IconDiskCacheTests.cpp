/*
 * Checks that drawings saved by one IconDiskCache come back unchanged from a later one at the same
 * path, and that a file it cannot read as its own is dropped and replaced. A new cache object
 * plays a new start of the program: it reads the file, takes drawings through find and insert, and
 * writes them with save. Keys come from keyOf, out of the drawing's text and a pixel size. The
 * last test goes through Icons, whose kept file is shared by the whole program, so it ends by
 * naming no file.
 */
#include "KitTestSupport.h"

#include "Kit/IconDiskCache.h"
#include "Kit/Icons.h"

#include "Support/HostileFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Draws a filled circle with soft edges, so the image holds clear, edge and filled pixels. The
// ratio is set after painting, which keeps the circle in raw pixels: for side 18 it spans 1.5 to
// 16.5 whatever the ratio.
QImage drawing(QRgb fill, int side, qreal ratio)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(fill));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1.5, 1.5, side - 3, side - 3));
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

TEST_F(KitTest, IconDiskCacheKeepsDrawingsAcrossStartsPixelForPixel)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nested/icons"));
    const QByteArray small = IconDiskCache::keyOf("<svg a/>", 18);
    const QByteArray large = IconDiskCache::keyOf("<svg a/>", 36);
    // One half-transparent drawing and one solid one at ratio 2, so alpha and ratio both have to
    // survive the file.
    const QImage one = drawing(0x801F66E5, 18, 1.0);
    const QImage two = drawing(0xFF171717, 36, 2.0);
    {
        IconDiskCache cache(path);
        EXPECT_FALSE(cache.find(small));
        cache.insert(small, one);
        cache.insert(large, two);
        ASSERT_TRUE(cache.save());
        EXPECT_FALSE(cache.isDirty());
    }

    IconDiskCache next(path);
    const std::optional<QImage> foundOne = next.find(small);
    const std::optional<QImage> foundTwo = next.find(large);
    ASSERT_TRUE(foundOne && foundTwo);
    EXPECT_EQ(*foundOne, one);
    EXPECT_EQ(*foundTwo, two);
    EXPECT_EQ(foundTwo->devicePixelRatio(), 2.0);
    // Another drawing, or the same one at another size, is not found.
    EXPECT_FALSE(next.find(IconDiskCache::keyOf("<svg b/>", 18)));
    EXPECT_FALSE(next.find(IconDiskCache::keyOf("<svg a/>", 27)));

    // A save keeps what this start used: a drawing no longer shown leaves the file.
    IconDiskCache third(path);
    // Looking up large counts as using it, while small is not asked for. The save below therefore
    // writes large and the new b drawing, two entries, and small is gone for the fourth cache.
    ASSERT_TRUE(third.find(large));
    third.insert(IconDiskCache::keyOf("<svg b/>", 18), one);
    ASSERT_TRUE(third.save());
    IconDiskCache fourth(path);
    EXPECT_TRUE(fourth.find(large));
    EXPECT_TRUE(fourth.find(IconDiskCache::keyOf("<svg b/>", 18)));
    EXPECT_FALSE(fourth.find(small));
    EXPECT_EQ(fourth.count(), 2);
}

TEST_F(KitTest, IconDiskCacheDropsAFileItCantTrustAndDrawsAfresh)
{
    const QByteArray key = IconDiskCache::keyOf("<svg a/>", 18);
    const QImage image = drawing(0xFF1F66E5, 18, 1.0);
    struct Case {
        const char *name;
        // Changes the good file at path in one way. The lambdas return void, which ASSERT_* needs,
        // and a failed ASSERT in one leaves that lambda, not the test.
        std::function<void(const QString &path)> damage;
    };
    const Case cases[] = {
        {"cut short",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(file.size() - 10));
         }},
        {"with bytes past its end",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         }},
        {"drawn by another Qt",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             // The file holds this text as plain bytes. Nines of the same length take its place,
             // so the sizes and positions of what follows stay right and the version text is the
             // one thing that differs.
             const QByteArray version = QByteArrayLiteral("Qt ") + qVersion();
             const qsizetype at = bytes.indexOf(version);
             ASSERT_GE(at, 0);
             bytes.replace(at, version.size(), QByteArray(version.size(), '9'));
             // readAll left the position at the end, so without the seek the bytes would be added
             // after the old ones.
             file.seek(0);
             file.write(bytes);
         }},
        {"not a cache",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(64, '\xff'));
         }},
        // Well formed, but every pixel white: the sidebar would show white squares.
        {"with its pixels changed",
         [&](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             // The pixels as they lie in memory, 18 * 18 * 4 = 1296 bytes, are looked up in the
             // file. This works while the cache stores them uncompressed; otherwise indexOf gives
             // -1 and the ASSERT stops the damage.
             const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
             const qsizetype at = bytes.indexOf(pixels);
             ASSERT_GE(at, 0);
             bytes.replace(at, pixels.size(), QByteArray(pixels.size(), '\xff'));
             file.seek(0);
             file.write(bytes);
         }},
        // The layout before entries had checksums.
        {"written by the earlier version", [&](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             QDataStream out(&file);
             // Pins how the stream encodes its values, so the bytes written here stay the same
             // under a newer Qt.
             out.setVersion(QDataStream::Qt_6_0);
             out << quint32(0x4F564943) << quint32(1) << (QByteArrayLiteral("Qt ") + qVersion())
                 << qint32(1) << key << qint32(image.width()) << qint32(image.height()) << 1.0;
             out.writeRawData(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("icons"));
        {
            IconDiskCache cache(path);
            cache.insert(key, image);
            ASSERT_TRUE(cache.save());
        }
        c.damage(path);
        {
            IconDiskCache damaged(path);
            EXPECT_FALSE(damaged.find(key));
            EXPECT_EQ(damaged.count(), 0);
            // Drawn afresh, the drawing is kept again for the next start.
            damaged.insert(key, image);
            ASSERT_TRUE(damaged.save());
        }
        IconDiskCache next(path);
        const std::optional<QImage> found = next.find(key);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, image);
    }
}

TEST_F(KitTest, IconDiskCacheReplacesWhateverElseStandsAtItsPathAndNeverWritesThroughIt)
{
    const QByteArray key = IconDiskCache::keyOf("<svg a/>", 18);
    const QImage image = drawing(0xFF1F66E5, 18, 1.0);
    // The thing at the path is set up by make before the cache first reads there; a kind that
    // cannot be made is printed with its reason and passed over.
    for (const Hostile kind : everyHostile) {
        SCOPED_TRACE(nameOf(kind));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cache/icons"));
        HostilePath hostile;
        if (!hostile.make(kind, path, folder.filePath(QStringLiteral("user")))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        {
            const FifoGuard guard(path, 20);
            IconDiskCache cache(path);
            EXPECT_FALSE(cache.find(key));
            EXPECT_FALSE(guard.fired()) << "the read waited on the FIFO";
            cache.insert(key, image);
            ASSERT_TRUE(cache.save());
        }
        EXPECT_TRUE(isRegularFile(path));
        hostile.expectUntouched();
        IconDiskCache next(path);
        const std::optional<QImage> found = next.find(key);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, image);
    }

    // A folder at the path is left as it is, and the drawings are not kept.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("icons"));
    // The folder inside makes the one at the path non-empty, so its loss would show.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    IconDiskCache cache(path);
    cache.insert(key, image);
    EXPECT_FALSE(cache.save());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

TEST_F(KitTest, IconsAreDrawnOnceAndThenReadFromTheKeptFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("icons"));
    const QColor accent(0x1F66E5);
    Icons::keepAcrossStarts(path);
    const QImage drawn = Icons::pixmap(Icon::Gearshape, 31, accent, Icons::Weight::Medium).toImage();
    ASSERT_TRUE(Icons::saveKeptDrawings());
    {
        IconDiskCache written(path);
        // Rebuilds the key that Icons must have used, from what Icons::drawing returns and the
        // size 31. If Icons made its keys in another way, the lookup would fail here.
        const std::optional<QImage> kept =
            written.find(IconDiskCache::keyOf(Icons::drawing(Icon::Gearshape, accent, Icons::Weight::Medium), 31));
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, drawn);
    }

    // What the file holds is what a later start shows, without drawing it again: a marker kept
    // under an icon's key comes back in its place, at the asked pixel ratio.
    const QImage marker = drawing(0xFFE5331F, 46, 1.0);
    {
        IconDiskCache seeded(path);
        // 46 is 23 * 2.0, the size in pixels of the clock asked for below. The red circle cannot
        // be mistaken for a clock drawn in the blue accent.
        seeded.insert(IconDiskCache::keyOf(Icons::drawing(Icon::Clock, accent), 46), marker);
        ASSERT_TRUE(seeded.save());
    }
    // Naming the path again makes Icons take up the file anew, now with the marker in it; the file
    // did not hold one the first time.
    Icons::keepAcrossStarts(path);
    const QPixmap shown = Icons::pixmap(Icon::Clock, 23, accent, Icons::Weight::Regular, 2.0);
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    QImage plain = shown.toImage();
    plain.setDevicePixelRatio(1.0);
    EXPECT_EQ(plain, marker);
    // The rest of the program's tests draw without a file.
    Icons::keepAcrossStarts(QString());
}
