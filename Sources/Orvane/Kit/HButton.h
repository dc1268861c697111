#pragma once

#include "Kit/ControlMetrics.h"
#include "Kit/Icons.h"
#include "Kit/Motion.h"
#include "Kit/Theme.h"

#include <QAbstractButton>
#include <QFont>

class QVariantAnimation;

#include <optional>
#include <utility>

namespace Orvane {

// The look every push button shares, one preset per kind. The two filled kinds (primary,
// success) have a gradient, a sheen border and a glow; the others a flat fill that appears or
// changes on hover.
struct HButtonStyle {
    enum class Kind { Primary, Success, Secondary, Ghost, Danger, Icon };
    enum class Border { None, Line, Sheen };

    Kind kind;
    QFont::Weight weight;
    ColorPair label;
    // Of the control size's horizontal padding.
    qreal paddingScale;
    // A square of the control height (icon buttons) instead of the height plus two.
    bool square;
    qreal cornerRadius;
    // Top and bottom of a filled kind's gradient; flat kinds use the two fills.
    std::optional<std::pair<ColorPair, ColorPair>> gradient;
    Tint fill;
    Tint hoverFill;
    Border border;
    ColorPair borderColor;
    // A filled kind's glow while enabled.
    std::optional<ColorPair> glow;
    // The secondary kind's faint contact shadow while enabled.
    bool contactShadow;

    static const HButtonStyle &of(Kind kind);
    bool isFilled() const { return gradient.has_value(); }

    // Shared by every kind.
    static constexpr qreal hoverBrightness = 0.05;
    static constexpr qreal hoverSeconds = 0.12;
    static constexpr qreal pressSeconds = 0.08;
    static constexpr qreal pressedScale = 0.97;
    static constexpr qreal loadingOpacity = 0.8;
    static constexpr qreal disabledOpacity = 0.45;
    static constexpr qreal glowOpacity = 0.35;
    static constexpr qreal glowHoverOpacity = 0.5;
    static constexpr qreal glowRadius = 5;
    static constexpr qreal glowHoverRadius = 8;
    static constexpr qreal glowOffset = 2;
    static constexpr qreal contactOpacity = 0.05;
    static constexpr qreal sheenTop = 0.35;
    static constexpr qreal sheenBottom = 0.05;
    // The loading spinner: the small size's 16 points, scaled by 0.8.
    static constexpr qreal spinnerExtent = 16 * 0.8;
    static constexpr int spinnerPeriodMs = 800;
    // Between a symbol and the title.
    static constexpr int symbolSpacing = 6;
};

// A push button drawn in the kit's button look, at a control size, with an optional symbol
// before its title (or a symbol alone). While loading it shows a spinner in place of its label,
// keeps its width and takes no clicks. Titles are shown verbatim.
class HButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading WRITE setLoading)

public:
    using Kind = HButtonStyle::Kind;

    explicit HButton(const QString &title, Kind kind = Kind::Secondary, QWidget *parent = nullptr);
    explicit HButton(Icon symbol, Kind kind = Kind::Icon, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    const HButtonStyle &style() const { return HButtonStyle::of(m_kind); }

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

    std::optional<Icon> symbol() const { return m_symbol; }
    void setSymbol(std::optional<Icon> symbol);

    // A label colour in place of the kind's own (none: the kind's).
    std::optional<ColorPair> labelColor() const { return m_labelColor; }
    void setLabelColor(std::optional<ColorPair> color);

    // The loading look asked for from outside (AsyncButton adds its own run to it).
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    // Whether the spinner shows now.
    bool showsLoading() const { return m_loading || m_busy; }
    bool isHovered() const { return m_hover.target() > 0; }

    // The visible button inside the widget, which keeps the glow margins above and below.
    QRect frameRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The button's own run (AsyncButton) shows the loading look as well.
    void setBusy(bool busy);

    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHover(bool hover);
    void loadingChanged();
    QFont labelFont() const;

    Kind m_kind;
    ControlSize m_size = ControlSize::Regular;
    std::optional<Icon> m_symbol;
    std::optional<ColorPair> m_labelColor;
    bool m_loading = false;
    bool m_busy = false;
    bool m_keyboardFocus = false;
    AnimatedValue m_hover;
    AnimatedValue m_press;
    QVariantAnimation *m_spinner;
};

} // namespace Orvane
