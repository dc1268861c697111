/*
 * Holds the small pieces the analytics screens share: percentage text, documentation links and
 * table cells. A click on a link goes through openDocumentation(), which checks the address and
 * passes it to the one replaceable opener kept here.
 */
#include "Analytics/AnalyticsText.h"

#include "Kit/Fonts.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTableWidgetItem>

#ifndef ORVANE_CONVERSION_DOCS_URL
#define ORVANE_CONVERSION_DOCS_URL "https://developer.apple.com/help/app-store-connect/reference/analytics-reports"
#endif
#ifndef ORVANE_PAYWALL_DOCS_URL
#define ORVANE_PAYWALL_DOCS_URL "https://superwall.com/docs"
#endif

namespace Orvane::AnalyticsText {

namespace {

// A static inside the function is built on first use, so it is ready whatever order other statics
// start in. The reference lets setOpener() replace it for the whole process.
Opener &opener()
{
    static Opener current = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return current;
}

} // namespace

QString ratio(std::optional<double> value)
{
    // The value is already a percentage and is not multiplied: 12.34 reads "12.3%". Zero reads
    // "0.0%", so it stays distinct from a missing value.
    return value ? QString::asprintf("%.1f%%", *value) : QStringLiteral("—");
}

QUrl conversionDocumentation() { return QUrl(QStringLiteral(ORVANE_CONVERSION_DOCS_URL)); }
QUrl paywallDocumentation() { return QUrl(QStringLiteral(ORVANE_PAYWALL_DOCS_URL)); }

void setOpener(Opener replacement)
{
    // An empty replacement brings back the desktop opener, so the stored function can be called
    // without a test.
    opener() = replacement ? std::move(replacement) : Opener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

bool openDocumentation(const QUrl &url)
{
    // A page outside https (a file, a script, a plain http page) is never handed to the desktop.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return false;
    return opener()(url);
}

QLabel *link(const QString &title, const QUrl &url, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(textFont(TextRole::footnote));
    label->setTextFormat(Qt::RichText);
    // With this off, a click only emits linkActivated. The href "open" is a placeholder, and the
    // real address travels in the lambda below.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The colour is written into the markup, so a theme change has to build the text again. The
    // title is escaped so that its own characters cannot act as markup.
    const auto paint = [label, title] {
        label->setText(QStringLiteral("<a style=\"color:%1; text-decoration:none\" href=\"open\">%2</a>")
                           .arg(Theme::shared().color(Theme::accent).name(), title.toHtmlEscaped()));
    };
    paint();
    QObject::connect(&Theme::shared(), &Theme::changed, label, paint);
    QObject::connect(label, &QLabel::linkActivated, label, [url] { openDocumentation(url); });
    return label;
}

QTableWidgetItem *cell(const QString &text, bool number)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace Orvane::AnalyticsText
