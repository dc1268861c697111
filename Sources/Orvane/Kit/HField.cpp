/*
 * Wraps a frameless line edit in a box painted by hand, with an optional symbol before it and an
 * optional clear button after it. The line edit holds the text and the keyboard focus; an event
 * filter turns its focus changes into an animated amount from which paintEvent() draws glow and
 * border. Sizes are set in applyMetrics() and colours in applyTheme(), which runs again when the
 * theme changes.
 */
#include "Kit/HField.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace Orvane {

HField::HField(const HFieldStyle &style, QWidget *parent)
    : QWidget(parent), m_style(style), m_row(new QHBoxLayout(this)), m_input(new QLineEdit(this)),
      m_focus(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    m_row->setSpacing(HFieldStyle::spacing);
    if (style.icon) {
        m_symbol = new SymbolView(*style.icon, 12, Theme::muted, this);
        m_row->addWidget(m_symbol);
    }
    // Box and focus ring are drawn in paintEvent(), so the line edit's own frame and the macOS
    // ring would double them.
    m_input->setFrame(false);
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus lands on the line edit and not on this widget, so the filter is how the field learns
    // of it.
    m_input->installEventFilter(this);
    m_row->addWidget(m_input, 1);
    if (style.clearButton) {
        m_clear = new SymbolButton({Icon::XmarkCircleFill, 14, Icons::Weight::Regular, Theme::muted},
                                   QStringLiteral("Clear search"), this);
        m_row->addWidget(m_clear);
        connect(m_clear, &QAbstractButton::clicked, this, [this] {
            // Clearing sends textChanged, which hides the button; the focus then goes to the input
            // so that typing can go on.
            m_input->clear();
            m_input->setFocus(Qt::MouseFocusReason);
        });
    }
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Done before the signal goes out, so listeners find the button in step with the text.
        updateClearButton();
        emit textChanged(text);
    });
    connect(&Theme::shared(), &Theme::changed, this, &HField::applyTheme);
    // Neither text nor theme has sent a change yet, so the first state is set directly.
    applyMetrics();
    applyTheme();
    updateClearButton();
}

QString HField::text() const
{
    return m_input->text();
}

void HField::setText(const QString &text)
{
    m_input->setText(text);
}

void HField::setPlaceholderText(const QString &text)
{
    m_input->setPlaceholderText(text);
}

void HField::setControlSize(ControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    applyMetrics();
}

QAbstractButton *HField::clearButton() const
{
    // Tests the text and not the button's visibility, which is also false while the whole window
    // is hidden.
    return m_clear && !m_input->text().isEmpty() ? m_clear : nullptr;
}

QRect HField::frameRect() const
{
    return rect().marginsRemoved(ControlMetrics::glowMargins());
}

void HField::applyMetrics()
{
    const ControlMetrics metrics = ControlMetrics::of(m_size);
    // The vertical margins equal the glow space, which keeps the row inside the visible box.
    m_row->setContentsMargins(HFieldStyle::padding, ControlMetrics::glowOutset, HFieldStyle::padding,
                              ControlMetrics::glowOutset);
    m_input->setFont(Fonts::system(metrics.fontSize));
    if (m_symbol)
        m_symbol->setExtent(metrics.fontSize - 1);
    setFixedHeight(metrics.height + 2 + 2 * ControlMetrics::glowOutset);
    updateGeometry();
    update();
}

void HField::applyTheme()
{
    const Theme &theme = Theme::shared();
    QPalette palette = m_input->palette();
    // A transparent base lets the box painted by the parent show through the input.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.color(Theme::foreground));
    palette.setColor(QPalette::PlaceholderText, theme.color(Theme::muted));
    palette.setColor(QPalette::Highlight, theme.color(Theme::accent));
    palette.setColor(QPalette::HighlightedText, theme.color(Theme::white));
    m_input->setPalette(palette);
    update();
}

void HField::updateClearButton()
{
    if (m_clear)
        m_clear->setVisible(!m_input->text().isEmpty());
}

QSize HField::sizeHint() const
{
    return QSize(220, ControlMetrics::of(m_size).height + 2 + 2 * ControlMetrics::glowOutset);
}

QSize HField::minimumSizeHint() const
{
    // Leaves 40 between the paddings, 2 * 11 + 40 = 62 in all; a symbol or clear button has to
    // share that space.
    return QSize(2 * HFieldStyle::padding + 40, sizeHint().height());
}

void HField::mousePressEvent(QMouseEvent *event)
{
    // A press on the padding, which no child covers, still focuses the input. Presses in the glow
    // margin get the default handling.
    if (frameRect().contains(event->position().toPoint())) {
        m_input->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool HField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input) {
        if (event->type() == QEvent::FocusIn)
            m_focus.animateTo(1, Motion::easeOut(HFieldStyle::focusSeconds));
        else if (event->type() == QEvent::FocusOut)
            m_focus.animateTo(0, Motion::easeOut(HFieldStyle::focusSeconds));
    }
    // The filter only watches: the event goes on to the line edit, which still needs it for its
    // caret.
    return QWidget::eventFilter(watched, event);
}

void HField::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const qreal focus = m_focus.value();
    const QRectF frame = frameRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (focus > 0) {
        // Half way to focus the glow has an opacity of 0.25 * 0.5 = 0.125. It must return to 1
        // afterwards, or the box would be drawn just as faint.
        painter.setOpacity(HFieldStyle::glowOpacity * focus);
        Painting::shadow(painter, frame, ControlMetrics::cornerRadius, theme.color(Theme::accent),
                         HFieldStyle::glowRadius);
        painter.setOpacity(1);
    }
    painter.fillPath(Painting::controlShape(frame), theme.color(Theme::surface));
    const qreal width = HFieldStyle::borderWidth + (HFieldStyle::focusBorderWidth - HFieldStyle::borderWidth) * focus;
    const QColor border = Painting::mix(theme.color(Theme::controlBorder), theme.color(Theme::accent), focus);
    // A stroke is centred on its path, so insetting by half its width, 0.75 at full focus, keeps
    // it within the frame while it grows.
    const QRectF inner = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.strokePath(Painting::continuousRect(inner, ControlMetrics::cornerRadius - width / 2),
                       QPen(border, width));
}

} // namespace Orvane
