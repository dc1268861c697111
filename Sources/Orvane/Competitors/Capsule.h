#pragma once

#include "Kit/Theme.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace Orvane {

// A short text in a filled, outlined capsule: the overlap's word chips and advice tags. Never
// cut: it is as wide as its text.
class Capsule final : public QWidget {
    Q_OBJECT

public:
    struct Style {
        ColorPair text = Theme::foreground;
        ColorPair fill = Theme::surfaceSecondary;
        qreal fillOpacity = 1;
        ColorPair outline = Theme::border;
        qreal outlineOpacity = 1;
        qreal outlineWidth = 1;
        int fontSize = 12;
        QFont::Weight weight = QFont::Normal;
        int horizontalInset = 8;
        int verticalInset = 3;
    };

    Capsule(const QString &text, Style style, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;

    QString m_text;
    Style m_style;
};

} // namespace Orvane
