/*
 * Builds one row of a settings card and keeps its hint short enough for the space it gets. The row
 * keeps the whole hint in m_hintText, and the label shows only what refit() derives from it for
 * the label's current width. Each resize therefore starts again from the whole text, and a hint
 * cut in a narrow row grows back in a wider one. Colours go through applyTheme(), which runs at
 * construction, on every theme change and when the hint colour is set.
 */
#include "Kit/SettingRow.h"

#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

namespace Orvane {

namespace {

bool fits(const QString &text, const QFontMetrics &fm, int width)
{
    // The height of 100000 leaves the wrapped text room to run on, so the box reports how tall it
    // really gets at this width.
    const QRect box = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return box.height() <= SettingRow::hintLines * fm.lineSpacing() + 1;
}

} // namespace

SettingRow::SettingRow(const QString &title, const std::optional<QString> &hint, QWidget *control,
                       ColorPair hintColor, bool monoHint, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_hint(new QLabel(this)), m_control(control),
      m_hintColor(hintColor)
{
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(0);
    auto *text = new QVBoxLayout;
    text->setSpacing(Theme::metrics().spacing.xxs);
    text->setContentsMargins(0, 0, 0, 0);
    m_title->setFont(Fonts::system(Theme::metrics().font.body, QFont::Medium));
    text->addWidget(m_title);
    m_hint->setFont(monoHint ? Fonts::monospace(Theme::metrics().font.caption)
                             : Fonts::system(Theme::metrics().font.footnote));
    m_hint->setWordWrap(true);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored keeps a long hint's own size hint from widening the row; the label takes the width
    // the layout leaves it.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_hint);
    // Centred by stretches, not an alignment: an aligned layout gets only its size hint's
    // height, which cuts off a hint that wraps to more lines at the row's real width.
    text->insertStretch(0, 1);
    text->addStretch(1);
    row->addLayout(text, 1);
    // The row's spacing stands on both sides of the flexible gap.
    row->addSpacing(spacing + minimumGap + spacing);
    // The control may be null, and the row then holds only its text. Otherwise the row becomes its
    // parent and deletes it.
    if (control) {
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    connect(&Theme::shared(), &Theme::changed, this, &SettingRow::applyTheme);
    applyTheme();
    // Comes last because refit() measures with the font set on the label above.
    setHint(hint);
}

QString SettingRow::title() const
{
    return m_title->text();
}

void SettingRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

void SettingRow::setHint(const std::optional<QString> &hint)
{
    m_hintText = hint;
    // An empty string still counts as a hint and keeps the label shown; only nullopt hides it.
    m_hint->setVisible(hint.has_value());
    refit();
}

void SettingRow::setHintColor(ColorPair color)
{
    m_hintColor = color;
    applyTheme();
}

QLabel *SettingRow::hintLabel() const
{
    return m_hintText ? m_hint : nullptr;
}

// Returns the hint untouched when it fits or when the width is not yet known (zero or less).
// Otherwise a binary search looks for how many characters to keep around the ellipsis.
QString SettingRow::fittedHint(const QString &hint, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    if (width <= 0 || fits(hint, fm, width))
        return hint;
    // The longest cut that still fits: as many characters as possible from both ends.
    const QChar ellipsis(0x2026);
    qsizetype low = 0;
    qsizetype high = hint.size();
    while (low < high) {
        // Rounding up makes the search end: with low 4 and high 5 it tries 5, where rounding down
        // would try 4 for ever. Keeping 5 means 3 characters from the start and 2 from the end.
        const qsizetype keep = (low + high + 1) / 2;
        const QString candidate = hint.left((keep + 1) / 2) + ellipsis + hint.right(keep / 2);
        if (fits(candidate, fm, width))
            low = keep;
        else
            high = keep - 1;
    }
    // If no candidate fitted, low is still 0 and only the ellipsis is left.
    return hint.left((low + 1) / 2) + ellipsis + hint.right(low / 2);
}

void SettingRow::refit()
{
    if (!m_hintText) {
        m_hint->clear();
        return;
    }
    const int width = m_hint->width() > 0 ? m_hint->width() : 0;
    const QString shown = fittedHint(*m_hintText, m_hint->font(), width);
    if (m_hint->text() != shown)
        m_hint->setText(shown);
    // The tooltip is set only while the label shows a cut text.
    m_hint->setToolTip(shown == *m_hintText ? QString() : *m_hintText);
}

void SettingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout has given the hint its width by now.
    layout()->activate();
    refit();
}

void SettingRow::applyTheme()
{
    const Theme &theme = Theme::shared();
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, theme.color(Theme::foreground));
    m_title->setPalette(title);
    QPalette hint = m_hint->palette();
    hint.setColor(QPalette::WindowText, theme.color(m_hintColor));
    hint.setColor(QPalette::Highlight, theme.color(Theme::accent));
    hint.setColor(QPalette::HighlightedText, theme.color(Theme::white));
    m_hint->setPalette(hint);
}

} // namespace Orvane
