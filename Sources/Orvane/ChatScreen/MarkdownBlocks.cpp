/*
 * Turns chat text into blocks, and one block's text into rich text. A line parser is fed one line
 * after another and keeps an open paragraph, table or code block until a later line closes it. The
 * free parse function runs it once over a whole text, while GrowingText keeps its state between
 * calls and reads just the newly completed lines. Inline text takes a separate path: inlineHTML
 * escapes block syntax, passes the result to md4c, and Renderer builds the HTML in md4c's
 * callbacks.
 */
#include "ChatScreen/MarkdownBlocks.h"

#include <QRegularExpression>
#include <QUrl>

#include <md4c.h>

namespace Orvane::Markdown {

namespace {

// Whitespace within a line. Characters that break lines are excluded, so trimmed leaves them in
// the text, unlike QString::trimmed.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f'
                          && c != QChar(0x2028) && c != QChar(0x2029));
}

// On a line of nothing but spaces the two ends meet and the result is empty, which Parser::line
// reads as a blank line.
QString trimmed(const QString &line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line[start]))
        ++start;
    while (end > start && isHorizontalSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

const QString fence = QStringLiteral("```");

// Between two calls of line at most one of paragraph, table and code holds anything, because each
// branch closes the others before it opens its own. The final flushes rely on this to keep the
// blocks in text order.
struct Parser {
    std::vector<Block> blocks;
    QStringList paragraph;
    std::vector<QStringList> table;
    // Set while a fence is open, even before its first line; an empty list alone could not tell
    // the two states apart.
    std::optional<QStringList> code;

    void flushParagraph()
    {
        if (paragraph.isEmpty())
            return;
        Block block;
        block.kind = Block::Kind::Paragraph;
        block.text = paragraph.join(QLatin1Char('\n'));
        blocks.push_back(std::move(block));
        paragraph.clear();
    }
    void flushTable()
    {
        if (table.empty())
            return;
        Block block;
        block.kind = Block::Kind::Table;
        block.rows = std::move(table);
        blocks.push_back(std::move(block));
        // The vector was moved from above, so it is cleared to be surely empty for the next table.
        table.clear();
    }
    void push(Block::Kind kind, QString text = {}, int level = 0, QString marker = {})
    {
        Block block;
        block.kind = kind;
        block.text = std::move(text);
        block.level = level;
        block.marker = std::move(marker);
        blocks.push_back(std::move(block));
    }
    // Needs an open code block. Two fences with nothing between them still give a Code block, with
    // empty text.
    void closeCode()
    {
        push(Block::Kind::Code, code->join(QLatin1Char('\n')));
        code.reset();
    }

    void line(const QString &raw)
    {
        const QString line = trimmed(raw);
        // Tested before the code check, since a fence is what ends an open code block. Text after
        // the backticks is dropped, so a language name such as "```cpp" is not kept.
        if (line.startsWith(fence)) {
            if (code) {
                closeCode();
            } else {
                flushParagraph();
                flushTable();
                code.emplace();
            }
            return;
        }
        // Code keeps the raw line with its indentation, and none of the rules below apply to it.
        if (code) {
            code->append(raw);
            return;
        }
        if (line.startsWith(u'|')) {
            flushParagraph();
            row(line);
            return;
        }
        // The line is no table row, so an open table ends here, before the line's own block is
        // pushed.
        flushTable();
        if (line.isEmpty()) {
            flushParagraph();
        } else if (line == u"---" || line == u"***") {
            flushParagraph();
            push(Block::Kind::Rule);
        } else if (const int level = headingLevel(line)) {
            flushParagraph();
            // For "## Title" the level is 2 and mid(3) skips the hashes and the space, leaving
            // "Title".
            push(Block::Kind::Heading, line.mid(level + 1), level);
        } else if (line.size() >= 2 && (line[0] == u'-' || line[0] == u'*' || line[0] == QChar(0x2022))
                   && line[1] == u' ') {
            flushParagraph();
            // Counted on the raw line, as trimming removed the indentation. Two spaces make one
            // level: four give 2, three give 1. Tabs are not counted.
            int spaces = 0;
            while (spaces < raw.size() && raw[spaces] == u' ')
                ++spaces;
            push(Block::Kind::Bullet, line.mid(2), spaces / 2);
        } else if (const qsizetype digits = numberLength(line)) {
            flushParagraph();
            // For "12. Milk" digits is 2: the text starts at 4 ("Milk") and the marker is the
            // first 3 characters ("12.").
            push(Block::Kind::Numbered, line.mid(digits + 2), 0, line.left(digits + 1));
        } else if (line.startsWith(u'>')) {
            flushParagraph();
            push(Block::Kind::Quote, trimmed(line.mid(1)));
        } else {
            paragraph << line;
        }
    }

    // Returns 0 for no heading, which lets line use the result as its condition. Five hashes, or
    // hashes with no space after them, stay paragraph text.
    static int headingLevel(const QString &line)
    {
        int hashes = 0;
        while (hashes < line.size() && line[hashes] == u'#')
            ++hashes;
        if (hashes < 1 || hashes > 4 || hashes >= line.size() || line[hashes] != u' ')
            return 0;
        return hashes;
    }

    // The count of leading numeric characters when a "." or ")" and a space follow them.
    static qsizetype numberLength(const QString &line)
    {
        qsizetype digits = 0;
        while (digits < line.size() && line[digits].isNumber())
            ++digits;
        // Both characters after the digits must exist before they are read: "1." has size 2 and
        // digits 1, so it ends here.
        if (digits == 0 || digits + 1 >= line.size())
            return 0;
        if ((line[digits] != u'.' && line[digits] != u')') || line[digits + 1] != u' ')
            return 0;
        return digits;
    }

    // Outer pipes are stripped before the split, so they make no empty cells, while an empty cell
    // in the middle stays: "| a || b |" gives "a", "" and "b".
    void row(const QString &line)
    {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && line[start] == u'|')
            ++start;
        while (end > start && line[end - 1] == u'|')
            --end;
        QStringList cells;
        for (const QString &piece : line.mid(start, end - start).split(u'|'))
            cells << trimmed(piece);
        static const QRegularExpression separator(QStringLiteral("^[-:]+$"));
        // A row such as "|---|:-:|" is layout and is dropped; one cell with other content, or an
        // empty one, keeps the row.
        const bool isSeparator = std::all_of(cells.cbegin(), cells.cend(), [](const QString &cell) {
            return separator.match(cell).hasMatch();
        });
        if (!isSeparator)
            table.push_back(cells);
    }
};

// Inline rendering: md4c builds the spans, this renderer writes them as the rich text QLabel draws.
struct Renderer {
    QString html;
    QString codeBackground;
    // For each open link: whether it was written as an anchor.
    std::vector<bool> links;
    // A depth, not a flag, as an image's description can hold another image. Above 0 no span tags
    // are written, but text still is.
    int imageDepth = 0;
    int blocks = 0;

    // md4c delivers an attribute in pieces; the offset after the last piece equals the size, which
    // ends the loop. Entities inside it are copied as typed.
    static QString attribute(const MD_ATTRIBUTE &attribute)
    {
        QString text;
        for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
            const MD_OFFSET from = attribute.substr_offsets[i];
            const MD_OFFSET to = attribute.substr_offsets[i + 1];
            text += QString::fromUtf8(attribute.text + from, int(to - from));
        }
        return text;
    }

    static int enterBlock(MD_BLOCKTYPE type, void *, void *self)
    {
        auto *renderer = static_cast<Renderer *>(self);
        // The document block wraps the others, so it is not counted; a break goes before the
        // second and later blocks.
        if (type != MD_BLOCK_DOC && renderer->blocks++ > 0)
            renderer->html += QStringLiteral("<br>");
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE, void *, void *) { return 0; }

    static int enterSpan(MD_SPANTYPE type, void *detail, void *self)
    {
        auto *renderer = static_cast<Renderer *>(self);
        QString &html = renderer->html;
        if (renderer->imageDepth > 0 && type != MD_SPAN_IMG)
            return 0;
        switch (type) {
        case MD_SPAN_EM: html += QStringLiteral("<i>"); break;
        case MD_SPAN_STRONG: html += QStringLiteral("<b>"); break;
        case MD_SPAN_DEL: html += QStringLiteral("<s>"); break;
        case MD_SPAN_U: html += QStringLiteral("<u>"); break;
        case MD_SPAN_CODE:
            html += renderer->codeBackground.isEmpty()
                ? QStringLiteral("<code>")
                : QStringLiteral("<code style=\"background-color:%1\">").arg(renderer->codeBackground);
            break;
        case MD_SPAN_A: {
            const QString href = attribute(static_cast<MD_SPAN_A_DETAIL *>(detail)->href);
            const bool opens = opensLink(href);
            // Pushed for refused links too, so leaveSpan can pop one entry per link and knows
            // whether a closing tag is due.
            renderer->links.push_back(opens);
            if (opens)
                html += QStringLiteral("<a href=\"%1\">").arg(href.toHtmlEscaped());
            break;
        }
        // An image is shown as its description: nothing is fetched or read for it.
        case MD_SPAN_IMG: ++renderer->imageDepth; break;
        default: break;
        }
        return 0;
    }

    static int leaveSpan(MD_SPANTYPE type, void *, void *self)
    {
        auto *renderer = static_cast<Renderer *>(self);
        QString &html = renderer->html;
        // Comes before the depth check, or the depth would never fall back to 0.
        if (type == MD_SPAN_IMG) {
            --renderer->imageDepth;
            return 0;
        }
        if (renderer->imageDepth > 0)
            return 0;
        switch (type) {
        case MD_SPAN_EM: html += QStringLiteral("</i>"); break;
        case MD_SPAN_STRONG: html += QStringLiteral("</b>"); break;
        case MD_SPAN_DEL: html += QStringLiteral("</s>"); break;
        case MD_SPAN_U: html += QStringLiteral("</u>"); break;
        case MD_SPAN_CODE: html += QStringLiteral("</code>"); break;
        case MD_SPAN_A:
            if (!renderer->links.empty()) {
                if (renderer->links.back())
                    html += QStringLiteral("</a>");
                renderer->links.pop_back();
            }
            break;
        default: break;
        }
        return 0;
    }

    static int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self)
    {
        auto *renderer = static_cast<Renderer *>(self);
        QString &html = renderer->html;
        switch (type) {
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR: html += QStringLiteral("<br>"); break;
        case MD_TEXT_NULLCHAR: html += QChar(0xFFFD); break;
        case MD_TEXT_ENTITY: {
            // Entities are kept as typed: the label's parser reads the common ones.
            const QString entity = QString::fromUtf8(text, int(size));
            static const QRegularExpression safe(QStringLiteral("^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});$"));
            html += safe.match(entity).hasMatch() ? entity : entity.toHtmlEscaped();
            break;
        }
        default: {
            // Escaped before the spaces are replaced, as the other order would turn the & of
            // &nbsp; into &amp;.
            QString escaped = QString::fromUtf8(text, int(size)).toHtmlEscaped();
            // Runs of spaces stay as typed.
            escaped.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
            html += escaped;
            break;
        }
        }
        return 0;
    }
};

// Block syntax at the start of a line would make md4c build a block; a backslash keeps the
// character literal, so each line stays inline text as typed.
QString literalBlocks(const QString &text)
{
    // Group 1 is the indentation, 5 the digits of a numbered item and 7 a rule or underline. These
    // numbers are used below, so a new group must not shift them.
    static const QRegularExpression blockStart(QStringLiteral(
        R"(^(\s*)(?:(#{1,6}(?=\s|$))|(>)|([-+*](?=\s|$))|([0-9]{1,9})([.)])(?=\s|$)|(=+\s*$|[-*_\s]{3,}$)|(```|~~~|\[[^\]]*\]:)))"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = blockStart.match(line);
        const qsizetype indent = match.hasMatch() ? match.capturedLength(1) : 0;
        // Leading spaces would make an indented code block; they are not kept by a paragraph.
        QString body = line.mid(indent);
        if (!match.hasMatch()) {
            line = body;
            continue;
        }
        // The backslash goes after the digits, as it escapes punctuation but not a digit: "12. x"
        // becomes "12\. x".
        if (match.capturedLength(5) > 0)
            body.insert(match.capturedLength(5), QLatin1Char('\\'));
        else if (match.capturedLength(7) > 0)
        {
            // Each mark is escaped, so "***" becomes "\*\*\*"; behind a single backslash the
            // remaining marks could still count as emphasis.
            QString escaped;
            for (const QChar c : body) {
                if (c == u'-' || c == u'*' || c == u'_' || c == u'=')
                    escaped += QLatin1Char('\\');
                escaped += c;
            }
            body = escaped;
        }
        else
            body.prepend(QLatin1Char('\\'));
        line = body;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::vector<Block> parse(const QString &text)
{
    Parser parser;
    for (const QString &line : text.split(QLatin1Char('\n')))
        parser.line(line);
    // A fence left open at the end of the text still gives its block.
    if (parser.code)
        parser.closeCode();
    parser.flushParagraph();
    parser.flushTable();
    return std::move(parser.blocks);
}

// The state after the text's complete lines: the parser's own, with the blocks they closed.
struct GrowingText::Read {
    // The text already fed to the parser: empty, or ending with a line break.
    QString lines;
    Parser parser;
};

GrowingText::GrowingText() : m_read(std::make_unique<Read>()) {}

// Defined here because unique_ptr needs the complete Read to delete it.
GrowingText::~GrowingText() = default;

std::vector<Block> GrowingText::parse(const QString &text)
{
    // A line is read the same whatever follows it, so the state after the complete lines read
    // before holds as long as the text still begins with them.
    if (!text.startsWith(m_read->lines))
        *m_read = Read();
    // 0 when there is no line break. In "a\nb" it is 2: "a" is complete and "b" may still grow.
    const qsizetype end = text.lastIndexOf(QLatin1Char('\n')) + 1;
    // Taken before the new lines are read, so blocks closed during this call do not count as kept.
    m_kept = m_read->parser.blocks.size();
    if (end > m_read->lines.size()) {
        // Leaves out the final line break, which would split into an extra empty line and end an
        // open paragraph. With "a\n" read and "a\nb\nc" given, this is "b".
        const QStringView added = QStringView(text).mid(m_read->lines.size(), end - 1 - m_read->lines.size());
        for (const QStringView line : added.split(QLatin1Char('\n')))
            m_read->parser.line(line.toString());
        m_read->lines = text.left(end);
    }
    // The last line may still grow: it and what it leaves open are read on a copy.
    Parser last;
    // Just the open state is copied; m_read stays as it was after the last complete line.
    last.paragraph = m_read->parser.paragraph;
    last.table = m_read->parser.table;
    last.code = m_read->parser.code;
    last.line(text.mid(end));
    if (last.code)
        last.closeCode();
    last.flushParagraph();
    last.flushTable();
    std::vector<Block> blocks;
    blocks.reserve(m_read->parser.blocks.size() + last.blocks.size());
    // Copied, not moved, because the next call builds on the kept blocks.
    blocks = m_read->parser.blocks;
    for (Block &block : last.blocks)
        blocks.push_back(std::move(block));
    return blocks;
}

bool opensLink(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    // Web links need a host and mail links an address. A relative link has no scheme and is
    // refused.
    if (scheme == u"http" || scheme == u"https")
        return !parsed.host().isEmpty();
    return scheme == u"mailto" && !parsed.path().isEmpty();
}

QString inlineHTML(const QString &text, const QString &codeBackground)
{
    // Held in a variable because md4c's callbacks get pointers into these bytes while it parses.
    const QByteArray source = literalBlocks(text).toUtf8();
    Renderer renderer;
    renderer.codeBackground = codeBackground;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_PERMISSIVEURLAUTOLINKS
        | MD_FLAG_PERMISSIVEEMAILAUTOLINKS | MD_FLAG_PERMISSIVEWWWAUTOLINKS | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = &Renderer::enterBlock;
    parser.leave_block = &Renderer::leaveBlock;
    parser.enter_span = &Renderer::enterSpan;
    parser.leave_span = &Renderer::leaveSpan;
    parser.text = &Renderer::text;
    // On failure the partial HTML is dropped and the original text is used, without the
    // backslashes literalBlocks added.
    if (md_parse(source.constData(), MD_SIZE(source.size()), &parser, &renderer) != 0)
        return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return renderer.html;
}

} // namespace Orvane::Markdown
