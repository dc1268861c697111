#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The numbers of an idea-opportunity result in plain words, each with a tone. Scores run from
// 0 to 100, higher being better for the idea; a missing score reads as missing, never as 0.
namespace Orvane::OpportunityCopy {

enum class Tone { Good, Mixed, Bad, Neutral };

struct Line {
    QString title;
    QString value;
    Tone tone = Tone::Neutral;
    bool operator==(const Line &) const = default;
};

struct Verdict {
    QString text;
    Tone tone = Tone::Neutral;
    bool operator==(const Verdict &) const = default;
};

Verdict verdict(std::optional<double> overall);
// The demand sentence and the ease sentence, each when its score is there.
QString summary(std::optional<double> demand, std::optional<double> ease);
Line demand(std::optional<double> score);
// `level` is the engine's difficulty key ("very_easy" … "very_hard"), matched exactly.
Line difficulty(const QString &level);
Line unhappy(std::optional<double> score, std::int64_t lowStar, std::int64_t sampled,
             const QStringList &themes);
Line upfrontPrice(std::int64_t free, std::int64_t paid);
Line newApps(std::optional<double> marketActivity);
QString partName(const QString &key);

} // namespace Orvane::OpportunityCopy
