/*
 * Renders story art to images and counts how two images differ. One path paints the design box
 * straight into an image at the time already set; the other lends the widget to a temporary window
 * and saves a shot. Both set the art's appearance and leave it set.
 */
#include "StoryArtSupport.h"

#include "Support/Gui/GuiTestSupport.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Orvane::Testing {

namespace {
class Backdrop final : public QWidget {
public:
    explicit Backdrop(Appearance appearance) : m_appearance(appearance) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::background.resolved(m_appearance));
    }

private:
    Appearance m_appearance;
};
} // namespace

QImage drawArt(StoryArt &art, Appearance appearance, qreal scale)
{
    art.setAppearance(appearance);
    QImage image((art.designSize() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, so without this fill two drawings of one picture
    // could differ.
    image.fill(Theme::background.resolved(appearance));
    QPainter painter(&image);
    art.paintDesign(painter);
    return image;
}

QImage shootArt(QWidget &art, const QString &name, Appearance appearance, QSize size)
{
    if (auto *story = qobject_cast<StoryArt *>(&art))
        story->setAppearance(appearance);
    Backdrop backdrop(appearance);
    auto *layout = new QVBoxLayout(&backdrop);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *previous = art.parentWidget();
    // The backdrop lives on the stack and would delete its children, so the art goes back to its
    // previous parent before returning.
    art.setParent(&backdrop);
    layout->addWidget(&art);
    art.show();
    const QImage image = renderToPNG(backdrop, name, size);
    layout->removeWidget(&art);
    art.hide();
    art.setParent(previous);
    return image;
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace Orvane::Testing
