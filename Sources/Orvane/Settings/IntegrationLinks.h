#pragma once

#include <QString>
#include <QUrl>

class QLabel;
class QWidget;

namespace Orvane {

// Opens a web page in the browser; anything but an https address is refused.
bool openWebPage(const QUrl &url);

// A link in the accent colour that opens its https page.
QLabel *makeLink(const QString &text, const QString &url, QWidget *parent);

} // namespace Orvane
