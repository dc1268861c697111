#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace Orvane {

class SymbolTile;
class ThemedLabel;

// A headline figure in a tile: its label (with an optional symbol badge), the figure already
// formatted by the caller and an optional detail; while loading, two placeholder bars stand
// in for the figure and the detail. Read by assistive technology as one element.
class MetricCard final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString title;
        QString value;
        std::optional<QString> detail;
        std::optional<ColorPair> tint;
        bool loading = false;
        std::optional<Icon> symbol;
        ColorPair symbolTint = Theme::accent;
    };

    static constexpr int padding = 16;
    static constexpr int spacing = 6;
    static constexpr qreal cornerRadius = 16;
    static constexpr int valueSize = 28;

    explicit MetricCard(Content content, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    void setContent(Content content);

    ThemedLabel *valueLabel() const { return m_value; }
    ThemedLabel *detailLabel() const { return m_detail; }
    SymbolTile *badge() const { return m_badge; }
    // Shown exactly while loading.
    QWidget *placeholder() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    Content m_content;
    ThemedLabel *m_title;
    SymbolTile *m_badge;
    ThemedLabel *m_value;
    ThemedLabel *m_detail;
    QWidget *m_placeholder;
};

} // namespace Orvane
