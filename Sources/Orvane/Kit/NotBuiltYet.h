#pragma once

#include <QString>
#include <QWidget>

namespace Orvane {

// The page a screen of later work shows meanwhile: its title and one line saying so, on the
// theme's background.
class NotBuiltYet final : public QWidget {
    Q_OBJECT

public:
    explicit NotBuiltYet(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Orvane
