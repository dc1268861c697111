/*
 * Checks reading, replacing and folder upkeep at paths where something other than a plain file may
 * stand: a link, a FIFO, a device or a folder. The policy passed in decides what a link means:
 * under Follow the file behind it is read or replaced, under Refuse a read rejects the link and a
 * replace puts a file in its place. Each hostile kind gets a fresh temporary folder, and after the
 * call the test checks that what lay behind the path is unchanged.
 */
#include "Support/HostileFiles.h"
#include "Support/PrivateFile.h"
#include "Support/RegularFile.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Outcome = RegularFile::Contents::Outcome;
using Links = RegularFile::Links;

TEST(RegularFile, ReadsOnlyARegularFileAndNeverWaitsOnOne)
{
    struct Case {
        Hostile hostile;
        Outcome following; // settings and data
        Outcome refusing;  // caches
    };
    // A dangling link shows the two policies apart: followed, it leads to nothing and is Missing;
    // refused, the link itself is what was found. FIFOs and devices are refused under both.
    const Case cases[] = {
        {Hostile::LinkToUserFile, Outcome::Read, Outcome::Refused},
        {Hostile::DanglingLink, Outcome::Missing, Outcome::Refused},
        {Hostile::Fifo, Outcome::Refused, Outcome::Refused},
        {Hostile::Device, Outcome::Refused, Outcome::Refused},
        {Hostile::LinkToDevice, Outcome::Refused, Outcome::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(nameOf(c.hostile));
        const TempDir dir;
        const QString path = dir.file("cache/file");
        HostilePath hostile;
        // Some kinds can't be made everywhere, a device node usually needing root, so a failed
        // make skips the kind instead of failing the test.
        if (!hostile.make(c.hostile, path, dir.file("user"))) {
            std::printf("skipped: %s: %s\n", nameOf(c.hostile), hostile.skipReason);
            continue;
        }
        // Opening a FIFO for reading normally blocks until a writer comes. The guard has to be in
        // place before the reads, and is asked afterwards whether it fired.
        const FifoGuard guard(path, 20);
        const RegularFile::Contents followed = RegularFile::read(path, 1024, Links::Follow);
        const RegularFile::Contents refused = RegularFile::read(path, 1024, Links::Refuse);
        EXPECT_FALSE(guard.fired()) << "the read waited on the FIFO";
        EXPECT_EQ(followed.outcome, c.following) << followed.reason.toStdString();
        EXPECT_EQ(refused.outcome, c.refusing) << refused.reason.toStdString();
        if (c.following == Outcome::Read) {
            EXPECT_EQ(followed.bytes, QByteArray(HostilePath::userText));
        }
        if (c.refusing == Outcome::Refused) {
            EXPECT_EQ(refused.errorNumber, EINVAL);
        }
        hostile.expectUntouched();
    }
}

TEST(RegularFile, ReadsAPlainFileWholeUpToItsBound)
{
    const TempDir dir;
    dir.write("exact", QByteArray(1024, 'a'));
    // One byte over the bound of 1024: the result is TooLarge with no bytes, not the first 1024 of
    // them.
    dir.write("over", QByteArray(1025, 'a'));
    dir.write("empty", {});
    QDir().mkpath(dir.file("folder"));

    const RegularFile::Contents exact = RegularFile::read(dir.file("exact"), 1024, Links::Refuse);
    EXPECT_EQ(exact.outcome, Outcome::Read);
    EXPECT_EQ(exact.bytes, QByteArray(1024, 'a'));
    EXPECT_EQ(RegularFile::read(dir.file("empty"), 1024, Links::Refuse).outcome, Outcome::Read);
    const RegularFile::Contents over = RegularFile::read(dir.file("over"), 1024, Links::Refuse);
    EXPECT_EQ(over.outcome, Outcome::TooLarge);
    EXPECT_TRUE(over.bytes.isEmpty());
    EXPECT_EQ(RegularFile::read(dir.file("missing"), 1024, Links::Follow).outcome, Outcome::Missing);
    const RegularFile::Contents folder = RegularFile::read(dir.file("folder"), 1024, Links::Follow);
    EXPECT_EQ(folder.outcome, Outcome::Refused);
    // A folder has its own error number, where the refusals checked above give EINVAL.
    EXPECT_EQ(folder.errorNumber, EISDIR);
}

TEST(RegularFile, AReplaceNeverWritesThroughWhatStandsAtThePath)
{
    for (const Hostile kind : everyHostile) {
        SCOPED_TRACE(nameOf(kind));
        const TempDir dir;
        const QString path = dir.file("cache/file");
        HostilePath hostile;
        if (!hostile.make(kind, path, dir.file("user"))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        // A cache's file: whatever stood there is replaced by one of our own.
        ASSERT_NO_THROW(RegularFile::replace(path, "ours", Links::Refuse));
        EXPECT_TRUE(isRegularFile(path));
        EXPECT_EQ(dir.read("cache/file"), "ours");
        hostile.expectUntouched();
    }

    const TempDir dir;
    QDir().mkpath(dir.file("folder"));
    // A folder is not replaced even under Refuse: the call throws and the folder stays.
    EXPECT_THROW(RegularFile::replace(dir.file("folder"), "ours", Links::Refuse), PrivateFileError);
    EXPECT_TRUE(QFileInfo(dir.file("folder")).isDir());
}

TEST(RegularFile, AFollowedLinkHasItsTargetReplacedAndAnythingButAFileIsLeftAlone)
{
    const TempDir dir;
    dir.write("dotfiles/settings.json", "old");
    const QString link = dir.file("settings.json");
    ASSERT_TRUE(QFile::link(dir.file("dotfiles/settings.json"), link));
    // The link has to be resolved first, since a rename onto its own path would put a file where
    // the link was.
    RegularFile::replace(link, "new", Links::Follow);
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the user's link was replaced";
    EXPECT_EQ(dir.read("dotfiles/settings.json"), "new");

    // Under Follow these are neither replaced nor written to: the call throws.
    for (const Hostile kind : {Hostile::Fifo, Hostile::Device, Hostile::LinkToDevice}) {
        SCOPED_TRACE(nameOf(kind));
        const TempDir other;
        const QString path = other.file("settings.json");
        HostilePath hostile;
        if (!hostile.make(kind, path, other.file("user"))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        EXPECT_THROW(RegularFile::replace(path, "new", Links::Follow), PrivateFileError);
        EXPECT_FALSE(isRegularFile(path));
        hostile.expectUntouched();
    }
}

TEST(RegularFile, ACacheFolderIsMadeOursAndKeepsOnlyFilesAndFolders)
{
    const TempDir dir;
    // The folder itself a link to one of the user's: the link goes, their folder stays as it was.
    dir.write("user/photo.png", "photo");
    const QString cache = dir.file("cache/Artwork");
    QDir().mkpath(dir.file("cache"));
    ASSERT_TRUE(QFile::link(dir.file("user"), cache));
    ASSERT_TRUE(RegularFile::ownFolder(cache));
    EXPECT_FALSE(QFileInfo(cache).isSymLink());
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_EQ(dir.read("user/photo.png"), "photo");

    // A file where the folder goes is replaced too.
    dir.write("cache/Other", "not a folder");
    ASSERT_TRUE(RegularFile::ownFolder(dir.file("cache/Other")));
    EXPECT_TRUE(QFileInfo(dir.file("cache/Other")).isDir());

    // Lands in the real folder that ownFolder just made; were cache still a link, this would write
    // into the user's folder.
    dir.write("cache/Artwork/data/0/kept.d", "entry");
    ASSERT_TRUE(QFile::link(dir.file("user/photo.png"), dir.file("cache/Artwork/data/0/linked.d")));
    ASSERT_TRUE(QFile::link(dir.file("nowhere"), dir.file("cache/Artwork/data/0/dangling.d")));
    ASSERT_TRUE(QFile::link(dir.file("user"), dir.file("cache/Artwork/data/1")));
    ASSERT_TRUE(makeFifo(dir.file("cache/Artwork/data/0/fifo.d")));
    const bool device = makeDevice(dir.file("cache/Artwork/data/0/device.d"));
    RegularFile::removeIrregularEntries(cache);
    // QDir::System makes the listing include FIFOs, devices and broken links. Without it such
    // leftovers would be absent from the list, and the check would pass with them still there.
    QStringList left = QDir(dir.file("cache/Artwork/data/0")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{"kept.d"}) << "a device node was made: " << device;
    // exists() follows links and the user's folder is still there, so a link left behind would
    // give true.
    EXPECT_FALSE(QFileInfo(dir.file("cache/Artwork/data/1")).exists());
    EXPECT_EQ(dir.read("user/photo.png"), "photo");
}

} // namespace
