#include "Kit/HOptionIcon.h"

#include "Kit/ArtworkCache.h"
#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "Support/Completion.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace Orvane {

namespace {

// An app's icon: its artwork when the cache has it (loaded once on first show), else the
// surface square with the name's first letter.
class ArtworkSquare final : public QWidget {
public:
    ArtworkSquare(std::optional<QString> artwork, QString name, int size, QWidget *parent)
        : QWidget(parent), m_artwork(std::move(artwork)), m_name(std::move(name)), m_size(size)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        Theme::repaintOnChange(this);
        if (m_artwork)
            if (std::optional<QImage> image = ArtworkCache::shared().cached(*m_artwork))
                m_image = *image;
    }

protected:
    void showEvent(QShowEvent *) override
    {
        if (m_artwork && m_image.isNull() && !m_loading && ArtworkCache::isAllowed(*m_artwork)) {
            m_loading = true;
            Async::detach(load(this, *m_artwork));
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(0, 0, m_size, m_size);
        const QPainterPath shape = Painting::continuousRect(box, m_size * 0.225);
        painter.save();
        painter.setClipPath(shape);
        if (!m_image.isNull()) {
            const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(box.center() - QPointF(scaled.width(), scaled.height()) / 2, scaled), m_image);
        } else {
            painter.fillRect(box, theme.color(Theme::surfaceSecondary));
            const QString letter = m_name.trimmed().left(1).toUpper();
            if (!letter.isEmpty()) {
                painter.setFont(Fonts::system(m_size * 0.42, QFont::DemiBold));
                painter.setPen(theme.color(Theme::muted));
                painter.drawText(box, Qt::AlignCenter, letter);
            }
        }
        painter.restore();
        painter.strokePath(Painting::continuousRect(box.adjusted(0.25, 0.25, -0.25, -0.25), m_size * 0.225),
                           QPen(theme.color(Theme::border), 0.5));
    }

private:
    static QCoro::Task<> load(QPointer<ArtworkSquare> self, QString artwork)
    {
        std::optional<QImage> image = co_await ArtworkCache::shared().image(artwork);
        if (!self)
            co_return;
        self->m_loading = false;
        if (image) {
            self->m_image = *image;
            self->update();
        }
    }

    std::optional<QString> m_artwork;
    QString m_name;
    int m_size;
    QImage m_image;
    bool m_loading = false;
};

} // namespace

HOptionIcon::HOptionIcon(const HOption::Icon &icon, int size, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
    if (icon.kind == HOption::Icon::Kind::App) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(appIcon(icon.artwork(), QString(), drawnExtent(), this));
    }
}

QWidget *HOptionIcon::appIcon(const std::optional<QString> &artwork, const QString &name, int size,
                              QWidget *parent)
{
    return new ArtworkSquare(artwork, name, size, parent);
}

int HOptionIcon::drawnExtent() const
{
    switch (m_icon.kind) {
    case HOption::Icon::Kind::Symbol:
        return m_size - 3;
    case HOption::Icon::Kind::Text:
        return m_size - 2;
    case HOption::Icon::Kind::App:
        return m_size + 2;
    }
    return m_size;
}

QFont HOptionIcon::textFont() const
{
    return Fonts::system(drawnExtent());
}

QSize HOptionIcon::sizeHint() const
{
    switch (m_icon.kind) {
    case HOption::Icon::Kind::Symbol:
        return QSize(m_size, m_size);
    case HOption::Icon::Kind::Text: {
        const QFontMetricsF fm(textFont());
        return QSize(int(std::ceil(fm.horizontalAdvance(m_icon.text))), int(std::ceil(fm.height())));
    }
    case HOption::Icon::Kind::App:
        return QSize(drawnExtent(), drawnExtent());
    }
    return QSize(m_size, m_size);
}

void HOptionIcon::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_icon.kind == HOption::Icon::Kind::Symbol) {
        Icons::paint(painter, m_icon.symbol, rect(), drawnExtent(), theme.color(Theme::secondary));
    } else if (m_icon.kind == HOption::Icon::Kind::Text) {
        painter.setFont(textFont());
        painter.setPen(theme.color(Theme::foreground));
        painter.drawText(rect(), Qt::AlignCenter, m_icon.text);
    }
}

} // namespace Orvane
