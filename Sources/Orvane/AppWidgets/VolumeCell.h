#pragma once

#include "Kit/Theme.h"
#include "EngineAPI/TrackedKeyword.h"

#include <QWidget>

#include <optional>

namespace Orvane {

class ConfidenceDot;
class ThemedLabel;

// A relative search-volume estimate: its confidence dot and its band in words, with the
// engine's explanation in the tooltip.
class VolumeCell final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString label;
        ColorPair color;
        QString tooltip;
        QString accessibleLabel;
        bool operator==(const Content &) const = default;
    };
    static Content content(const std::optional<KeywordVolume> &volume);

    explicit VolumeCell(std::optional<KeywordVolume> volume, QWidget *parent = nullptr);

    void setVolume(std::optional<KeywordVolume> volume);
    ConfidenceDot *dot() const { return m_dot; }
    ThemedLabel *label() const { return m_label; }

private:
    ConfidenceDot *m_dot;
    ThemedLabel *m_label;
};

} // namespace Orvane
