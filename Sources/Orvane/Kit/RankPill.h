#pragma once

#include "Kit/Theme.h"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace Orvane {

// An estimated search position on a tinted capsule: green in the top ten, blue to fifty, grey
// beyond, "Not found" when the app was not in the results.
class RankPill final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString text;
        ColorPair color;
        qreal fillOpacity;
        QString accessibleLabel;
        bool operator==(const Content &) const = default;
    };
    static Content content(std::optional<std::int64_t> position);
    static QString tooltip() { return QStringLiteral("Estimated search position. Actual shopper results may vary."); }

    explicit RankPill(std::optional<std::int64_t> position, QWidget *parent = nullptr);

    std::optional<std::int64_t> position() const { return m_position; }
    void setPosition(std::optional<std::int64_t> position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<std::int64_t> m_position;
};

} // namespace Orvane
