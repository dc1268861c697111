#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace Orvane {

// A rank movement: the number of places with an up arrow in green or a down arrow in red;
// "0" or "—" in grey when it did not move or is unknown.
class RankChange final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString text;
        ColorPair color;
        std::optional<Icon> arrow;
        // Only movements have their own; otherwise the text is read.
        QString accessibleLabel;
        bool operator==(const Content &) const = default;
    };
    static Content content(std::optional<std::int64_t> change);

    static constexpr int movementSize = 12;
    static constexpr int arrowSpacing = 4;

    explicit RankChange(std::optional<std::int64_t> change, QWidget *parent = nullptr);

    std::optional<std::int64_t> change() const { return m_change; }
    void setChange(std::optional<std::int64_t> change);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    std::optional<std::int64_t> m_change;
};

} // namespace Orvane
