/*
 * Checks ArtworkCache against a local HTTP server that counts requests, so a test can tell a
 * download from a kept answer by whether the count rose. Tests pass addresses on the artwork host,
 * and the fixture's caches send them to the local server instead. A second cache over the same
 * folder plays a later launch, with only the disk carried over. Loads are coroutines, and the
 * helpers turn the event loop until they finish, which the server needs too because it answers on
 * the same thread. The disk tests put links and other special files where the cache keeps its own.
 */
#include "Kit/ArtworkCache.h"

#include "Support/Gui/GuiTestSupport.h"
#include "Support/HostileFiles.h"
#include "Support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The artwork host as the tests see it: a plain HTTP server on 127.0.0.1 answering each path
// with a scripted status, body and delay, and counting the requests it gets per path.
class ArtworkServer {
public:
    // The defaults let a test name only what matters: {200, png(Qt::red)} is answered without
    // delay.
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
    };

    ArtworkServer()
    {
        // No port is given, so the system picks a free one, and base() can name it only after this
        // call.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    void answer(const QString &path, Answer answer) { m_answers[path] = std::move(answer); }
    // A path never asked for counts as 0, which lets a test assert that nothing was sent.
    int requests(const QString &path) const { return m_requests.value(path); }

private:
    void serve(QTcpSocket *socket)
    {
        // The headers may arrive over several readyRead signals. The shared buffer lives as long
        // as the connected lambda that holds it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A blank line ends the headers, and until it is there the request is incomplete.
            if (!buffer->contains("\r\n\r\n"))
                return;
            // "GET /image/a.png HTTP/1.1" split at the spaces has the path at index 1, without
            // scheme or host.
            const QString path = QString::fromLatin1(buffer->split(' ').value(1));
            buffer->clear();
            // Counted on arrival, before the delay, so downloads still in progress are included.
            ++m_requests[path];
            // A path without a script gets a 404. The answer is copied, so a later answer() call
            // does not alter one already waiting to be sent.
            const Answer answer = m_answers.value(path, Answer{404, "missing", 0});
            // The socket is the timer's context: if the client goes away and the socket is deleted
            // during the delay, nothing is written to it.
            QTimer::singleShot(answer.delayMs, socket, [socket, answer] {
                // The long max-age goes out with every status, failures included, so the headers
                // alone would let a failure be kept. The tests on failures show that the cache
                // does not do so.
                socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n"
                              "Content-Type: image/png\r\n"
                              "Cache-Control: public, max-age=31536000\r\n"
                              "Content-Length: " + QByteArray::number(answer.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + answer.body);
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_requests;
};

// PNG is lossless, so the tests can compare pixel colours exactly after the round trip.
QByteArray png(QColor color, QSize size = {8, 8})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop until every task has finished; gives their results in order.
std::vector<std::optional<QImage>> waitAll(std::vector<QCoro::Task<std::optional<QImage>>> tasks)
{
    // Sized once and not grown afterwards, because the collectors below keep references to its
    // elements.
    std::vector<std::optional<QImage>> results(tasks.size());
    size_t done = 0;
    std::vector<QCoro::Task<void>> collectors;
    for (size_t i = 0; i < tasks.size(); ++i) {
        // Everything is passed as a parameter, not captured: parameters live in the coroutine's
        // frame, while the lambda object is gone at the end of this statement, long before the
        // task finishes.
        collectors.push_back([](QCoro::Task<std::optional<QImage>> task,
                                std::optional<QImage> &result, size_t &done) -> QCoro::Task<void> {
            // The result is stored before the count goes up, so a full count means that all
            // results are in place.
            result = co_await task;
            ++done;
        }(std::move(tasks[i]), results[i], done));
    }
    // After a timeout this records a failure and the unfinished tasks are returned as nullopt.
    EXPECT_TRUE(waitUntil([&] { return done == results.size(); }));
    return results;
}

std::optional<QImage> load(ArtworkCache &cache, const QString &url)
{
    std::vector<QCoro::Task<std::optional<QImage>>> tasks;
    tasks.push_back(cache.image(url));
    return waitAll(std::move(tasks)).front();
}

// The host passes the cache's check, and the path is the one the tests script on the local server.
const QString iconURL = QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/icon.png");

class ArtworkCacheTest : public ::testing::Test {
protected:

    // Each cache starts with nothing in memory but shares the folder with those made before it in
    // the same test.
    std::unique_ptr<ArtworkCache> makeCache()
    {
        auto cache = std::make_unique<ArtworkCache>(m_disk.file("Artwork"));
        cache->setEndpointForTesting(m_server.base());
        return cache;
    }

    TempDir m_disk;
    ArtworkServer m_server;
};

// The near misses cover both ends of the host name: evilmzstatic.com ends in the right letters
// without a dot before them, and mzstatic.com.example.com only begins with them. Upper case is
// accepted in the host but refused in the scheme.
TEST(ArtworkCacheURL, OnlyHttpsOnTheArtworkHostIsAllowed)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://is1-ssl.mzstatic.com/image/a.png", true},
        {"https://mzstatic.com/a.png", true},
        {"https://IS1-SSL.MZSTATIC.COM/a.png", true},
        {"http://is1-ssl.mzstatic.com/a.png", false},
        {"HTTPS://is1-ssl.mzstatic.com/a.png", false},
        {"Https://is1-ssl.mzstatic.com/a.png", false},
        {"https://example.com/a.png", false},
        {"https://evilmzstatic.com/a.png", false},
        {"https://mzstatic.com.example.com/a.png", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto &[url, allowed] : cases)
        EXPECT_EQ(ArtworkCache::isAllowed(QString::fromUtf8(url)), allowed) << url;
}

TEST_F(ArtworkCacheTest, ARefusedURLGetsNoImageAndSendsNoRequest)
{
    auto cache = makeCache();
    // A good image is ready at the path, so getting none can only come from the refusal.
    m_server.answer("/image/thumb/icon.png", {200, png(Qt::red)});
    for (const char *url : {"http://is1-ssl.mzstatic.com/image/thumb/icon.png",
                            "https://example.com/image/thumb/icon.png"})
        EXPECT_EQ(load(*cache, url), std::nullopt) << url;
    EXPECT_EQ(m_server.requests("/image/thumb/icon.png"), 0);
}

TEST_F(ArtworkCacheTest, TenSimultaneousRequestsShareOneDownload)
{
    auto cache = makeCache();
    // The 100 ms delay holds the download open while all ten callers ask for it.
    m_server.answer("/image/thumb/icon.png", {200, png(Qt::red), 100});
    EXPECT_EQ(cache->cached(iconURL), std::nullopt);

    std::vector<QCoro::Task<std::optional<QImage>>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back(cache->image(iconURL));
    const std::vector<std::optional<QImage>> results = waitAll(std::move(tasks));

    EXPECT_EQ(m_server.requests("/image/thumb/icon.png"), 1);
    for (const std::optional<QImage> &result : results) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->size(), QSize(8, 8));
        EXPECT_EQ(result->pixelColor(2, 2), QColor(Qt::red));
    }
    ASSERT_TRUE(cache->cached(iconURL).has_value());
    EXPECT_EQ(cache->cached(iconURL)->pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ArtworkCacheTest, ALaterLaunchIsAnsweredFromTheDiskCache)
{
    m_server.answer("/image/thumb/icon.png", {200, png(Qt::blue)});
    // The temporary cache lives until the load has finished and is destroyed at the end of the
    // statement, so the next one has only the disk to go by.
    ASSERT_TRUE(load(*makeCache(), iconURL).has_value());
    ASSERT_EQ(m_server.requests("/image/thumb/icon.png"), 1);

    const std::optional<QImage> again = load(*makeCache(), iconURL);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->pixelColor(1, 1), QColor(Qt::blue));
    // Still 1, so the second cache did not ask the server.
    EXPECT_EQ(m_server.requests("/image/thumb/icon.png"), 1);
}

// The files the disk cache keeps its answers in, wherever it puts them.
QStringList entries(const QString &folder)
{
    QStringList found;
    // QDir::System is needed to list FIFOs and broken links, which QDir::Files alone leaves out.
    QDirIterator files(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

TEST_F(ArtworkCacheTest, AKeptAnswerThatIsNoRegularFileIsFetchedAgainNeverFollowedNorWaitedOn)
{
    m_server.answer("/image/thumb/icon.png", {200, png(Qt::blue)});
    ASSERT_TRUE(load(*makeCache(), iconURL).has_value());
    const QStringList kept = entries(m_disk.file("Artwork"));
    // With exactly one file kept, its path is certain to be the entry for this image, and each
    // kind below is put in its place.
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    const QString entry = kept.front();

    // The expected number of requests: one for the load above, then one more for each kind that
    // could be made.
    int fetched = 1;
    for (const Hostile kind : everyHostile) {
        SCOPED_TRACE(nameOf(kind));
        QFile::remove(entry);
        HostilePath hostile;
        // A kind that cannot be made here is reported and skipped before fetched goes up, so the
        // expected count stays right.
        if (!hostile.make(kind, entry, m_disk.file(QStringLiteral("user%1").arg(int(kind))))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        const FifoGuard guard(entry, 20);
        const std::optional<QImage> image = load(*makeCache(), iconURL);
        EXPECT_FALSE(guard.fired()) << "the disk cache waited on the FIFO";
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->pixelColor(1, 1), QColor(Qt::blue));
        // The count must rise by exactly one: the replaced entry was not accepted as an answer,
        // and the image was downloaded once.
        EXPECT_EQ(m_server.requests("/image/thumb/icon.png"), ++fetched);
        hostile.expectUntouched();
        for (const QString &file : entries(m_disk.file("Artwork")))
            EXPECT_TRUE(isRegularFile(file)) << file.toStdString();
    }
}

TEST_F(ArtworkCacheTest, AFolderLinkedInPlaceOfTheDiskCacheIsNotWrittenInto)
{
    m_disk.write("Pictures/holiday.png", "the user's photo");
    // Followed as a folder, this link would put the cache's files among the user's pictures.
    ASSERT_TRUE(QFile::link(m_disk.file("Pictures"), m_disk.file("Artwork")));
    m_server.answer("/image/thumb/icon.png", {200, png(Qt::blue)});
    ASSERT_TRUE(load(*makeCache(), iconURL).has_value());
    EXPECT_EQ(QDir(m_disk.file("Pictures")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"holiday.png"});
    EXPECT_EQ(m_disk.read("Pictures/holiday.png"), "the user's photo");
    // The link itself has been replaced, while its target is unchanged.
    EXPECT_FALSE(QFileInfo(m_disk.file("Artwork")).isSymLink());
    // The cache works on in its own folder.
    ASSERT_TRUE(load(*makeCache(), iconURL).has_value());
    EXPECT_EQ(m_server.requests("/image/thumb/icon.png"), 1);
}

TEST_F(ArtworkCacheTest, FailuresGiveNoImageAndAreNotRemembered)
{
    auto cache = makeCache();
    // The last case has status 200, so there it is the undecodable body that makes the load fail.
    const struct {
        const char *path;
        ArtworkServer::Answer answer;
    } cases[] = {
        {"/image/404.png", {404, "nope"}},
        {"/image/304.png", {304, ""}},
        {"/image/500.png", {500, "oops"}},
        {"/image/garbage.png", {200, "these bytes are no image"}},
    };
    // Each address is loaded twice, and a count of 2 shows that the first failure was not kept.
    // cached() in between shows that memory holds nothing either.
    for (const auto &c : cases) {
        m_server.answer(c.path, c.answer);
        const QString url = QStringLiteral("https://a1.mzstatic.com") + c.path;
        EXPECT_EQ(load(*cache, url), std::nullopt) << c.path;
        EXPECT_EQ(cache->cached(url), std::nullopt) << c.path;
        EXPECT_EQ(load(*cache, url), std::nullopt) << c.path;
        EXPECT_EQ(m_server.requests(c.path), 2) << c.path;
    }

    // Once the file is there, the next request gets it.
    m_server.answer("/image/404.png", {200, png(Qt::green)});
    EXPECT_TRUE(load(*cache, QStringLiteral("https://a1.mzstatic.com/image/404.png")).has_value());
}

TEST_F(ArtworkCacheTest, AnUnreachableHostGivesNoImage)
{
    // Built without makeCache(), which would point it to the running server.
    auto cache = std::make_unique<ArtworkCache>(m_disk.file("Artwork"));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), since a closed server no longer reports its port.
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there any more
    cache->setEndpointForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EXPECT_EQ(load(*cache, iconURL), std::nullopt);
}

} // namespace
