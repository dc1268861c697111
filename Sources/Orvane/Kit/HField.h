#pragma once

#include "Kit/ControlMetrics.h"
#include "Kit/Icons.h"
#include "Kit/Motion.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;

namespace Orvane {

class SymbolView;

// The one text-field look: a rounded box with an optional leading symbol and an optional clear
// button, and an accent ring with a soft glow while the input has focus.
struct HFieldStyle {
    std::optional<Icon> icon;
    // A clear button shows while the text is not empty.
    bool clearButton = false;

    static constexpr int spacing = 7;
    static constexpr int padding = 11;
    static constexpr qreal borderWidth = 1;
    static constexpr qreal focusBorderWidth = 1.5;
    static constexpr qreal glowOpacity = 0.25;
    static constexpr qreal glowRadius = 4;
    static constexpr qreal focusSeconds = 0.12;
};

// A single-line text field in the field look, at a control size; its frame is as high as a
// button of the same size. A click anywhere in the box puts the caret in the input.
class HField final : public QWidget {
    Q_OBJECT

public:
    explicit HField(const HFieldStyle &style = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_input; }
    QString text() const;
    void setText(const QString &text);
    void setPlaceholderText(const QString &text);

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

    bool isFocused() const { return m_focus.target() > 0; }
    // Present only while the style asks for one and there is text to clear.
    QAbstractButton *clearButton() const;
    // The visible box inside the widget, which keeps the glow margins above and below.
    QRect frameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMetrics();
    void applyTheme();
    void updateClearButton();

    HFieldStyle m_style;
    ControlSize m_size = ControlSize::Regular;
    QHBoxLayout *m_row;
    SymbolView *m_symbol = nullptr;
    QLineEdit *m_input;
    QAbstractButton *m_clear = nullptr;
    AnimatedValue m_focus;
};

} // namespace Orvane
