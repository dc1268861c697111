/*
 * Turns the scores and counts of an opportunity result into short English texts, most of them
 * paired with a tone. The functions keep no state and can be called in any order. Scores are
 * compared with fixed lower bounds from the highest band down, so the first match wins, and
 * missing scores are handled before any comparison.
 */
#include "Rules/OpportunityCopy.h"

#include "Support/TextCase.h"

namespace Orvane::OpportunityCopy {

namespace {

// "At least": a score that is not a number fails every comparison, landing in the lowest band.
bool atLeast(double score, double threshold)
{
    return score >= threshold;
}

// Three known keys get their own wording; any other key is shown with its underscores as spaces,
// so "slow_startup" becomes "slow startup".
QString themeLabel(const QString &key)
{
    if (key == QLatin1String("bugs_crashes"))
        return QStringLiteral("bugs and crashes");
    if (key == QLatin1String("data_loss_sync"))
        return QStringLiteral("lost data and sync");
    if (key == QLatin1String("missing_features"))
        return QStringLiteral("missing features");
    return QString(key).replace(u'_', u' ');
}

} // namespace

Verdict verdict(std::optional<double> overall)
{
    if (!overall)
        return {QStringLiteral("Not enough data"), Tone::Neutral};
    // Bounds are inclusive: 60 is promising, 59.9 is tough but possible, and 39.9 is hard to win.
    if (atLeast(*overall, 60))
        return {QStringLiteral("Promising"), Tone::Good};
    if (atLeast(*overall, 40))
        return {QStringLiteral("Tough but possible"), Tone::Mixed};
    return {QStringLiteral("Hard to win"), Tone::Bad};
}

QString summary(std::optional<double> demand, std::optional<double> ease)
{
    // A missing score adds no sentence, so two missing scores give an empty string. Demand 60 with
    // ease 35 gives "People search for this a lot. Strong apps already own it."
    QStringList sentences;
    if (demand) {
        // These bounds, 60 and 35, are the same as in demand(); change them together, or the
        // sentence and the line will disagree about one score.
        sentences << (atLeast(*demand, 60)   ? QStringLiteral("People search for this a lot.")
                      : atLeast(*demand, 35) ? QStringLiteral("Some people search for this.")
                                             : QStringLiteral("Few people search for this."));
    }
    if (ease) {
        sentences << (atLeast(*ease, 60)   ? QStringLiteral("The competition looks beatable.")
                      : atLeast(*ease, 40) ? QStringLiteral("There is real competition.")
                                           : QStringLiteral("Strong apps already own it."));
    }
    return sentences.join(u' ');
}

Line demand(std::optional<double> score)
{
    const QString title = QStringLiteral("Search demand");
    if (!score)
        return {title, QStringLiteral("Unknown"), Tone::Neutral};
    if (atLeast(*score, 60))
        return {title, QStringLiteral("High"), Tone::Good};
    if (atLeast(*score, 35))
        return {title, QStringLiteral("Medium"), Tone::Mixed};
    return {title, QStringLiteral("Low"), Tone::Bad};
}

Line difficulty(const QString &level)
{
    const QString title = QStringLiteral("Ranking difficulty");
    if (level == QLatin1String("very_easy"))
        return {title, QStringLiteral("Very easy to get found"), Tone::Good};
    if (level == QLatin1String("easy"))
        return {title, QStringLiteral("Easy to get found"), Tone::Good};
    if (level == QLatin1String("moderate"))
        return {title, QStringLiteral("Moderate"), Tone::Mixed};
    if (level == QLatin1String("hard"))
        return {title, QStringLiteral("Hard to get found"), Tone::Bad};
    if (level == QLatin1String("very_hard"))
        return {title, QStringLiteral("Very hard to get found"), Tone::Bad};
    // Any key not listed above, including one in different letter case, ends here instead of being
    // guessed at.
    return {title, QStringLiteral("Unknown"), Tone::Neutral};
}

Line unhappy(std::optional<double> score, std::int64_t lowStar, std::int64_t sampled,
             const QStringList &themes)
{
    const QString title = QStringLiteral("Unhappy users");
    if (!score) {
        // Without a score, the sample count tells two cases apart: reviews were found but were too
        // few, or there were none at all.
        return {title,
                sampled != 0 ? QStringLiteral("Too few reviews to tell (%1 checked)").arg(sampled)
                             : QStringLiteral("Couldn't get any reviews to check"),
                Tone::Neutral};
    }
    QString value =
        QStringLiteral("%1 of %2 recent reviews are 1\u20132\u2605").arg(lowStar).arg(sampled);
    if (!themes.isEmpty()) {
        QStringList labels;
        // At most the first three themes are named, in the order given; mid() copes with a shorter
        // list.
        for (const QString &theme : themes.mid(0, 3))
            labels << themeLabel(theme);
        value += QStringLiteral(": ") + labels.join(QStringLiteral(", "));
    }
    // The tone follows the score, not the share of low ratings in the text. Many complaints are
    // good news for a new app, so a high score reads as Good.
    const Tone tone = atLeast(*score, 60) ? Tone::Good
                      : atLeast(*score, 30) ? Tone::Mixed
                                            : Tone::Bad;
    return {title, value, tone};
}

Line upfrontPrice(std::int64_t free, std::int64_t paid)
{
    const QString title = QStringLiteral("Paid downloads");
    const std::int64_t total = free + paid;
    // With no apps counted there is no share to state, and "None of 0" would read as a finding.
    // With 18 free and 2 paid the text starts "2 of 20". The tone stays neutral either way.
    if (total == 0)
        return {title, QStringLiteral("Unknown"), Tone::Neutral};
    const QString tail = QStringLiteral(" apps charge to download. Subscriptions aren't counted.");
    const QString value = paid != 0 ? QStringLiteral("%1 of %2").arg(paid).arg(total) + tail
                                    : QStringLiteral("None of %1").arg(total) + tail;
    return {title, value, Tone::Neutral};
}

Line newApps(std::optional<double> marketActivity)
{
    const QString title = QStringLiteral("New apps");
    if (!marketActivity)
        return {title, QStringLiteral("Unknown"), Tone::Neutral};
    // The bands are lower than for the other scores: 40 already counts as many, 15 as some.
    if (atLeast(*marketActivity, 40))
        return {title, QStringLiteral("Many launched in the last year"), Tone::Good};
    if (atLeast(*marketActivity, 15))
        return {title, QStringLiteral("Some launched in the last year"), Tone::Mixed};
    return {title, QStringLiteral("Few launched in the last year"), Tone::Bad};
}

QString partName(const QString &key)
{
    if (key == QLatin1String("demand"))
        return QStringLiteral("Search demand");
    if (key == QLatin1String("ease"))
        return QStringLiteral("Ease of ranking");
    if (key == QLatin1String("complaints"))
        return QStringLiteral("Unhappy users");
    if (key == QLatin1String("market_activity"))
        return QStringLiteral("New apps");
    // An unknown part still gets a readable name. The key is copied first because replace() edits
    // the string in place.
    return TextCase::capitalisedWords(QString(key).replace(u'_', u' '));
}

} // namespace Orvane::OpportunityCopy
