/*
 * Builds the card's widgets once and afterwards only refills, recolours, shows or hides them. The
 * constructor and setContent() both end in apply(), which carries the whole content to the
 * children, so the two cannot drift apart. The placeholder and the figure share one column and
 * take turns by visibility. The card itself paints just its rounded surface.
 */
#include "Kit/MetricCard.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolTile.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>
#include <QPainter>

namespace Orvane {

MetricCard::MetricCard(Content content, QWidget *parent) : QWidget(parent), m_content(std::move(content))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(0);
    m_title =
        new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote), Theme::secondary);
    heading->addWidget(m_title, 0, Qt::AlignVCenter);
    // The stretch pushes the badge to the right end; the fixed spacing after it keeps a gap even
    // when the stretch has shrunk to nothing.
    heading->addStretch(1);
    heading->addSpacing(Theme::metrics().spacing.m);
    m_badge = new SymbolTile(Icon::InfoCircleFill, Theme::accent, {24, 7, 12, Icons::Weight::Semibold, 0.14});
    heading->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    m_placeholder = new QWidget;
    auto *bars = new QVBoxLayout(m_placeholder);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    // The figure's bar keeps 4 points above and below, then the stack's own spacing.
    bars->addSpacing(Theme::metrics().spacing.xs);
    bars->addWidget(new SkeletonBlock(64, 26, 6), 0, Qt::AlignLeft);
    // The bars' layout has no spacing of its own, so the gap is 4 + 6 = 10.
    bars->addSpacing(4 + spacing);
    bars->addWidget(new SkeletonBlock(110, 8, 4), 0, Qt::AlignLeft);
    column->addWidget(m_placeholder);

    m_value = new ThemedLabel(QString(), Fonts::system(valueSize, QFont::DemiBold), Theme::foreground);
    m_detail =
        new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption), Theme::muted);
    column->addWidget(m_value);
    column->addWidget(m_detail);
    column->addStretch(1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Theme::repaintOnChange(this);
    // Comes last because it touches the title, badge, placeholder and both labels, which must
    // exist by then.
    apply();
}

void MetricCard::setContent(Content content)
{
    m_content = std::move(content);
    apply();
}

void MetricCard::apply()
{
    m_title->setText(m_content.title);
    m_badge->setVisible(m_content.symbol.has_value());
    if (m_content.symbol) {
        m_badge->setIcon(*m_content.symbol);
        m_badge->setTint(m_content.symbolTint);
    }
    m_placeholder->setVisible(m_content.loading);
    m_value->setVisible(!m_content.loading);
    m_value->setText(m_content.value);
    // Falling back to the foreground also clears a tint left by earlier content.
    m_value->setColor(m_content.tint.value_or(Theme::foreground));
    m_detail->setVisible(!m_content.loading && m_content.detail.has_value());
    m_detail->setText(m_content.detail.value_or(QString()));

    // A title "Sales" with the value "12" and no detail reads "Sales, 12"; while loading it reads
    // "Sales, Loading", and the value is left out even if one is set.
    QStringList spoken{m_content.title};
    if (m_content.loading) {
        spoken.append(QStringLiteral("Loading"));
    } else {
        spoken.append(m_content.value);
        if (m_content.detail)
            spoken.append(*m_content.detail);
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

void MetricCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::continuousRect(rect(), cornerRadius), Theme::shared().color(Theme::surface));
}

} // namespace Orvane
