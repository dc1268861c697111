#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace Orvane {

class AppIcon;
class ArtworkCache;
class ThemedLabel;

// The first cell of app tables: the icon, then the name on one line and an optional subtitle
// (a developer, a category) under it.
class AppNameCell final : public QWidget {
    Q_OBJECT

public:
    AppNameCell(const QString &name, std::optional<QString> subtitle, std::optional<QString> icon, int iconSize,
                QWidget *parent = nullptr, ArtworkCache *cache = nullptr);

    AppIcon *icon() const { return m_icon; }
    ThemedLabel *nameLabel() const { return m_name; }
    // Absent for no or an empty subtitle.
    ThemedLabel *subtitleLabel() const { return m_subtitle; }

private:
    AppIcon *m_icon;
    ThemedLabel *m_name;
    ThemedLabel *m_subtitle = nullptr;
};

} // namespace Orvane
