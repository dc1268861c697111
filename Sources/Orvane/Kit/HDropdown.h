#pragma once

#include "Kit/ControlMetrics.h"
#include "Kit/HOption.h"
#include "Kit/Motion.h"

#include <QAbstractButton>

#include <optional>

namespace Orvane {

class FloatingMenuAnchor;
class HOptionIcon;

struct HDropdownStyle {
    static constexpr int spacing = 7;
    static constexpr int padding = 11;
    static constexpr int minimumGap = 4;
    static constexpr qreal openSeconds = 0.15;
    static constexpr qreal openBorderWidth = 1.5;
    static constexpr qreal glowOpacity = 0.2;
    static constexpr qreal glowRadius = 4;
    static constexpr qreal contactOpacity = 0.04;
    static constexpr qreal disabledOpacity = 0.45;
    // More than this many options make the menu searchable unless the caller says otherwise.
    static constexpr int searchableAbove = 12;
};

// The one pop-up choice control: caption, chosen option (or placeholder) and chevron, opening the
// kit's floating menu. The caller owns the choice: `activated` reports a pick, setSelection()
// shows a value from outside.
class HDropdown final : public QAbstractButton {
    Q_OBJECT

public:
    HDropdown(const QString &label, QList<HOption> options, const QString &placeholder,
              std::optional<int> width = std::nullopt, std::optional<bool> searchable = std::nullopt,
              bool expands = false, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    const QList<HOption> &options() const { return m_options; }
    // The menu already open keeps the options it opened with.
    void setOptions(QList<HOption> options);
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &value);
    // The option whose value is the selection, if any.
    std::optional<HOption> current() const;
    // What the face reads: the current title or the placeholder.
    QString shownTitle() const;
    bool isSearchable() const;

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    bool isHovered() const { return m_hover; }
    // 0 closed, 1 open, between while the look eases.
    qreal openAmount() const { return m_openLook.value(); }
    FloatingMenuAnchor *menu() const { return m_menu; }
    HOptionIcon *iconView() const { return m_icon; }

    // The visible control inside the widget, which keeps the glow margins above and below.
    QRect frameRect() const;
    // Where the title is drawn, and the text it shows there after cutting.
    QRectF titleRect() const;
    QString elidedTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void activated(const QVariant &value);
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void layoutIcon();
    void dimIcon();
    ControlMetrics metrics() const { return ControlMetrics::of(m_size); }
    QFont faceFont() const;
    qreal labelWidth() const;
    int chevronExtent() const { return metrics().fontSize - 3; }

    QString m_label;
    QList<HOption> m_options;
    QString m_placeholder;
    std::optional<int> m_width;
    std::optional<bool> m_searchable;
    bool m_expands;
    QVariant m_selection;
    ControlSize m_size = ControlSize::Regular;
    bool m_open = false;
    bool m_hover = false;
    AnimatedValue m_openLook;
    FloatingMenuAnchor *m_menu;
    HOptionIcon *m_icon = nullptr;
};

} // namespace Orvane
