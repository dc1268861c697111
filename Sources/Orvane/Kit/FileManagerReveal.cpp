/*
 * Tries the file manager's D-Bus call first and falls back to opening a folder, reporting which of
 * the two worked. Both routes come in through Desktop, so a caller can substitute either.
 */
#include "Kit/FileManagerReveal.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace Orvane::FileManagerReveal {

Desktop desktop()
{
    return Desktop{QDBusConnection::sessionBus(),
                   [](const QUrl &url) { return QDesktopServices::openUrl(url); }};
}

// Both parameters are taken by value because the coroutine uses them again after it has been
// suspended.
QCoro::Task<Outcome> reveal(QString path, Desktop desktop)
{
    const QUrl item = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (desktop.bus.isConnected()) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // No start-up notification id: the file manager raises its window by itself.
        message << QStringList{item.toString()} << QString();
        // A file manager that does not answer soon counts as absent.
        QDBusPendingCall call = desktop.bus.asyncCall(message, 5000);
        const QDBusMessage answer = co_await call;
        // An error reply, including the one for a timeout, falls through to the folder.
        if (answer.type() == QDBusMessage::ReplyMessage)
            co_return Outcome::Shown;
    }
    // A directory is opened itself, a file through its parent: "/tmp/a/x.csv" opens "/tmp/a".
    const QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath();
    if (desktop.open && desktop.open(QUrl::fromLocalFile(folder)))
        co_return Outcome::Opened;
    co_return Outcome::Failed;
}

} // namespace Orvane::FileManagerReveal
