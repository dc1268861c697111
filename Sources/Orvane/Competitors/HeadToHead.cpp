/*
 * Turns one app and its tracked competitors into comparison rows of ready-made strings, each with
 * a verdict. metrics() asks rival() once which mode applies, then works most rows from two
 * optional numbers: the app's own, and one from a shared lambda that reads the rival or takes a
 * median over the others. A number missing on either side leaves the verdict Unknown. score() and
 * keyTip() read a finished list, so they agree with the rows on screen only when given that same
 * list. Nothing is cached between calls.
 */
#include "Competitors/HeadToHead.h"

#include "Support/Format.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Orvane {

namespace {

using Field = std::function<std::optional<double>(const AppRow &)>;

// The format must take exactly one double. The callers that show a difference use the + flag, so
// 4.5 against 4.2 prints as "+0.3" with "%+.1f".
QString fixed(const char *format, double value)
{
    return QString::asprintf(format, value);
}

QString orMissing(const std::optional<double> &value, const char *format)
{
    return value ? fixed(format, *value) : Format::missing();
}

std::optional<double> effectivePrice(const AppRow &row)
{
    // The free flag wins over any stored price, so a free app compares as 0 even when its price is
    // absent. When the flag is false or unset, an absent price stays absent rather than counting
    // as 0.
    if (row.free == true)
        return 0.0;
    return row.price;
}

std::optional<double> rounded(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    return std::round(*value);
}

QString wholeOrMissing(const std::optional<double> &value)
{
    // The range check comes before the cast because converting a NaN, an infinity or a value
    // beyond long long to an integer is undefined. The fraction is dropped, so a median of 7.5
    // reads "7".
    if (!value || !std::isfinite(*value) || std::abs(*value) > 9.0e15)
        return Format::missing();
    return QString::number(static_cast<long long>(std::trunc(*value)));
}

} // namespace

// Takes the list by value, so sorting leaves the caller's copy alone. An odd count gives the
// middle value and an even count the mean of the middle two: 50, 10, 30, 20 sorts to 10, 20, 30,
// 50 and gives 25. An empty list has no median, which also keeps the indexing in range.
std::optional<double> HeadToHead::median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n % 2 == 1)
        return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Hands back a copy of the first row with the chosen id. An id that matches no row gives nothing,
// and that empty result is what switches the other methods to the median.
std::optional<AppRow> HeadToHead::rival() const
{
    for (const AppRow &row : others) {
        if (row.id == rivalID)
            return row;
    }
    return std::nullopt;
}

QList<HeadToHead::Metric> HeadToHead::metrics() const
{
    const std::optional<AppRow> chosen = rival();
    // A rival that lacks the field yields nothing; there is no fall-back to the median. In median
    // mode the rows without a value are skipped, not counted as 0: 4.0, absent and 4.6 give 4.3.
    // Each metric may therefore rest on a different set of rows.
    auto theirs = [&](const Field &field) -> std::optional<double> {
        if (chosen)
            return field(*chosen);
        QList<double> values;
        for (const AppRow &row : others) {
            if (std::optional<double> value = field(row))
                values.append(*value);
        }
        return median(values);
    };

    // The order of appending matters: it is the order of the rows on screen, and keyTip() takes
    // the first losing metric it meets.
    QList<Metric> out;

    {
        Metric metric{QStringLiteral("Rating")};
        const std::optional<double> m = me.rating;
        const std::optional<double> t = theirs([](const AppRow &row) { return row.rating; });
        metric.mine = orMissing(m, "%.1f");
        metric.theirs = orMissing(t, "%.1f");
        if (m && t) {
            // Both ratings are rounded to the one decimal shown before they are compared, so the
            // verdict matches what the reader sees. 4.46 and 4.54 both show as 4.5 and count as
            // "Same", while 4.44 against 4.46 becomes 4.4 against 4.5 and gives "-0.1".
            const double mr = std::round(*m * 10) / 10;
            const double tr = std::round(*t * 10) / 10;
            metric.diff = mr == tr ? QStringLiteral("Same") : fixed("%+.1f", mr - tr);
            metric.verdict = std::abs(mr - tr) <= 0.001 ? Verdict::Even
                             : mr > tr                   ? Verdict::Better
                                                         : Verdict::Worse;
        } else {
            metric.diff = Format::missing();
        }
        metric.tip = QStringLiteral("Ask happy users for reviews at a high moment to lift your rating.");
        out.append(metric);
    }

    {
        Metric metric{QStringLiteral("Ratings")};
        const std::optional<double> m = me.ratingCount;
        const std::optional<double> t = theirs([](const AppRow &row) { return row.ratingCount; });
        metric.mine = Format::compact(m);
        metric.theirs = Format::compact(t);
        // A ratio needs two positive counts; this guard also keeps the division below from
        // dividing by zero.
        if (!m || !t || *m <= 0 || *t <= 0) {
            metric.diff = Format::missing();
        } else if (*m == *t) {
            metric.diff = QStringLiteral("Same");
        } else {
            // Larger over smaller, so the ratio is never below 1 and the word after it carries the
            // direction. 1200 against 300 gives "4.0× more"; 50 against 1000 gives "20× fewer",
            // without a decimal from 10 up.
            const double ratio = std::max(*m, *t) / std::min(*m, *t);
            metric.diff = fixed(ratio >= 10 ? "%.0f×" : "%.1f×", ratio)
                          + (*m > *t ? QStringLiteral(" more") : QStringLiteral(" fewer"));
        }
        // Judged apart from the text above, so a count of 0 still gets a verdict: 0 against 10
        // shows no ratio but is Worse.
        if (m && t)
            metric.verdict = *m - *t == 0 ? Verdict::Even : *m > *t ? Verdict::Better : Verdict::Worse;
        metric.tip = QStringLiteral("More ratings usually means more downloads. Add an in-app review prompt.");
        out.append(metric);
    }

    {
        Metric metric{QStringLiteral("Price")};
        const std::optional<double> m = effectivePrice(me);
        const std::optional<double> t = theirs(effectivePrice);
        metric.mine = Format::price(me.price, me.currency, me.free);
        // A rival's price is formatted with its own currency. A median belongs to no single
        // currency, so it is shown as a bare number, or as "Free" when it is 0.
        if (chosen)
            metric.theirs = Format::price(chosen->price, chosen->currency, chosen->free);
        else if (!t)
            metric.theirs = Format::missing();
        else
            metric.theirs = *t == 0 ? QStringLiteral("Free") : fixed("%.2f", *t);
        if (!m) {
            metric.diff = t ? Format::missing() : QStringLiteral("Same");
        } else if (!t) {
            metric.diff = Format::missing();
        } else {
            metric.diff = *m == *t ? QStringLiteral("Same") : fixed("%+.2f", *m - *t);
            // The lower price wins here, the reverse of ratings and languages.
            metric.verdict = std::abs(*m - *t) <= 0.001 ? Verdict::Even
                             : *m > *t                  ? Verdict::Worse
                                                        : Verdict::Better;
        }
        metric.tip = QStringLiteral("A lower upfront price lowers the barrier to install.");
        out.append(metric);
    }

    {
        Metric metric{QStringLiteral("Last update")};
        // Whole days are compared, as shown. The median is taken first and rounded after, so 4 and
        // 5 days give 4.5 and then 5.
        const std::optional<double> m = rounded(me.daysSinceUpdate);
        const std::optional<double> t = rounded(theirs([](const AppRow &row) { return row.daysSinceUpdate; }));
        metric.mine = Format::days(m);
        metric.theirs = Format::days(t);
        if (m && t) {
            // Fewer days since the update means newer, and newer is Better. 12 days against 5
            // gives "7 days older" and Worse.
            const auto d = static_cast<long long>(std::abs(*m - *t));
            if (d == 0)
                metric.diff = QStringLiteral("Same day");
            else
                metric.diff = QStringLiteral("%1 day%2 %3")
                                  .arg(d)
                                  .arg(d == 1 ? QString() : QStringLiteral("s"))
                                  .arg(*m < *t ? QStringLiteral("newer") : QStringLiteral("older"));
            metric.verdict = *m - *t == 0 ? Verdict::Even : *t < *m ? Verdict::Worse : Verdict::Better;
        } else {
            metric.diff = Format::missing();
        }
        metric.tip = QStringLiteral("Ship updates more often. Fresh apps look maintained and can rank better.");
        out.append(metric);
    }

    {
        Metric metric{QStringLiteral("Languages")};
        const std::optional<double> m = me.languages;
        const std::optional<double> t = theirs([](const AppRow &row) { return row.languages; });
        metric.mine = wholeOrMissing(m);
        metric.theirs = wholeOrMissing(t);
        if (m && t) {
            metric.diff = *m == *t ? QStringLiteral("Same") : fixed("%+.0f", *m - *t);
            metric.verdict = *m == *t ? Verdict::Even : *m > *t ? Verdict::Better : Verdict::Worse;
        } else {
            metric.diff = Format::missing();
        }
        metric.tip = QStringLiteral("Localize into more languages to open more storefronts.");
        out.append(metric);
    }

    {
        Metric metric{QStringLiteral("App size")};
        const std::optional<double> m = me.sizeMB;
        const std::optional<double> t = theirs([](const AppRow &row) { return row.sizeMB; });
        metric.mine = m ? fixed("%.0f MB", *m) : Format::missing();
        metric.theirs = t ? fixed("%.0f MB", *t) : Format::missing();
        if (m && t) {
            metric.diff = *m == *t ? QStringLiteral("Same") : fixed("%+.0f MB", *m - *t);
            // Sizes within 5% of the other app's, or within 5 MB if that is more, count as Even.
            // Against 200 MB the margin is 10 MB, so 209 MB shows "+9 MB" yet is Even; against 60
            // MB, 5% is only 3 MB, so 5 MB applies. Beyond the margin the smaller app wins.
            metric.verdict = std::abs(*m - *t) <= std::max(*t * 0.05, 5.0) ? Verdict::Even
                             : *t < *m                                      ? Verdict::Worse
                                                                            : Verdict::Better;
        } else {
            metric.diff = Format::missing();
        }
        metric.tip = QStringLiteral("Trim app size. Big downloads lose installs on cellular.");
        out.append(metric);
    }

    // A yes-or-no field has no median, so this row exists only against a rival. An empty subtitle
    // counts the same as an absent one.
    if (chosen) {
        Metric metric{QStringLiteral("Subtitle")};
        const bool mine = me.subtitle && !me.subtitle->isEmpty();
        const bool them = chosen->subtitle && !chosen->subtitle->isEmpty();
        metric.mine = mine ? QStringLiteral("Yes") : QStringLiteral("No");
        metric.theirs = them ? QStringLiteral("Yes") : QStringLiteral("No");
        if (mine == them) {
            metric.diff = QStringLiteral("Same");
            metric.verdict = Verdict::Even;
        } else if (them) {
            metric.diff = QStringLiteral("Only them");
            metric.verdict = Verdict::Worse;
        } else {
            metric.diff = QStringLiteral("Only you");
            metric.verdict = Verdict::Better;
        }
        metric.tip = QStringLiteral("Add a subtitle. It's indexed for search and shown under your name.");
        out.append(metric);
    }
    return out;
}

// Even and Unknown rows count for neither side, so the two numbers may add up to less than the
// number of rows.
QString HeadToHead::score(const QList<Metric> &metrics)
{
    const auto wins = std::count_if(metrics.cbegin(), metrics.cend(),
                                    [](const Metric &m) { return m.verdict == Verdict::Better; });
    const auto losses = std::count_if(metrics.cbegin(), metrics.cend(),
                                      [](const Metric &m) { return m.verdict == Verdict::Worse; });
    return QStringLiteral("Ahead on %1 · Behind on %2").arg(wins).arg(losses);
}

std::optional<QString> HeadToHead::keyTip(const QList<Metric> &metrics)
{
    for (const Metric &metric : metrics) {
        if (metric.verdict == Verdict::Worse)
            return metric.tip;
    }
    return std::nullopt;
}

std::optional<QString> HeadToHead::categoryNote() const
{
    // Against a single rival no median is mixed, and without a category of its own the app has
    // nothing to compare with.
    if (rival() || me.category.isEmpty())
        return std::nullopt;
    const auto other = std::count_if(others.cbegin(), others.cend(),
                                     [this](const AppRow &row) { return row.category != me.category; });
    if (other == 0)
        return std::nullopt;
    // The category goes in last, so a percent sign and digit inside its name can't be taken for a
    // placeholder by a later arg().
    return QStringLiteral("%1 of %2 tracked apps are not in %3. Medians mix in apps from other categories.")
        .arg(other)
        .arg(others.size())
        .arg(me.category);
}

} // namespace Orvane
