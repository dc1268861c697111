/*
 * Turns rows of text into comma-separated lines and reads such text back. When writing, appendLine
 * hands each field to appendEscaped, which decides on the guard apostrophe and on the quotes
 * independently. When reading, a Reader steps through the text once, gathering scalars into a
 * field, fields into a row and rows into the result. Both directions ask isGuardCharacter and
 * readsAsNumber, so a change to either test shifts what is written and what is stripped together.
 */
#include "Rules/CSV.h"

#include "Support/JSONValue.h"

namespace Orvane::CSV {

namespace {

// Equals, plus, minus and at start formulas; spreadsheets also treat a leading tab or
// carriage return as one, so those are guarded too.
bool isGuardCharacter(char32_t c)
{
    switch (c) {
    case U'=':
    case U'+':
    case U'-':
    case U'@':
    case U'\t':
    case U'\r':
        return true;
    default:
        return false;
    }
}

// Exempts numbers from the guard: if readNumber accepts "-5", that value is written as it stands
// although it starts with a guard character.
bool readsAsNumber(const QString &text)
{
    return JSONValue::readNumber(text).has_value();
}

// The value must not be empty, because front() needs a first character; appendEscaped tests for
// that before it calls.
char32_t firstScalar(const QString &value)
{
    const QChar first = value.front();
    if (first.isHighSurrogate() && value.size() > 1 && value.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, value.at(1));
    return first.unicode();
}

bool needsQuotes(const QString &value)
{
    for (QChar c : value) {
        switch (c.unicode()) {
        case ',':
        case '"':
        case '\n':
        case '\r':
            return true;
        default:
            break;
        }
    }
    return false;
}

void appendEscaped(QString &out, const QString &value)
{
    const bool guarded =
        !value.isEmpty() && isGuardCharacter(firstScalar(value)) && !readsAsNumber(value);
    if (!needsQuotes(value)) {
        if (guarded)
            out += QLatin1Char('\'');
        out += value;
        return;
    }
    // The apostrophe goes inside the quotes, so that it is the first character of the field's
    // content: =A1,B1 is written as "'=A1,B1".
    out += QLatin1Char('"');
    if (guarded)
        out += QLatin1Char('\'');
    for (QChar c : value) {
        // A quote within the field is doubled, which read() turns back into one.
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

void appendLine(QString &out, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        appendEscaped(out, fields[i]);
    }
    out += QLatin1Char('\n');
}

// Walks the text as Unicode scalars with a one-scalar look-ahead.
class Reader final {
public:
    explicit Reader(const QString &text) : m_scalars(text.toUcs4()) {}

    std::vector<QStringList> read()
    {
        const qsizetype count = m_scalars.size();
        qsizetype i = 0;
        while (i < count) {
            const char32_t c = m_scalars[i];
            if (m_inQuotes) {
                if (c == U'"') {
                    // A quote as the very last scalar closes the field by leaving the loop; the
                    // check after the loop then stores the field and its row.
                    if (i + 1 >= count)
                        break;
                    if (m_scalars[i + 1] == U'"') {
                        add(U'"');
                        i += 2;
                        continue;
                    }
                    m_inQuotes = false;
                    ++i;
                    continue;
                }
                add(c);
                ++i;
                continue;
            }
            switch (c) {
            case U'"':
                // A quote opens a quoted field only while the field is still empty; in ab"c it is
                // kept as an ordinary character.
                if (m_field.isEmpty()) {
                    m_inQuotes = true;
                    m_openedWithQuote = true;
                } else {
                    add(c);
                }
                break;
            case U',':
                endField();
                break;
            case U'\r':
                // Skipping the line feed makes CR LF one row end; otherwise it would add a row
                // holding one empty field.
                if (i + 1 < count && m_scalars[i + 1] == U'\n')
                    ++i;
                [[fallthrough]];
            case U'\n':
                endField();
                endRow();
                break;
            default:
                add(c);
                break;
            }
            ++i;
        }
        // Text that ends with a line break leaves all three clear, so no extra row appears. After
        // "a," the row already holds "a" and gains an empty second field. A final "" leaves both
        // field and row empty, and only m_openedWithQuote shows that a field was there.
        if (!m_field.isEmpty() || !m_row.isEmpty() || m_openedWithQuote) {
            endField();
            endRow();
        }
        // The rows are moved out of the member, so a Reader serves one read.
        return std::move(m_rows);
    }

private:
    // Appended unit by unit: QString::fromUcs4 would drop a leading byte-order mark.
    void add(char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            m_field += QChar(QChar::highSurrogate(c));
            m_field += QChar(QChar::lowSurrogate(c));
        } else {
            m_field += QChar(char16_t(c));
        }
    }

    void endField()
    {
        // The guard's apostrophe is followed by a guard character, which is one UTF-16 unit.
        if (m_field.size() > 1 && m_field.front() == QLatin1Char('\'') &&
            isGuardCharacter(m_field.at(1).unicode())) {
            // An apostrophe before a number stays: the writer adds none there, so it belongs to
            // the value.
            QString rest = m_field.mid(1);
            if (!readsAsNumber(rest))
                m_field = std::move(rest);
        }
        m_row.append(std::move(m_field));
        // A moved-from string has no promised content, so the field is reset explicitly before the
        // next one starts.
        m_field = QString();
        m_openedWithQuote = false;
    }

    void endRow()
    {
        m_rows.push_back(std::move(m_row));
        m_row = QStringList();
    }

    const QList<uint> m_scalars;
    QString m_field;
    QStringList m_row;
    std::vector<QStringList> m_rows;
    bool m_inQuotes = false;
    bool m_openedWithQuote = false;
};

} // namespace

QString escape(const QString &value)
{
    QString out;
    // Room for two quotes and the apostrophe; doubled quotes inside the value may still make it
    // grow.
    out.reserve(value.size() + 3);
    appendEscaped(out, value);
    return out;
}

QString make(const QStringList &header, const std::vector<QStringList> &rows)
{
    QString out;
    appendLine(out, header);
    for (const QStringList &row : rows)
        appendLine(out, row);
    return out;
}

std::vector<QStringList> parse(const QString &text)
{
    return Reader(text).read();
}

} // namespace Orvane::CSV
