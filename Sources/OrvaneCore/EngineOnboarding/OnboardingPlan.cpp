/*
 * Condenses a snapshot of the onboarding stories into the plan offered at the end. Five small
 * rules each look at one kind of story and return a win or nothing; build runs them in a fixed
 * order, cuts the list and then gathers keywords and competitors. The rules read only the front
 * entry of a list, so they rely on the stories arriving with the most important entry first, as
 * the parsers sort them. Nothing is stored, so equal snapshots give equal plans.
 */
#include "EngineOnboarding/OnboardingPlan.h"

#include <QSet>

namespace Orvane {

namespace {

const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");

std::optional<OnboardingPlan::Win> listingWin(const OnboardingSnapshot &s)
{
    // A listing can be ready and still have no issues, and front() on an empty list is undefined,
    // so both are tested. The other list rules follow the same pattern.
    if (!s.listing.value() || s.listing.value()->issues.empty())
        return std::nullopt;
    const ListingStory::Issue &issue = s.listing.value()->issues.front();
    return OnboardingPlan::Win{QStringLiteral("Fix: ") + issue.fieldLabel, issue.message};
}

std::optional<OnboardingPlan::Win> rewriteWin(const OnboardingSnapshot &s)
{
    if (!s.rewrite.value())
        return std::nullopt;
    const RewriteStory &rewrite = *s.rewrite.value();
    // At most three terms are named, which keeps the sentence short. The second wording is needed
    // because without terms the sentence would read "adds , used by similar apps."
    const QString terms = rewrite.addedTerms.mid(0, 3).join(QStringLiteral(", "));
    const QString detail = terms.isEmpty()
                               ? openQuote + rewrite.after + closeQuote
                                     + QStringLiteral(" is ready to review.")
                               : openQuote + rewrite.after + closeQuote + QStringLiteral(" adds ")
                                     + terms + QStringLiteral(", used by similar apps.");
    return OnboardingPlan::Win{QStringLiteral("Test a new ") + rewrite.field, detail};
}

std::optional<OnboardingPlan::Win> gapWin(const OnboardingSnapshot &s)
{
    if (!s.gaps.value() || s.gaps.value()->gaps.empty())
        return std::nullopt;
    // The gaps parser keeps only keywords with two or more competitors and no position of the
    // app's own. The plural "apps" and "You don't yet" both depend on that.
    const GapStory::Gap &gap = s.gaps.value()->gaps.front();
    return OnboardingPlan::Win{
        QStringLiteral("Go after ") + openQuote + gap.keyword + closeQuote,
        QString::number(gap.competitorsRanking)
            + QStringLiteral(" similar apps show up for it. You don't yet.")};
}

std::optional<OnboardingPlan::Win> complaintWin(const OnboardingSnapshot &s)
{
    if (!s.reviews.value() || s.reviews.value()->complaints.empty())
        return std::nullopt;
    // Complaints are sorted by count, so the front one is what "most" refers to. The label is
    // lower-cased to sit inside the sentence.
    const ReviewStory::Theme &complaint = s.reviews.value()->complaints.front();
    return OnboardingPlan::Win{QStringLiteral("Answer the top complaint"),
                               QStringLiteral("Reviewers mention ") + openQuote
                                   + complaint.label.toLower() + closeQuote
                                   + QStringLiteral(" most.")};
}

std::optional<OnboardingPlan::Win> marketWin(const OnboardingSnapshot &s)
{
    // A listing whose first issue is already about its localisations makes a market win
    // repeat it.
    if (s.listing.value() && !s.listing.value()->issues.empty()
        && s.listing.value()->issues.front().fieldLabel.startsWith(QStringLiteral("Locali"),
                                                                   Qt::CaseSensitive))
        return std::nullopt;
    if (!s.markets.value() || s.markets.value()->markets.empty())
        return std::nullopt;
    const MarketStory::Market &market = s.markets.value()->markets.front();
    return OnboardingPlan::Win{QStringLiteral("Try ") + market.name,
                               QStringLiteral("Your listing has no ") + market.language
                                   + QStringLiteral(" yet.")};
}

} // namespace

OnboardingPlan OnboardingPlan::build(const OnboardingSnapshot &snapshot)
{
    OnboardingPlan plan;
    // Order is priority, because the list is cut to three below. If all rules but the rewrite give
    // a win, the market win is the one lost. The rules must share one signature, or the braced
    // list has no common type.
    for (auto rule : {listingWin, rewriteWin, gapWin, complaintWin, marketWin}) {
        if (std::optional<Win> win = rule(snapshot))
            plan.wins.push_back(*win);
    }
    // The filler appears only when no rule gave a win; it does not top up a short list.
    if (plan.wins.empty())
        plan.wins.push_back({QStringLiteral("Track your first keywords"),
                             QStringLiteral("Rankings need a few days of history before they "
                                            "say anything useful.")});
    if (plan.wins.size() > maxWins)
        plan.wins.resize(maxWins);

    QStringList keywords;
    // Gaps go in before ranks, so new opportunities fill the plan first. Five gaps and six ranked
    // keywords, all different, give the five gaps and the first three ranked ones.
    if (snapshot.gaps.value()) {
        for (const GapStory::Gap &gap : snapshot.gaps.value()->gaps)
            keywords.append(gap.keyword);
    }
    if (snapshot.ranks.value()) {
        for (const RankStory::Item &item : snapshot.ranks.value()->items)
            keywords.append(item.keyword);
    }
    QSet<QString> taken;
    for (const QString &keyword : keywords) {
        if (plan.keywords.size() == maxKeywords)
            break;
        // Repeats are found without regard to case, but the first spelling is the one kept, both
        // as id and as title.
        const QString folded = keyword.toLower();
        if (taken.contains(folded))
            continue;
        taken.insert(folded);
        plan.keywords.push_back({keyword, keyword, std::nullopt});
    }

    if (snapshot.competitors.value()) {
        // No test for repeats here: the competitors parser has already removed them by id.
        for (const CompetitorStory::Competitor &competitor :
             snapshot.competitors.value()->competitors) {
            if (plan.competitors.size() == maxCompetitors)
                break;
            plan.competitors.push_back(
                {QString::number(competitor.id), competitor.name, competitor.icon});
        }
    }
    return plan;
}

} // namespace Orvane
