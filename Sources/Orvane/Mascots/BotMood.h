#pragma once

#include "Support/EnumTable.h"

#include <QString>

#include <array>
#include <optional>

namespace Orvane {

// What a mascot shows. A sticky mood lasts until another is set; a transient one plays for a
// fixed time and then falls back to idle.
class BotMood final : public RawEnum<BotMood> {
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
    static constexpr auto rawValues = enumTable<Value>(
        {{Idle, "idle"}, {Listening, "listening"}, {Thinking, "thinking"}, {Working, "working"},
         {Searching, "searching"}, {Happy, "happy"}, {Done, "done"}, {Excited, "excited"},
         {Surprised, "surprised"}, {Confused, "confused"}, {Sad, "sad"}});

    constexpr BotMood(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }


    bool isTransient() const { return playSeconds().has_value(); }
    // How long a transient mood plays; none for a sticky one.
    std::optional<double> playSeconds() const;

private:
    Value m_value;
};

} // namespace Orvane
