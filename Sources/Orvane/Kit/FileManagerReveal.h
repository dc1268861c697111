#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

namespace Orvane {

// Shows a file or folder in the desktop's file manager: the file manager's own ShowItems over
// D-Bus, which opens the enclosing folder with the item selected; when no file manager answers
// there, the desktop opens the folder itself. Never blocks the thread.
namespace FileManagerReveal {

enum class Outcome { Shown, Opened, Failed };

struct Desktop {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Opens a folder's address the desktop's way (QDesktopServices by default).
    std::function<bool(const QUrl &)> open;
};

Desktop desktop();

QCoro::Task<Outcome> reveal(QString path, Desktop desktop = FileManagerReveal::desktop());

} // namespace FileManagerReveal

} // namespace Orvane
