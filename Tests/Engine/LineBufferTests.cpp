/*
 * Checks two collectors of process output: LineBuffer, which cuts a stream into complete lines,
 * and StderrTail, which keeps a bounded end of one as text. Chunk borders mean nothing to either,
 * so the input is cut inside lines, line endings and characters.
 */
#include "Support/LineBuffer.h"
#include "Support/StderrTail.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Orvane;

namespace {

// One buffer serves all chunks of a case, so an unfinished line carries over to the next chunk.
// Whatever lacks its line feed at the end is not returned.
std::vector<QByteArray> feed(const std::vector<QByteArray> &chunks)
{
    LineBuffer buffer;
    std::vector<QByteArray> lines;
    for (const QByteArray &chunk : chunks) {
        for (QByteArray &line : buffer.append(chunk))
            lines.push_back(std::move(line));
    }
    return lines;
}

struct FramingCase {
    const char *name;
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> lines;
};

void PrintTo(const FramingCase &framingCase, std::ostream *out) { *out << framingCase.name; }

class LineFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(LineFraming, GivesExactlyTheCompleteLines)
{
    EXPECT_EQ(feed(GetParam().chunks), GetParam().lines);
}

// One carriage return before the line feed is dropped, so "x\r\r\n" gives "x\r". In the last row
// the literal is split before "e" because e is a hex digit and would otherwise be taken into the
// \x9f escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFraming,
    testing::Values(
        FramingCase{"SplitAcrossChunks", {"{\"id\":", "1}\n"}, {"{\"id\":1}"}},
        FramingCase{"WholeLinesOneChunkEach", {"{\"id\":1}\r\n", "{\"id\":2}\n", "3\n"}, {"{\"id\":1}", "{\"id\":2}", "3"}},
        FramingCase{"ThreeCRLFLinesInOneChunk", {"a\r\nb\r\nc\r\n"}, {"a", "b", "c"}},
        FramingCase{"EmptyAndBareCRLinesSkipped", {"\n\r\n\nx\n"}, {"x"}},
        FramingCase{"OnlyOneCarriageReturnDropped", {"x\r\r\n"}, {"x\r"}},
        FramingCase{"TailWaitsForItsLineFeed", {"a\nb", "c"}, {"a"}},
        FramingCase{"LineFeedArrivesAlone", {"abc", "\n", "d\n"}, {"abc", "d"}},
        FramingCase{"CarriageReturnSplitFromItsLineFeed", {"abc\r", "\n"}, {"abc"}},
        FramingCase{"MultiByteCharacterCut", {"Gr\xc3", "\xbc\xc3\x9f" "e\n"}, {"Gr\xc3\xbc\xc3\x9f" "e"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineBuffer, FramesAHugeLineArrivingInSmallChunks)
{
    LineBuffer buffer;
    const QByteArray chunk(4096, 'x');
    // These 1280 chunks make 5,242,880 bytes without a line feed. Searching from the start on each
    // append would go over 819,840 chunks' worth of bytes instead of 1280.
    for (int i = 0; i < 1280; ++i)
        ASSERT_TRUE(buffer.append(chunk).empty());
    const auto lines = buffer.append("y\nz\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1280 * 4096 + 1);
    EXPECT_EQ(lines[1], "z");
}

TEST(StderrTail, KeepsTheLastThreeNonEmptyLines)
{
    StderrTail tail;
    EXPECT_EQ(tail.text(), "");
    // "fo" and "ur" join into one line across the appends, the blank lines do not count, and "one"
    // is pushed out as the fourth line from the end.
    tail.append("one\n\ntwo\n");
    tail.append("three\nfo");
    tail.append("ur\n\n");
    EXPECT_EQ(tail.text(), "two three four");
}

TEST(StderrTail, IsBoundedToItsCapacity)
{
    StderrTail tail;
    tail.append(QByteArray(10000, 'a'));
    tail.append("\nlast line\n");
    // The kept 4096 bytes are the 3000 b's, the 11 bytes of "\nlast line\n" and the last 1085 a's.
    tail.append(QByteArray(3000, 'b'));
    // Only the last 4096 bytes remain: the end of the a's, the line and the b's.
    const QString text = tail.text();
    EXPECT_EQ(text.size(), 4096); // each line feed became one space
    EXPECT_TRUE(text.startsWith("aaa"));
    EXPECT_TRUE(text.contains(" last line "));
    EXPECT_TRUE(text.endsWith(QString(3000, u'b')));

    // A single chunk larger than the capacity replaces everything before it and is itself cut.
    tail.append(QByteArray(5000, 'c'));
    EXPECT_EQ(tail.text(), QString(4096, u'c'));
}

TEST(StderrTail, ReplacesACharacterSplitByTheCut)
{
    StderrTail tail;
    // "ü" is two bytes; the cut keeps only its second.
    tail.append("\xc3\xbc" + QByteArray(4095, 'x'));
    const QString text = tail.text();
    // The input is 4097 bytes, one too many. The stray second byte decodes to one replacement
    // character, which with the 4095 x's gives 4096.
    EXPECT_EQ(text.size(), 4096);
    EXPECT_EQ(text.front(), QChar(QChar::ReplacementCharacter));
}

} // namespace
