/*
 * Assembles the main window and keeps its frame between runs. The frame is stored as Base64 text
 * under one key: the constructor restores it, moves and resizes schedule a delayed write through a
 * single-shot timer, and closing writes at once. A flag and the visibility test keep the window's
 * own set-up from being saved as if the user had moved it.
 */
#include "Shell/MainWindow.h"

#include "Kit/ToastHost.h"
#include "Shell/AppWindowContent.h"
#include "Shell/MenuCommands.h"
#include "Shell/StateToasts.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QCloseEvent>

namespace Orvane {

const QString MainWindow::geometryKey = QStringLiteral("mainWindow.geometry");

MainWindow::MainWindow(AppState &root, std::shared_ptr<UserDefaults> standard,
                       QProcessEnvironment environment, QWidget *parent)
    : QMainWindow(parent), m_root(&root), m_standard(std::move(standard))
{
    setWindowTitle(QStringLiteral("Orvane"));
    resize(defaultSize);

    m_content = new AppWindowContent(root, m_standard, std::move(environment), this);
    // The least room the window's content needs; the menu bar comes on top of it.
    m_content->setMinimumSize(minimumContentSize);
    setCentralWidget(m_content);
    m_toastHost = Orvane::toastHost(m_content);
    m_toasts = new StateToasts(root, ErrorToastCenter::shared(), this);
    m_commands = new MenuCommands(*this, root);

    m_saveFrame.setSingleShot(true);
    // Each start() restarts the countdown, so events at 0, 100 and 200 ms lead to a single write
    // at 700 ms.
    m_saveFrame.setInterval(500);
    connect(&m_saveFrame, &QTimer::timeout, this, &MainWindow::saveFrame);
    // Runs last, when the content with its minimum size and the menu bar are in place.
    restoreFrame();
}

MainWindow::~MainWindow() = default;

void MainWindow::restoreFrame()
{
    if (!m_standard)
        return;
    const std::optional<JSONValue> stored = m_standard->value(geometryKey);
    const std::optional<QString> text = stored ? stored->string() : std::nullopt;
    if (!text)
        return;
    // Restoring moves and resizes the window itself; the flag stops those events from scheduling a
    // write of the value just read.
    m_restoring = true;
    // A damaged value leaves the default frame.
    if (!restoreGeometry(QByteArray::fromBase64(text->toLatin1())))
        resize(defaultSize);
    m_restoring = false;
}

void MainWindow::saveFrame()
{
    // Drops a pending delayed write, since this call stores the current frame already.
    m_saveFrame.stop();
    if (m_standard)
        m_standard->set(geometryKey, JSONValue(QString::fromLatin1(saveGeometry().toBase64())));
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible() && !m_restoring)
        m_saveFrame.start();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && !m_restoring)
        m_saveFrame.start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

} // namespace Orvane
