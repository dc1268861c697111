#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Orvane {

// The chat's Markdown: a small line-based block parser that never fails (a line that matches no
// rule exactly is paragraph text), and the inline spans of one block drawn as Qt rich text.
namespace Markdown {

struct Block {
    enum class Kind { Heading, Paragraph, Bullet, Numbered, Code, Table, Quote, Rule };
    Kind kind = Kind::Paragraph;
    // The heading's, paragraph's, item's, quote's text or the code.
    QString text;
    // The heading's level (1 to 4) or the bullet's nesting level.
    int level = 0;
    // The number as typed with its "." or ")".
    QString marker;
    std::vector<QStringList> rows;

    bool operator==(const Block &) const = default;
};

std::vector<Block> parse(const QString &text);

// Parses a text that grows at its end, as a streamed answer does, to what `parse` gives: the
// lines completed before are not read again, and the blocks they closed are kept.
class GrowingText {
public:
    GrowingText();
    ~GrowingText();

    std::vector<Block> parse(const QString &text);
    // How many leading blocks of the last result were already closed before it (unchanged).
    std::size_t kept() const { return m_kept; }

private:
    struct Read;
    std::unique_ptr<Read> m_read;
    std::size_t m_kept = 0;
};

// The schemes a link may open; any other link is shown as its plain text.
bool opensLink(const QString &url);

// The inline spans of one block (emphasis, strong, strikethrough, inline code, links) as rich
// text; raw HTML and block syntax stay literal text, line breaks are kept. `codeBackground` is
// the inline code's fill as "#rrggbb". When the inline parser fails, the escaped plain text.
QString inlineHTML(const QString &text, const QString &codeBackground = QString());

} // namespace Markdown

} // namespace Orvane
