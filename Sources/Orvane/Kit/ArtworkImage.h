#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>

namespace Orvane {

class ArtworkCache;

// A screenshot or other artwork from the artwork cache, fitted into the frame the caller gives
// it (letter-boxed, never cropped). While it loads, a pulsing box of a portrait screenshot's
// shape stands in; an address that cannot be parsed or gives no image shows a picture symbol
// on a plain box instead.
class ArtworkImage final : public QWidget {
    Q_OBJECT

public:
    enum class Phase { Loading, Loaded, Failed };

    // Width to height of the placeholder boxes.
    static constexpr qreal placeholderAspect = 0.46;
    static constexpr int symbolExtent = 20;

    // The largest box of `aspect` (width to height) that fits in `area`, centred in it.
    static QRectF fitted(const QRectF &area, qreal aspect);

    explicit ArtworkImage(const QString &url, QWidget *parent = nullptr, ArtworkCache *cache = nullptr);
    ~ArtworkImage() override;

    const QString &url() const { return m_url; }
    void setUrl(const QString &url);
    Phase phase() const { return m_phase; }

    QSize sizeHint() const override { return QSize(92, 200); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();
    void updatePulse();

    QString m_url;
    ArtworkCache *m_cache;
    QImage m_image;
    Phase m_phase = Phase::Loading;
    bool m_loaded = false;
    std::uint64_t m_generation = 0;
    bool m_pulsing = false;
    qint64 m_pulseStart = 0;
};

} // namespace Orvane
