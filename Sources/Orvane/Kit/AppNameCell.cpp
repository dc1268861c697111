/*
 * Lays out an icon beside a name and an optional second line, and sums both texts up in one
 * accessible name. The child widgets are created without a parent and get this cell as theirs
 * through the layouts.
 */
#include "Kit/AppNameCell.h"

#include "Kit/AppIcon.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>

namespace Orvane {

AppNameCell::AppNameCell(const QString &name, std::optional<QString> subtitle, std::optional<QString> icon,
                         int iconSize, QWidget *parent, ArtworkCache *cache)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.ml);
    m_icon = new AppIcon(std::move(icon), name, iconSize, nullptr, cache);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.hair);
    m_name = new ThemedLabel(name, std::nullopt, Theme::foreground);
    m_name->setMaximumLines(1);
    texts->addWidget(m_name);
    // An empty subtitle counts as none: no label is made, so the column takes no extra spacing.
    if (subtitle && !subtitle->isEmpty()) {
        m_subtitle =
            new ThemedLabel(*subtitle, Fonts::system(Theme::metrics().font.caption), Theme::muted);
        m_subtitle->setMaximumLines(1);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);
    // "Notes" with the subtitle "Acme" reads "Notes, Acme".
    setAccessibleName(m_subtitle ? name + QStringLiteral(", ") + *subtitle : name);
}

} // namespace Orvane
