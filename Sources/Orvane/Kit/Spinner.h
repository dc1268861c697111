#pragma once

#include <QWidget>

class QVariantAnimation;

namespace Orvane {

// An indeterminate circular progress indicator at the small control size. It turns only while
// shown.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int extent = 16;

    explicit Spinner(QWidget *parent = nullptr);

    bool isSpinning() const;
    QSize sizeHint() const override { return QSize(extent, extent); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
};

} // namespace Orvane
