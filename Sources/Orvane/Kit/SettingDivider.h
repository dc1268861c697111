#pragma once

#include <QWidget>

namespace Orvane {

// The 1-point line between two rows of a settings card.
class SettingDivider final : public QWidget {
    Q_OBJECT

public:
    explicit SettingDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Orvane
