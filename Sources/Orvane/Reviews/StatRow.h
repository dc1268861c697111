#pragma once

#include "Kit/Theme.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace Orvane {

// One line of a statistics list: label, a bar filled to the share, the count and the
// percentage. With an action the whole row is a button that highlights under the pointer.
class StatRow final : public QWidget {
    Q_OBJECT

public:
    StatRow(QString label, int count, double share, ColorPair color, int height, std::function<void()> action = {},
            QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    int count() const { return m_count; }
    double share() const { return m_share; }
    // The fill's width on a track of `track` points: at least 6 when above nothing.
    static qreal fillWidth(double share, qreal track);
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    int m_count;
    double m_share;
    ColorPair m_color;
    int m_height;
    std::function<void()> m_action;
    bool m_hover = false;
};

} // namespace Orvane
