/*
 * Maps moods to their stored text and back, and tells how long each one plays. Reading text back
 * walks the list of cases and compares each mood's own text, so both directions share one
 * spelling.
 */
#include "Mascots/BotMood.h"

namespace Orvane {

const std::array<BotMood, 11> &BotMood::allCases()
{
    static const std::array<BotMood, 11> cases{Idle,      Listening, Thinking, Working,
                                               Searching, Happy,     Done,     Excited,
                                               Surprised, Confused,  Sad};
    return cases;
}

// The match is exact, including case: "sad" gives Sad, while "Sad" or an empty string gives none.
std::optional<BotMood> BotMood::fromRawValue(const QString &rawValue)
{
    for (BotMood mood : allCases()) {
        if (mood.rawValue() == rawValue)
            return mood;
    }
    return std::nullopt;
}

QString BotMood::rawValue() const
{
    switch (m_value) {
    case Idle:
        return QStringLiteral("idle");
    case Listening:
        return QStringLiteral("listening");
    case Thinking:
        return QStringLiteral("thinking");
    case Working:
        return QStringLiteral("working");
    case Searching:
        return QStringLiteral("searching");
    case Happy:
        return QStringLiteral("happy");
    case Done:
        return QStringLiteral("done");
    case Excited:
        return QStringLiteral("excited");
    case Surprised:
        return QStringLiteral("surprised");
    case Confused:
        return QStringLiteral("confused");
    case Sad:
        return QStringLiteral("sad");
    }
    return {};
}

std::optional<double> BotMood::playSeconds() const
{
    switch (m_value) {
    case Done:
        return 2.4;
    case Excited:
        return 3.6;
    case Surprised:
        return 1.4;
    case Confused:
    case Sad:
        return 2.5;
    // The six remaining moods, Idle to Searching and Happy, are sticky. Having no time here is
    // also what makes isTransient false, so a new mood is sticky until it gets a case above.
    default:
        return std::nullopt;
    }
}

} // namespace Orvane
