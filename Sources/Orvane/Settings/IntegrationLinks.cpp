/*
 * Makes clickable text links and opens their pages in the browser, with openWebPage() deciding
 * which addresses may be opened.
 */
#include "Settings/IntegrationLinks.h"

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QDesktopServices>
#include <QEvent>

namespace Orvane {

bool openWebPage(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    // True means the desktop took the request, not that the page loaded.
    return QDesktopServices::openUrl(url);
}

QLabel *makeLink(const QString &text, const QString &url, QWidget *parent)
{
    auto *label = new ThemedLabel(text, Fonts::system(Theme::metrics().font.footnote, QFont::Medium),
                                  Theme::accent, parent);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(url);
    label->setAccessibleName(text);
    label->setProperty("linkURL", url);
    // A click anywhere on the text opens the page.
    class Opener final : public QObject {
    public:
        Opener(QUrl url, QObject *parent) : QObject(parent), m_url(std::move(url)) {}

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonRelease)
                openWebPage(m_url);
            // Passes the event on, so the label still handles it itself.
            return false;
        }

    private:
        QUrl m_url;
    };
    // The filter is a child of the label it watches, so it is deleted with it.
    label->installEventFilter(new Opener(QUrl(url), label));
    // Keeps the label no wider than its text, so empty space beside it is not clickable.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

} // namespace Orvane
