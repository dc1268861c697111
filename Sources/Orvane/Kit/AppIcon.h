#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace Orvane {

class ArtworkCache;

// An app's square icon with continuous corners and a hairline outline, loaded through the
// artwork cache; until it has the image (or for an address that gives none) it shows the
// app's initial on a plain square. An image already in memory shows at once, without the
// placeholder.
class AppIcon final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal radiusRatio = 0.225;
    static constexpr qreal letterRatio = 0.42;

    // The placeholder's letter: the first character of the trimmed name, upper-cased.
    static QString initial(const QString &name);

    AppIcon(std::optional<QString> url, const QString &name, int size, QWidget *parent = nullptr,
            ArtworkCache *cache = nullptr);

    const std::optional<QString> &url() const { return m_url; }
    // A new address loads again; the old load's answer is dropped.
    void setUrl(std::optional<QString> url);
    void setName(const QString &name);
    int iconSize() const { return m_size; }
    bool hasImage() const { return !m_image.isNull(); }
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();

    std::optional<QString> m_url;
    QString m_name;
    int m_size;
    ArtworkCache *m_cache;
    QImage m_image;
    bool m_loaded = false;
    bool m_loading = false;
    std::uint64_t m_generation = 0;
};

} // namespace Orvane
