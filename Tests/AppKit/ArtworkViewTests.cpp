/*
 * Checks the app icon, the name cell and the artwork image as they are drawn, with downloads going
 * to a local server instead of the real artwork host. A test queues a PNG of one colour under a
 * path and builds a widget with the matching address. The cache fetches it from the local server,
 * and the test waits for the widget's state before it samples pixels. Responses have to be queued
 * before the widget that asks for them is shown. The cache, its folder and the server belong to
 * the fixture, so no image carries over between tests.
 */
#include "KitTestSupport.h"

#include "Kit/AppIcon.h"
#include "Kit/AppNameCell.h"
#include "Kit/ArtworkCache.h"
#include "Kit/ArtworkImage.h"
#include "Kit/ThemedLabel.h"
#include "Support/LocalHttpServer.h"

#include <QBuffer>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// One flat colour, encoded in memory. PNG is lossless, so a pixel sampled inside the drawn image
// can be compared with the colour given here.
QByteArray png(QColor color, QSize size = {64, 64})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The address names the real host, but the cache's endpoint set in SetUp sends the request to the
// local server, where the path alone picks the response.
QString artwork(const QString &path)
{
    return QStringLiteral("https://is1-ssl.mzstatic.com") + path;
}

// The artwork host: a local server behind a cache of the test's own.
class ArtworkViewTest : public KitTest {
protected:
    // delayMs holds back the start of the response, which keeps a widget in its loading state long
    // enough to observe, or makes one answer arrive after another.
    void serve(const QString &path, QColor color, QSize size = {64, 64}, int delayMs = 0)
    {
        LocalHttpServer::Response response = LocalHttpServer::Response::text(200, png(color, size), "image/png");
        response.headDelayMs = delayMs;
        server.enqueue(path, response);
    }

    // The order of these members matters: the cache takes its path from the folder, so the folder
    // comes first, and on destruction the cache goes before the server and the folder.
    TempDir disk;
    LocalHttpServer server;
    ArtworkCache cache{disk.file("artwork")};
    void SetUp() override
    {
        KitTest::SetUp();
        cache.setEndpointForTesting(server.url());
    }
};

TEST(AppIconLetterTest, FirstCharacterOfTheTrimmedNameUpperCased)
{
    // The first character is what a reader sees as one, not one code unit: a flag is two code
    // points, and "e" with a combining accent keeps the accent when upper-cased. A name of blanks
    // gives no letter.
    const std::pair<const char *, const char *> cases[] = {
        {"spark", "S"},   {"  \tzeta  ", "Z"}, {"Émile", "É"}, {"émile", "É"}, {"", ""},
        {"   ", ""},     {"\t \t", ""},       {"7 Minute", "7"}, {"😀 Smile", "😀"},
        {"🇫🇷 Paris", "🇫🇷"}, {"e\u0301clair", "E\u0301"},
    };
    for (const auto &[name, letter] : cases)
        EXPECT_EQ(AppIcon::initial(QString::fromUtf8(name)), QString::fromUtf8(letter)) << name;
}

TEST_F(ArtworkViewTest, IconWithoutAnAddressShowsItsLetterOnAPlainSquare)
{
    // At size 40 the ratios come out as a corner radius of 9 and a letter size of 16.8.
    EXPECT_DOUBLE_EQ(40 * AppIcon::radiusRatio, 9);
    EXPECT_DOUBLE_EQ(40 * AppIcon::letterRatio, 16.8);
    // Text that is no address is treated like a missing one: no loading state and, as checked at
    // the end, no request.
    for (const std::optional<QString> &url : {std::optional<QString>(), std::optional<QString>("not an address")}) {
        AppIcon icon(url, QStringLiteral("Spark"), 40, nullptr, &cache);
        icon.show();
        EXPECT_FALSE(icon.isLoading());
        EXPECT_FALSE(icon.hasImage());
        EXPECT_EQ(icon.size(), QSize(40, 40));
        const QImage image = picture(icon);
        // This point is near the left edge at mid height, clear of the centred letter, so it shows
        // the plain square. The corner pixel below lies outside the rounding.
        EXPECT_EQ(rgbAt(image, {6, 20}), 0xF8F8F8u) << "surfaceSecondary";
        EXPECT_NE(rgbAt(image, {0, 0}), 0xF8F8F8u) << "the corner is cut";
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ArtworkViewTest, IconLoadsThroughTheCacheAndShowsAHeldImageAtOnce)
{
    serve("/icon/a.png", QColor(0x20, 0xA0, 0x60));
    AppIcon first(artwork("/icon/a.png"), QStringLiteral("Alpha"), 48, nullptr, &cache);
    first.show();
    EXPECT_TRUE(first.isLoading());
    EXPECT_FALSE(first.hasImage()) << "the placeholder while it downloads";
    ASSERT_TRUE(waitUntil([&] { return first.hasImage(); }));
    EXPECT_FALSE(first.isLoading());
    EXPECT_TRUE(near(rgbAt(picture(first), {24, 24}), 0x20A060, 2));

    // The first icon has already brought the image into memory. The second shows it straight away,
    // and the server still counts one request.
    AppIcon second(artwork("/icon/a.png"), QStringLiteral("Alpha"), 48, nullptr, &cache);
    second.show();
    EXPECT_TRUE(second.hasImage()) << "no placeholder flash for an image in memory";
    EXPECT_FALSE(second.isLoading());
    EXPECT_EQ(server.requests("/icon/a.png").size(), 1u);
}

TEST_F(ArtworkViewTest, IconKeepsItsLetterWhenTheImageCannotBeHad)
{
    server.enqueue("/icon/missing.png", LocalHttpServer::Response::text(404, "no"));
    AppIcon icon(artwork("/icon/missing.png"), QStringLiteral("Beta"), 40, nullptr, &cache);
    icon.show();
    // Waits for the end of loading, not for an image, because after a 404 no image comes.
    ASSERT_TRUE(waitUntil([&] { return !icon.isLoading(); }));
    EXPECT_FALSE(icon.hasImage());
}

TEST_F(ArtworkViewTest, IconDropsTheAnswerOfAnAddressItNoLongerShows)
{
    // The 300 ms delay makes the older address answer after the newer one, which is the order that
    // could overwrite the right image.
    serve("/icon/slow.png", QColor(Qt::red), {64, 64}, 300);
    serve("/icon/fast.png", QColor(Qt::blue));
    AppIcon icon(artwork("/icon/slow.png"), QStringLiteral("Gamma"), 40, nullptr, &cache);
    icon.show();
    icon.setUrl(artwork("/icon/fast.png"));
    ASSERT_TRUE(waitUntil([&] { return icon.hasImage(); }));
    // Waits until the late answer has reached the cache, then lets pending events run. Without
    // this the colour check could pass before the late answer had its chance to replace the image.
    ASSERT_TRUE(waitUntil([&] { return cache.cached(artwork("/icon/slow.png")).has_value(); }));
    QApplication::processEvents();
    EXPECT_TRUE(near(rgbAt(picture(icon), {20, 20}), 0x0000FF, 2)) << "the newer address wins";
}

TEST(ArtworkFitTest, BoxesFitTheirAreaCentred)
{
    // The ratio is width over height. At 0.5 a 300 by 300 area is filled in height, so the box is
    // 150 wide and starts at (300 - 150) / 2 = 75. At 2.0 a 200 by 300 area is filled in width, so
    // the box is 100 high and starts at 100.
    EXPECT_EQ(ArtworkImage::fitted(QRectF(0, 0, 300, 300), 0.5), QRectF(75, 0, 150, 300));
    EXPECT_EQ(ArtworkImage::fitted(QRectF(0, 0, 300, 100), 2.0), QRectF(50, 0, 200, 100));
    EXPECT_EQ(ArtworkImage::fitted(QRectF(0, 0, 200, 300), 2.0), QRectF(0, 100, 200, 100));
    EXPECT_TRUE(ArtworkImage::fitted(QRectF(), 0.46).isEmpty());
}

TEST_F(ArtworkViewTest, ArtworkShowsItsFailureAtOnceForAnAddressThatCannotBeParsed)
{
    ArtworkImage image(QStringLiteral("not an address"), nullptr, &cache);
    image.resize(92, 200);
    image.show();
    EXPECT_EQ(image.phase(), ArtworkImage::Phase::Failed) << "no loading phase";
}

TEST_F(ArtworkViewTest, ArtworkLoadsLetterBoxedAndFailsForAMissingImage)
{
    // A 100 by 200 image in a 300 by 300 view covers x from 75 to 225. The centre at 150 therefore
    // shows the image, and the point at x = 20 lies beside it.
    serve("/shot/1.png", QColor(0xC0, 0x30, 0x30), {100, 200}, 50);
    ArtworkImage shot(artwork("/shot/1.png"), nullptr, &cache);
    shot.resize(300, 300);
    shot.show();
    EXPECT_EQ(shot.phase(), ArtworkImage::Phase::Loading);
    ASSERT_TRUE(waitUntil([&] { return shot.phase() == ArtworkImage::Phase::Loaded; }));
    const QImage image = picture(shot);
    EXPECT_TRUE(near(rgbAt(image, {150, 150}), 0xC03030, 2));
    EXPECT_FALSE(near(rgbAt(image, {20, 150}), 0xC03030, 40)) << "letter-boxed at its own aspect ratio";

    server.enqueue("/shot/missing.png", LocalHttpServer::Response::text(404, "no"));
    shot.setUrl(artwork("/shot/missing.png"));
    // A new address leaves the loaded phase at once, so the old picture's phase is not reported
    // for the new address.
    EXPECT_EQ(shot.phase(), ArtworkImage::Phase::Loading);
    ASSERT_TRUE(waitUntil([&] { return shot.phase() == ArtworkImage::Phase::Failed; }));
}

TEST_F(ArtworkViewTest, NameCellShowsASubtitleOnlyWhenThereIsOne)
{
    // An empty subtitle counts as none: no label is created, just as for nullopt.
    AppNameCell bare(QStringLiteral("Spark Mail"), QString(), std::nullopt, 32, nullptr, &cache);
    EXPECT_EQ(bare.subtitleLabel(), nullptr);
    AppNameCell none(QStringLiteral("Spark Mail"), std::nullopt, std::nullopt, 32, nullptr, &cache);
    EXPECT_EQ(none.subtitleLabel(), nullptr);
    AppNameCell full(QStringLiteral("Spark Mail"), QStringLiteral("Readdle"), std::nullopt, 32, nullptr, &cache);
    ASSERT_NE(full.subtitleLabel(), nullptr);
    EXPECT_EQ(full.subtitleLabel()->color(), Theme::muted);
    EXPECT_EQ(full.icon()->iconSize(), 32);
    // value(0) gives an empty text if there are no lines, so that case fails the check instead of
    // reading past the list.
    EXPECT_EQ(full.nameLabel()->visibleLines(40).value(0).endsWith(QStringLiteral("…")), true)
        << "a long name is cut on its one line";
}

TEST_F(ArtworkViewTest, IconsCellsAndArtworkInBothAppearances)
{
    serve("/icon/green.png", QColor(0x2E, 0xB8, 0x72));
    serve("/shot/tall.png", QColor(0x3A, 0x6F, 0xD8), {92, 200});
    serve("/shot/wide.png", QColor(0xE0, 0x8A, 0x2B), {200, 120});
    // Held back for a minute, so that this view is still loading when the pictures are taken.
    serve("/shot/slow.png", QColor(Qt::black), {92, 200}, 60000);
    inBothAppearances([this](Appearance, const QString &suffix) {
        Stage stage;
        auto *icons = stage.addRow(12);
        icons->addWidget(new AppIcon(std::nullopt, QStringLiteral("spark"), 64, nullptr, &cache));
        icons->addWidget(new AppIcon(std::nullopt, QStringLiteral("   "), 64, nullptr, &cache));
        icons->addWidget(new AppIcon(artwork("/icon/green.png"), QStringLiteral("Green"), 64, nullptr, &cache));
        icons->addWidget(new AppIcon(std::nullopt, QStringLiteral("Tiny"), 24, nullptr, &cache));
        auto *cells = stage.addRow(24);
        auto *named = new AppNameCell(QStringLiteral("Spark Mail – Email Inbox"), QStringLiteral("Readdle Inc."),
                                      artwork("/icon/green.png"), 32, nullptr, &cache);
        named->setFixedWidth(220);
        cells->addWidget(named);
        cells->addWidget(new AppNameCell(QStringLiteral("Notes"), std::nullopt, std::nullopt, 32, nullptr, &cache));
        auto *shots = stage.addRow(12);
        for (const QString &path : {QStringLiteral("/shot/tall.png"), QStringLiteral("/shot/wide.png"),
                                    QStringLiteral("/shot/slow.png"), QStringLiteral("bad address")}) {
            // Text without a leading slash is passed on unchanged. "bad address" therefore cannot
            // be parsed and shows the failed state next to the loaded and loading ones.
            auto *shot = new ArtworkImage(path.startsWith(u'/') ? artwork(path) : path, nullptr, &cache);
            shot->setFixedSize(110, 200);
            shots->addWidget(shot);
        }
        renderToPNG(stage, QStringLiteral("artwork") + suffix, QSize(560, 420));
        ASSERT_TRUE(waitUntil([&] {
            int loaded = 0;
            for (ArtworkImage *shot : stage.findChildren<ArtworkImage *>())
                loaded += shot->phase() == ArtworkImage::Phase::Loaded;
            // Two of the four can load, the tall and the wide one. The slow one stays loading and
            // the bad address has failed, so waiting for more would never end well.
            return loaded == 2;
        }));
        // Drawn again under the same name, now that both downloads are in; the first drawing may
        // still show placeholders.
        renderToPNG(stage, QStringLiteral("artwork") + suffix, QSize(560, 420));
    });
}

} // namespace
