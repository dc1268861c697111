#pragma once

#include <QWidget>

namespace Orvane {

// A list row that reacts to clicks over its whole area, with a hover wash; disabled rows stay
// still.
class ClickableRow final : public QWidget {
    Q_OBJECT

public:
    explicit ClickableRow(QWidget *parent = nullptr);

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

} // namespace Orvane
