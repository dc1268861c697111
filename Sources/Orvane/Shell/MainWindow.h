#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

#include <memory>

namespace Orvane {

class AppState;
class AppWindowContent;
class MenuCommands;
class StateToasts;
class ToastHost;
class UserDefaults;

// The application's one window, titled "Orvane": its content, the menu commands, the toast
// host of the whole window, and its frame kept between runs in the standard defaults.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static const QString geometryKey;
    static constexpr QSize defaultSize{1280, 820};
    static constexpr QSize minimumContentSize{980, 620};

    MainWindow(AppState &root, std::shared_ptr<UserDefaults> standard,
               QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
               QWidget *parent = nullptr);
    ~MainWindow() override;

    AppWindowContent *content() const { return m_content; }
    MenuCommands *commands() const { return m_commands; }
    ToastHost *toastHost() const { return m_toastHost; }
    // Writes the frame now (it is written shortly after every move or resize, and on close).
    void saveFrame();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreFrame();

    QPointer<AppState> m_root;
    std::shared_ptr<UserDefaults> m_standard;
    AppWindowContent *m_content = nullptr;
    MenuCommands *m_commands = nullptr;
    ToastHost *m_toastHost = nullptr;
    StateToasts *m_toasts = nullptr;
    QTimer m_saveFrame;
    bool m_restoring = false;
};

} // namespace Orvane
