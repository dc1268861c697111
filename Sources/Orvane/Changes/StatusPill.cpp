/*
 * Draws two small capsule widgets, one for the state of a change and one for when a value goes
 * live. Each turns a raw string into a Content value through its static content(), keeps that
 * value, and asks for a redraw when a new one differs. Measuring and painting share capsuleSize(),
 * so the space a pill asks for and the shape it draws agree. Fonts and final colours are fetched
 * anew at each use.
 */
#include "Changes/StatusPill.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;
constexpr int symbolExtent = 11;
constexpr int symbolSpacing = 4;

QFont pillFont()
{
    return Fonts::system(Theme::metrics().font.caption, QFont::DemiBold);
}

// Any character that is neither letter nor digit is kept and starts a new word after it. Capitals
// inside a word are lowered, so "ON HOLD" gives "On Hold"; a leading digit already counts as the
// word's start, so "2ND" gives "2nd".
QString capitalisedWords(const QString &text)
{
    QString out = text;
    bool start = true;
    for (QChar &c : out) {
        if (c.isLetterOrNumber()) {
            c = start ? c.toUpper() : c.toLower();
            start = false;
        } else {
            start = true;
        }
    }
    return out;
}

QSize capsuleSize(const QString &text, bool symbol)
{
    const QFontMetricsF metrics(pillFont());
    // The symbol's share is added before rounding up, so a fractional advance still fits: 50.3
    // with a symbol is 65.3, rounded to 66, and 82 with the padding on both sides.
    const qreal width = metrics.horizontalAdvance(text) + (symbol ? symbolExtent + symbolSpacing : 0);
    return QSize(int(std::ceil(width)) + 2 * horizontalPadding,
                 int(std::ceil(metrics.height())) + 2 * verticalPadding);
}

void paintCapsule(QWidget &widget, const QString &text, std::optional<Icon> symbol, ColorPair color,
                  qreal fill, qreal opacity)
{
    const Theme &theme = Theme::shared();
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that fill, symbol and text dim together.
    painter.setOpacity(opacity);
    const QSize size = capsuleSize(text, symbol.has_value());
    // The capsule keeps to the left edge and is centred vertically only: 20 high in a widget 30
    // high, it starts at 5.
    const QRectF capsule(0, (widget.height() - size.height()) / 2.0, size.width(), size.height());
    painter.fillPath(Painting::capsule(capsule), theme.color(Tint{color, fill}));
    QRectF content = capsule.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QColor ink = theme.color(color);
    if (symbol) {
        const QRectF box(content.left(), capsule.center().y() - symbolExtent / 2.0, symbolExtent,
                         symbolExtent);
        Icons::paint(painter, *symbol, box, symbolExtent, ink, Icons::Weight::Semibold);
        // The text now starts at 8 + 11 + 4 = 23. capsuleSize() has to count the same extent and
        // spacing, or the text would run out of room.
        content.setLeft(box.right() + symbolSpacing);
    }
    painter.setFont(pillFont());
    painter.setPen(ink);
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace

StatusPill::Content StatusPill::content(const QString &status)
{
    struct Entry {
        const char *status;
        const char *text;
        Icon symbol;
        ColorPair color;
    };
    static const Entry entries[] = {
        {"pending", "Awaiting approval", Icon::HandRaised, Theme::accent},
        {"applying", "Applying", Icon::ArrowUpCircle, Theme::accent},
        {"applied", "Applied", Icon::CheckmarkCircleFill, Theme::success},
        {"partial", "Partly applied", Icon::ExclamationmarkCircleFill, Theme::warning},
        {"failed", "Not applied", Icon::XmarkCircleFill, Theme::danger},
        {"conflict", "Needs refresh", Icon::ArrowTriangle2Circlepath, Theme::warning},
        {"reverting", "Undoing", Icon::ArrowUturnBackwardCircle, Theme::accent},
        {"reverted", "Undone", Icon::ArrowUturnBackwardCircle, Theme::muted},
        {"discarded", "Discarded", Icon::MinusCircle, Theme::muted},
        {"expired", "Expired", Icon::Clock, Theme::muted},
    };
    // The match is exact and case-sensitive; "Applied" misses the table and takes the fallback
    // below.
    for (const Entry &entry : entries) {
        if (status == QLatin1String(entry.status))
            return {QString::fromUtf8(entry.text), entry.symbol, entry.color};
    }
    return {capitalisedWords(status), Icon::Circle, Theme::muted};
}

StatusPill::StatusPill(QWidget *parent) : QWidget(parent), m_content(content(QString()))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // paintCapsule() resolves its colours at every paint, so a repaint is enough to take up new
    // ones.
    Theme::repaintOnChange(this);
}

void StatusPill::setStatus(const QString &status, bool working)
{
    const Content next = content(status);
    // Compares what is shown rather than the raw status, so unknown statuses that differ only in
    // case count as the same.
    if (next == m_content && working == m_working)
        return;
    m_content = next;
    m_working = working;
    setAccessibleName(m_content.text);
    // The size policy is fixed and the hint follows the text, so the layout must be told; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

// Every status content has a symbol, so its room is always counted, as paintEvent() always passes
// one.
QSize StatusPill::sizeHint() const { return capsuleSize(m_content.text, true); }

void StatusPill::paintEvent(QPaintEvent *)
{
    paintCapsule(*this, m_content.text, m_content.symbol, m_content.color, fillOpacity,
                 m_working ? workingOpacity : 1.0);
}

LivePill::Content LivePill::content(const QString &goesLive)
{
    if (goesLive == QLatin1String("now"))
        return {QStringLiteral("Live right away"), Theme::success};
    if (goesLive == QLatin1String("after_processing"))
        return {QStringLiteral("Public after Apple processes it"), Theme::cyan};
    // Everything but the two exact strings above lands here, an empty one included, so a new pill
    // reads this before setGoesLive() is called.
    return {QStringLiteral("Live after App Review"), Theme::warning};
}

LivePill::LivePill(QWidget *parent) : QWidget(parent), m_content(content(QString()))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void LivePill::setGoesLive(const QString &goesLive)
{
    const Content next = content(goesLive);
    if (next == m_content)
        return;
    m_content = next;
    setAccessibleName(m_content.text);
    updateGeometry();
    update();
}

QSize LivePill::sizeHint() const { return capsuleSize(m_content.text, false); }

void LivePill::paintEvent(QPaintEvent *)
{
    paintCapsule(*this, m_content.text, std::nullopt, m_content.color, fillOpacity, 1.0);
}

} // namespace Orvane
