/*
 * Turns an optional volume estimate into a confidence dot beside a label. The static content()
 * derives the texts and the label's colour without needing a widget, and setVolume() puts them on
 * the children, both from the constructor and on later changes.
 */
#include "AppWidgets/VolumeCell.h"

#include "Kit/ConfidenceDot.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>

namespace Orvane {

VolumeCell::Content VolumeCell::content(const std::optional<KeywordVolume> &volume)
{
    if (!volume)
        return {QStringLiteral("—"), Theme::muted, QStringLiteral("No volume estimate yet"),
                QStringLiteral("Volume not available")};
    QString label = QStringLiteral("—");
    // A band of "very_high" reads "Very high". "unknown" keeps the dash, yet still gets the
    // foreground colour and the engine's explanation, unlike a missing estimate.
    if (volume->band != QStringLiteral("unknown")) {
        label = QString(volume->band).replace(u'_', u' ');
        if (!label.isEmpty())
            label = label.left(1).toUpper() + label.mid(1);
    }
    return {label, Theme::foreground,
            volume->explanation + QStringLiteral("\nConfidence: ") + volume->confidence
                + QStringLiteral(". Relative estimate, not searches per month."),
            QStringLiteral("Volume ") + label + QStringLiteral(", ") + volume->confidence + QStringLiteral(" confidence")};
}

VolumeCell::VolumeCell(std::optional<KeywordVolume> volume, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.s);
    m_dot = new ConfidenceDot(std::nullopt);
    m_label = new ThemedLabel(QString(), std::nullopt, Theme::foreground);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Both children must exist by now, because setVolume() writes to them through the member
    // pointers.
    setVolume(std::move(volume));
}

void VolumeCell::setVolume(std::optional<KeywordVolume> volume)
{
    const Content shown = content(volume);
    m_dot->setConfidence(volume ? std::optional<QString>(volume->confidence) : std::nullopt);
    m_label->setText(shown.label);
    m_label->setColor(shown.color);
    setToolTip(shown.tooltip);
    setAccessibleName(shown.accessibleLabel);
}

} // namespace Orvane
