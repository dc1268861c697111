#pragma once

#include "Tracking/TrackingCards.h"

#include <QWidget>

class QPainter;

namespace Orvane {

// A TrackingTag: its text on a capsule, cut at the end when the width is short.
class TrackingTagView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int fontSize = 11;
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 2;

    explicit TrackingTagView(TrackingTag tag, QWidget *parent = nullptr);

    const TrackingTag &tag() const { return m_tag; }
    QSize sizeHint() const override { return sizeOf(m_tag); }

    static QFont font();
    static QSize sizeOf(const TrackingTag &tag);
    // Draws the tag at `origin`, at most `maxWidth` wide, its capsule at `fillOpacity`; returns its
    // width.
    static int paint(QPainter &painter, QPointF origin, const TrackingTag &tag, int maxWidth,
                     qreal fillOpacity = 1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrackingTag m_tag;
};

} // namespace Orvane
