#pragma once

#include <QString>

#include <array>
#include <optional>

namespace Orvane {

// What a mascot shows. A sticky mood lasts until another is set; a transient one plays for a
// fixed time and then falls back to idle.
class BotMood final {
public:
    enum Value {
        Idle,
        Listening,
        Thinking,
        Working,
        Searching,
        Happy,
        Done,
        Excited,
        Surprised,
        Confused,
        Sad,
    };

    constexpr BotMood(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<BotMood, 11> &allCases();
    // Case-sensitive.
    static std::optional<BotMood> fromRawValue(const QString &rawValue);

    // The case name.
    QString rawValue() const;

    bool isTransient() const { return playSeconds().has_value(); }
    // How long a transient mood plays; none for a sticky one.
    std::optional<double> playSeconds() const;

private:
    Value m_value;
};

} // namespace Orvane
