#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

class QTableWidgetItem;

namespace Orvane::AnalyticsText {

// "12.3%", or "—" when missing.
QString ratio(std::optional<double> value);

// The documentation pages the screens link to, settings of the build.
QUrl conversionDocumentation();
QUrl paywallDocumentation();

// Opens a documentation page in the browser; only https addresses are opened. Tests replace
// the opener.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);
bool openDocumentation(const QUrl &url);

// A caption-sized link "title" that opens `url` through openDocumentation.
QLabel *link(const QString &title, const QUrl &url, QWidget *parent);

// A read-only table cell, numbers right-aligned.
QTableWidgetItem *cell(const QString &text, bool number);

} // namespace Orvane::AnalyticsText
