#pragma once

#include <QWidget>

class QVariantAnimation;

namespace Orvane {

// An indeterminate circular progress indicator, at the small control size unless given another
// extent (the regular size, for a screen's own loading state). It turns only while shown.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int extent = 16;
    static constexpr int regularExtent = 32;

    explicit Spinner(QWidget *parent = nullptr);

    void setExtent(int extent);

    bool isSpinning() const;
    QSize sizeHint() const override { return QSize(m_extent, m_extent); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
    int m_extent = extent;
};

} // namespace Orvane
