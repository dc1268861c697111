/*
 * Lays out the texts at the left and an optional control at the right, with a stretch between
 * them. The vertical offset that lines them up is worked out once, in the constructor, from the
 * control's size hint at that moment.
 */
#include "Kit/PageHeader.h"

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>
#include <QFontMetricsF>

#include <cmath>

namespace Orvane {

PageHeader::PageHeader(const QString &title, std::optional<QString> subtitle, QWidget *trailing,
                       QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.xxs);
    m_title = new ThemedLabel(title, Fonts::system(titleSize, QFont::DemiBold), Theme::foreground);
    texts->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new ThemedLabel(*subtitle, Fonts::system(subtitleSize), Theme::secondary);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts);
    row->setAlignment(texts, Qt::AlignTop);
    row->addStretch(1);
    if (trailing) {
        // Whichever side starts lower gives way: a control taller than the title's line moves
        // the texts down instead.
        const int offset = trailingOffset(m_title->font(), trailing->sizeHint().height());
        // An offset of 5 moves the control down by 5; one of -4 moves the texts down by 4. One
        // side always stays at 0.
        texts->setContentsMargins(0, std::max(0, -offset), 0, 0);
        auto *trailingColumn = new QVBoxLayout;
        trailingColumn->setContentsMargins(0, std::max(0, offset), 0, 0);
        trailingColumn->addWidget(trailing);
        trailingColumn->addStretch(1);
        row->addLayout(trailingColumn);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

int PageHeader::trailingOffset(const QFont &titleFont, int height)
{
    const QFontMetricsF metrics(titleFont);
    // With an ascent of 23 and capitals 17 high the middle lies at 14.5. A control 28 high gets
    // 0.5, rounded to 1; one 36 high gets -3.5, rounded to -4.
    const qreal capsMiddle = metrics.ascent() - metrics.capHeight() / 2;
    return int(std::lround(capsMiddle - height / 2.0));
}

} // namespace Orvane
