// The chat's Markdown: the line-based block parser as a table of texts and the blocks they give,
// and the inline spans as rich text, links opening only for web and mail addresses.
#include "ChatScreen/ChatWidgets.h"
#include "ChatScreen/MarkdownBlocks.h"
#include "Kit/TextLabel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Orvane;
using Block = Markdown::Block;
using Kind = Markdown::Block::Kind;

namespace {

// These helpers build expected blocks for the parser table. A field a helper doesn't set keeps
// Block's own default, so a change to those defaults changes what the cases expect.
Block heading(int level, QString text)
{
    Block b;
    b.kind = Kind::Heading;
    b.level = level;
    b.text = std::move(text);
    return b;
}
// No kind is set here: the expectation relies on a default-constructed Block already having the
// kind the parser gives to plain text.
Block paragraph(QString text)
{
    Block b;
    b.text = std::move(text);
    return b;
}
// The level is the nesting depth, not the indent in characters: in the table below, four spaces
// give 2, three give 1 and a tab gives 0.
Block bullet(QString text, int level = 0)
{
    Block b;
    b.kind = Kind::Bullet;
    b.text = std::move(text);
    b.level = level;
    return b;
}
// The marker is kept as typed, digits and closing sign together, so "12) twelve" must give "12)"
// and not a bare number.
Block numbered(QString marker, QString text)
{
    Block b;
    b.kind = Kind::Numbered;
    b.marker = std::move(marker);
    b.text = std::move(text);
    return b;
}
// The text is what lies between the fences: the fence lines are not part of it, nor is a language
// name after the opening one.
Block code(QString text)
{
    Block b;
    b.kind = Kind::Code;
    b.text = std::move(text);
    return b;
}
Block quote(QString text)
{
    Block b;
    b.kind = Kind::Quote;
    b.text = std::move(text);
    return b;
}
Block rule()
{
    Block b;
    b.kind = Kind::Rule;
    return b;
}
// One list per data row, with the separator line left out. Rows needn't have equal lengths, since
// the parser neither pads nor cuts them.
Block table(std::vector<QStringList> rows)
{
    Block b;
    b.kind = Kind::Table;
    b.rows = std::move(rows);
    return b;
}

// Spells out parsed blocks for a failure message. The kind appears as its enum number; heading(1,
// "h") ends in " L1 '' 'h'] ", the empty quotes being the marker, and a row {"a", "b"} adds "
// |a|b|".
std::string describe(const std::vector<Block> &blocks)
{
    std::string out;
    for (const Block &b : blocks) {
        out += "[" + std::to_string(int(b.kind)) + " L" + std::to_string(b.level) + " '" + b.marker.toStdString()
            + "' '" + b.text.toStdString() + "'";
        for (const QStringList &row : b.rows)
            out += " |" + row.join("|").toStdString() + "|";
        out += "] ";
    }
    return out;
}

} // namespace

TEST(MarkdownBlocks, ParseTable)
{
    struct Case {
        const char *name;
        QString text;
        std::vector<Block> blocks;
    };
    // Many cases pin a near miss beside its match: "---" is a rule but "----" is text, "#### d #"
    // is a heading of level 4 but five signs are text. A dashed line counts as a table separator
    // only if each cell has the right form, so "| --- | |" stays a data row. A backslash doesn't
    // protect a bar: "| a \| b |" gives the cells "a \" and "b".
    const std::vector<Case> cases{
        {"empty", "", {}},
        {"blank lines", "\n  \n\t\n", {}},
        {"two lines make one paragraph, trimmed", "  first\n  second  ", {paragraph("first\nsecond")}},
        {"fence with language", "```swift\nlet x = 1\n```", {code("let x = 1")}},
        {"two fences make an empty block", "```\n```", {code("")}},
        {"indented fence, code indentation kept", "  ```\n    indented\n  ``` trailing", {code("    indented")}},
        {"unclosed fence runs to the end", "text\n```\na\nb", {paragraph("text"), code("a\nb")}},
        {"paragraph ends at each block",
         "p\n# h\np2\n- b\np3\n> q\np4\n---\np5\n| a |",
         {paragraph("p"), heading(1, "h"), paragraph("p2"), bullet("b"), paragraph("p3"), quote("q"),
          paragraph("p4"), rule(), paragraph("p5"), table({{"a"}})}},
        {"table with separator", "| A | B |\n|---|:-:|\n| 1 | 2 |", {table({{"A", "B"}, {"1", "2"}})}},
        {"table without separator", "| A | B |\n| 1 | 2 |", {table({{"A", "B"}, {"1", "2"}})}},
        {"dash and letter is a data row", "| - | x |", {table({{"-", "x"}})}},
        {"dashes and an empty cell is a data row", "| --- | |", {table({{"---", ""}})}},
        {"a single bar is one empty cell", "|", {table({{""}})}},
        {"rows of different lengths", "| a | b |\n| c | d | e |", {table({{"a", "b"}, {"c", "d", "e"}})}},
        {"bar between words is text", "a | b", {paragraph("a | b")}},
        {"escaped bar still splits", R"(| a \| b |)", {table({{"a \\", "b"}})}},
        {"rules", "---\n***", {rule(), rule()}},
        {"not rules", "----\n___", {paragraph("----\n___")}},
        {"spaced stars are a bullet", "* * *", {bullet("* *")}},
        {"heading levels", "# a\n## b\n### c\n#### d #", {heading(1, "a"), heading(2, "b"), heading(3, "c"), heading(4, "d #")}},
        {"not headings", "#tag\n##### five", {paragraph("#tag\n##### five")}},
        {"bullet markers", "- a\n* b\n• c", {bullet("a"), bullet("b"), bullet("c")}},
        {"not bullets", "-a\n+ b\n-", {paragraph("-a\n+ b\n-")}},
        {"bullet levels", "    - four\n   - three\n\t- tab", {bullet("four", 2), bullet("three", 1), bullet("tab", 0)}},
        {"numbered", "1. one\n12) twelve", {numbered("1.", "one"), numbered("12)", "twelve")}},
        {"not numbered", "2024.\n10.5 percent", {paragraph("2024.\n10.5 percent")}},
        {"quotes stay apart", ">a\n> b", {quote("a"), quote("b")}},
    };
    for (const Case &c : cases) {
        const std::vector<Block> got = Markdown::parse(c.text);
        // A non-fatal check lets the remaining cases run after a failure. The name is needed
        // because all cases fail on this same line.
        EXPECT_EQ(got, c.blocks) << c.name << ": " << describe(got);
    }
}

// A text read as it grows, a character at a time, parses at every step as the whole text does,
// and the blocks it says it kept are the ones of the step before; a text that no longer begins
// as the last one did is read afresh.
TEST(MarkdownBlocks, AGrowingTextParsesAsTheWholeTextAtEveryStep)
{
    // Its prefixes include lines that change kind as they grow: a lone "-" is a paragraph until a
    // space and text make it a bullet, and "--" is text until the third dash makes it a rule. It
    // also has a closed fence holding table and heading look-alikes, and one that never closes.
    const QString answer = QStringLiteral(
        "# Title\nA paragraph\nthat wraps.\n\n- one\n  - two\n1. first\n> quoted\n---\n"
        "| A | B |\n|---|---|\n| 1 | 2 |\nafter the table\n```\ncode | not a table\n# not a heading\n\n```\n"
        "``` unclosed\nstill code\n\n\nend");
    // One parser object lives through the whole loop, because what it carries from one call to the
    // next is what is being tested.
    Markdown::GrowingText growing;
    std::vector<Block> before;
    // The bound is inclusive, so the steps run from the empty text to the whole answer.
    for (qsizetype end = 0; end <= answer.size(); ++end) {
        const QString text = answer.left(end);
        const std::vector<Block> got = growing.parse(text);
        // The one-shot parser serves as the reference. The check is fatal because the comparisons
        // after it build on this result.
        ASSERT_EQ(got, Markdown::parse(text)) << "at " << end << ": " << describe(got);
        // This also guards the indexing below: kept() may exceed neither list. At the first step
        // there are no earlier blocks, so it has to be 0.
        ASSERT_LE(growing.kept(), std::min(got.size(), before.size())) << "at " << end;
        for (std::size_t i = 0; i < growing.kept(); ++i)
            ASSERT_EQ(got[i], before[i]) << "block " << i << " at " << end;
        // Updated last, so that the checks above still see the blocks of the previous step.
        before = got;
    }
    // The first text shares "# Title\nA " with the answer and still keeps nothing: a common start
    // isn't enough, the whole previous text must be the beginning of the new one. The last text
    // does follow on from the empty one before it, but that one had no blocks to keep.
    for (const QString &other : {QStringLiteral("# Title\nA different paragraph"), QStringLiteral("x"),
                                 QString(), QStringLiteral("```\nopen")}) {
        EXPECT_EQ(growing.parse(other), Markdown::parse(other)) << other.toStdString();
        EXPECT_EQ(growing.kept(), 0u) << other.toStdString();
    }
}

TEST(MarkdownInline, SpansBecomeRichTextAndBlockSyntaxStaysText)
{
    struct Case {
        QString text;
        QString html;
    };
    // The expected strings are bare fragments with no paragraph tag around them. A line break
    // inside a block must show as one, hence <br>. In full Markdown "text\n---" would be a heading
    // and "[ref]: ..." a definition that isn't shown; here both stay visible as text, and the bare
    // web address becomes a link.
    const std::vector<Case> cases{
        {"**bold** and *em* and ~~gone~~", "<b>bold</b> and <i>em</i> and <s>gone</s>"},
        {"`a < b`", "<code>a &lt; b</code>"},
        {"line one\nline two", "line one<br>line two"},
        // Raw HTML is shown as typed, never interpreted.
        {"<img src=x onerror=alert(1)> <b>hi</b>", "&lt;img src=x onerror=alert(1)&gt; &lt;b&gt;hi&lt;/b&gt;"},
        // Block syntax inside a block's text stays literal.
        {"# not a heading", "# not a heading"},
        {"1. not a list", "1. not a list"},
        {"> not a quote", "&gt; not a quote"},
        {"text\n---", "text<br>---"},
        {"[ref]: https://example.com", R"([ref]: <a href="https://example.com">https://example.com</a>)"},
        // An image is its description: nothing is loaded.
        {"![a chart](file:///etc/passwd)", "a chart"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Markdown::inlineHTML(c.text), c.html) << c.text.toStdString();
}

TEST(MarkdownInline, OnlyWebAndMailLinksBecomeLinks)
{
    struct Case {
        QString text;
        QString html;
    };
    const std::vector<Case> cases{
        {"[site](https://example.com/a?b=1&c=2)", R"(<a href="https://example.com/a?b=1&amp;c=2">site</a>)"},
        {"[plain](http://example.com)", R"(<a href="http://example.com">plain</a>)"},
        {"[mail](mailto:hi@example.com)", R"(<a href="mailto:hi@example.com">mail</a>)"},
        {"[upper](HTTPS://example.com)", R"(<a href="HTTPS://example.com">upper</a>)"},
        {"[file](file:///etc/passwd)", "file"},
        {"[script](javascript:alert(1))", "script"},
        {"[custom](orvane://apply?change=1)", "custom"},
        {"[data](data:text/html,hi)", "data"},
        {"[relative](/path)", "relative"},
        {"[**bold** file](file:///x)", "<b>bold</b> file"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Markdown::inlineHTML(c.text), c.html) << c.text.toStdString();

    for (const char *url : {"https://example.com", "http://example.com/x", "mailto:a@b.c"})
        EXPECT_TRUE(Markdown::opensLink(url)) << url;
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "orvane://x", "https://", "mailto:", "ftp://h/x",
                            "/relative", ""})
        EXPECT_FALSE(Markdown::opensLink(url)) << url;
}

TEST(MarkdownInline, AnActivatedLinkOpensOnlyAllowedSchemes)
{
    std::vector<QUrl> opened;
    // Plain auto makes a copy. A reference would follow the assignment below, and the old opener
    // could not be put back.
    const auto previous = RichText::linkOpener();
    // Stands in for the real opener, which the labels share, and records instead of opening. It
    // holds a reference to a local vector, so it must not stay installed after this test.
    RichText::linkOpener() = [&](const QUrl &url) { opened.push_back(url); };
    RichText label(QFont(), Theme::foreground);
    label.setMarkdown("[a](https://example.com)");
    // A link written into the label by other means is still checked when it is activated.
    emit label.linkActivated("https://example.com");
    emit label.linkActivated("file:///etc/passwd");
    emit label.linkActivated("orvane://apply");
    // Restored before the fatal check below, which would leave the function at once on failure and
    // skip the restore.
    RichText::linkOpener() = previous;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.com"));
}

// A text block measures its height in a document of its own: at every width it must come out
// as the label itself lays the text out, with margins, extra line spacing, a fixed width, plain
// text and wrapped words.
TEST(MarkdownText, HeightsAtEachWidthAreTheLabelsOwn)
{
    // Cases may leave out trailing fields; a zero line spacing or fixed width means that the
    // setter isn't called at all.
    struct Case {
        const char *name;
        QString source;
        bool plain = false;
        int lineSpacing = 0;
        QMargins margins;
        int fixedWidth = 0;
    };
    // Repeated so that it wraps over several lines at the narrower widths, with breaks falling in
    // and around the styled spans.
    const QString long_ = QStringLiteral("The keyword ranks **fourth** with *medium* popularity and `12` competitors; "
                                         "[the trend](https://example.com) is up. ")
                              .repeated(4);
    const std::vector<Case> cases = {
        {"a paragraph", long_, false, 3},
        {"a heading", QStringLiteral("Where **Pulse** stands"), false, 0, QMargins(0, 4, 0, 0)},
        {"plain lines", QStringLiteral("first line\nsecond line, a little longer than the first"), true},
        {"a word longer than the line", QStringLiteral("a").repeated(300), false, 3},
        {"a fixed width", long_, false, 0, QMargins(), 240},
        {"empty", QString()},
    };
    for (const Case &c : cases) {
        // A new label for each case, so no height kept for one text can answer for another.
        RichText text(textFont(TextRole::callout), Theme::foreground);
        text.setContentsMargins(c.margins);
        if (c.fixedWidth)
            text.setFixedWidth(c.fixedWidth);
        if (c.plain)
            text.setPlain(c.source);
        else
            text.setMarkdown(c.source);
        if (c.lineSpacing)
            text.setLineSpacing(c.lineSpacing);
        // The qualified call goes past RichText's override to QLabel's own layout, which is the
        // reference. Moving through several widths on one label also shows that a height kept for
        // one width isn't returned for the next.
        for (const int width : {1, 40, 173, 300, 712, 756, 2000}) {
            // Asked twice, the second from what is kept.
            EXPECT_EQ(text.heightForWidth(width), text.QLabel::heightForWidth(width)) << c.name << " at " << width;
            EXPECT_EQ(text.heightForWidth(width), text.QLabel::heightForWidth(width)) << c.name << " at " << width;
        }
    }
}

// Until the user points at it, a text block is drawn from the document it was measured in; that
// draws the same pixels as the label's own document, which draws it once it is pressed.
TEST(MarkdownText, DrawnFromItsMeasureAsTheLabelDrawsItself)
{
    struct Case {
        const char *name;
        QString source;
        bool plain = false;
        int lineSpacing = 0;
        QMargins margins;
    };
    const std::vector<Case> cases = {
        {"a paragraph", QStringLiteral("The keyword ranks **fourth** with *medium* popularity, ~~not~~ `12` "
                                       "competitors; [the trend](https://example.com) is up. ").repeated(3), false, 3},
        {"a heading", QStringLiteral("Where **Pulse** stands"), false, 0, QMargins(0, 4, 0, 0)},
        {"plain lines", QStringLiteral("first line\nsecond line, a little longer than the first"), true},
    };
    for (const Case &c : cases) {
        for (const int width : {173, 712}) {
            // A label is made for each width as well as each case, because the focus event below
            // switches it to its own document, and a reused one would no longer draw from the
            // measure.
            RichText text(textFont(TextRole::callout), Theme::foreground);
            text.setContentsMargins(c.margins);
            if (c.plain)
                text.setPlain(c.source);
            else
                text.setMarkdown(c.source);
            if (c.lineSpacing)
                text.setLineSpacing(c.lineSpacing);
            // Given exactly the height it measured, the label shows its full text in the picture.
            text.resize(width, text.heightForWidth(width));
            const QImage measured = text.grab().toImage();
            QFocusEvent focus(QEvent::FocusIn);
            // sendEvent delivers before it returns, so the next grab already sees the switch. It
            // doesn't take ownership of the event, which is why one on the stack will do.
            QApplication::sendEvent(&text, &focus);
            const QImage own = text.grab().toImage();
            // Two null images compare equal, so without this check the test could pass with
            // nothing drawn.
            EXPECT_FALSE(measured.isNull()) << c.name;
            EXPECT_TRUE(measured == own) << c.name << " at " << width;
        }
    }
}
