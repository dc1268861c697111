#pragma once

#include "Kit/Motion.h"

#include <QAbstractButton>

namespace Orvane {

struct HChipStyle {
    static constexpr int fontSize = 12;
    static constexpr int spacing = 5;
    static constexpr int padding = 11;
    static constexpr int height = 26;
    static constexpr qreal selectSeconds = 0.12;
    static constexpr qreal hoverSeconds = 0.12;
    static constexpr qreal disabledOpacity = 0.45;
};

// A pill-shaped toggle for filters (a category, a country): inverted while selected. It never
// changes `selected` itself; the caller does on `clicked`. The icon is a short text (a flag).
class HChip final : public QAbstractButton {
    Q_OBJECT

public:
    explicit HChip(const QString &title, const QString &icon = {}, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hover.target() > 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    bool m_selected = false;
    AnimatedValue m_selection;
    AnimatedValue m_hover;
};

} // namespace Orvane
