#pragma once

#include "Kit/ThemedLabel.h"

#include <cstdint>

namespace Orvane {

// A field's length against its limit, counted as App Store Connect counts that field (bytes
// for the keyword field); red only past the limit.
class CharCount final : public ThemedLabel {
    Q_OBJECT

public:
    struct Content {
        QString text;
        bool over = false;
        bool operator==(const Content &) const = default;
    };
    static Content content(const QString &field, const QString &text, std::int64_t max);

    explicit CharCount(QWidget *parent = nullptr);
    void setCount(const QString &field, const QString &text, std::int64_t max);
    const Content &shown() const { return m_content; }

private:
    Content m_content;
};

} // namespace Orvane
