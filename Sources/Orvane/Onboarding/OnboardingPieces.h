#pragma once

#include "Kit/Theme.h"

#include <QFont>
#include <QMargins>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace Orvane {

class ThemedLabel;

// The first-run screens' own sizes, beside the kit's metrics.
namespace OnboardingLook {
inline constexpr TextRole searchText = TextRole::cardTitle;
inline constexpr int boxRadius = 10;
inline constexpr int fieldRadius = 16;
inline constexpr int cardRadius = 22;
inline constexpr int screenMargin = 32;
} // namespace OnboardingLook

// A screen whose Return must reach it without a click or a Tab first takes the keyboard focus
// as it is shown, unless a control inside it has the focus already. Call from its showEvent.
void takeScreenFocus(QWidget *screen);

// Short content sits in the middle of the window; taller content scrolls.
class CenteredScroll final : public QScrollArea {
    Q_OBJECT

public:
    // `maximumWidth`: the content's widest, centred; none lets it take the whole width.
    explicit CenteredScroll(QWidget *content, std::optional<int> maximumWidth = std::nullopt,
                            QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};

// A rounded panel on the surface colour with a hairline border, optionally with a soft shadow.
class RoundedBox : public QWidget {
    Q_OBJECT

public:
    // With a shadow the box is drawn inset by `shadowRoom` (left, top, right, bottom), where
    // the shadow spreads.
    RoundedBox(qreal radius, bool shadow = false, QWidget *parent = nullptr);
    static constexpr QMargins shadowRoom{28, 18, 28, 40};

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    bool m_shadow;
};

} // namespace Orvane
