#pragma once

#include <QMainWindow>

namespace Orvane {

// The single main window; its sidebar and feature area arrive with the application shell.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace Orvane
