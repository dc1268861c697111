/*
 * Turns the engine's provider statuses and the latest check results into the texts, marks, colours
 * and buttons of the Integrations screen. The functions keep no state, so they can be called in
 * whatever order the views need. One filter, accounts(), underlies the counts: capsules() walks
 * it, comingSoonCount() subtracts it and summary() joins both, which keeps the capsule row and the
 * sentence beside it in agreement. For a single card, mark() picks the trailing mark first,
 * statusPill() fills it in when that mark is a pill, and cardButton() reads the same status and
 * check.
 */
#include "Settings/IntegrationsPresentation.h"

namespace Orvane::IntegrationsPresentation {

namespace {

// An id that matches no provider gives false, so accounts() still lists such a source as long as
// it is credentialed.
bool isComingSoonID(const QString &id)
{
    for (IntegrationProvider provider : IntegrationProvider::allCases()) {
        if (provider.id() == id)
            return provider.isComingSoon();
    }
    return false;
}

// revenue_estimates is excluded by id even if it requires credentials, so it counts neither as an
// account nor as coming soon.
bool credentialed(const ProviderStatus &status)
{
    return status.requiresCredentials && status.id != QLatin1String("revenue_estimates");
}

std::optional<IntegrationCheckStatus> checkOf(const Checks &checks, const QString &id)
{
    const auto found = checks.find(id);
    return found == checks.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

// An unlisted id keeps the caller's name and gets an empty tagline, for which the card hides its
// tagline label.
ProviderInfo ProviderInfo::of(const QString &statusID, const QString &fallbackName)
{
    if (statusID == QLatin1String("asc"))
        return {QStringLiteral("App Store Connect"),
                QStringLiteral("Your own downloads, revenue, impressions and conversion. Also lets you "
                               "apply listing changes and review replies from Chat."),
                Icon::ChartBarXaxis, Theme::accent};
    if (statusID == QLatin1String("apple_ads"))
        return {QStringLiteral("Apple Ads"), QStringLiteral("Keyword popularity and your ad spend, taps and installs."),
                Icon::Megaphone, Theme::violet};
    if (statusID == QLatin1String("revenuecat"))
        return {QStringLiteral("RevenueCat"),
                QStringLiteral("Subscription metrics: MRR, active subscriptions, trials and churn."),
                Icon::ArrowTriangle2Circlepath, Theme::cyan};
    if (statusID == QLatin1String("superwall"))
        return {QStringLiteral("Superwall"), QStringLiteral("See which paywalls turn app users into paying customers."),
                Icon::RectanglePortraitOnRectanglePortrait, Theme::cyan};
    return {fallbackName, QString(), Icon::Key, Theme::accent};
}

QList<ProviderStatus> accounts(const QList<ProviderStatus> &providers)
{
    QList<ProviderStatus> shown;
    for (const ProviderStatus &status : providers) {
        if (credentialed(status) && !isComingSoonID(status.id))
            shown.append(status);
    }
    return shown;
}

// Subtracts the accounts from the credentialed sources. Both counts use credentialed(), so the
// result can't be negative: with 5 credentialed sources of which 3 pass accounts(), it is 2.
int comingSoonCount(const QList<ProviderStatus> &providers)
{
    int count = 0;
    for (const ProviderStatus &status : providers) {
        if (credentialed(status))
            ++count;
    }
    return count - int(accounts(providers).size());
}

// One mark per account, in the order of accounts(), so the list's size is also the total that
// summary() prints. An account without a check result is Neutral, as is one whose state is neither
// of the two tested here.
QList<Capsule> capsules(const QList<ProviderStatus> &providers, const Checks &checks)
{
    QList<Capsule> marks;
    for (const ProviderStatus &status : accounts(providers)) {
        const std::optional<IntegrationCheckStatus> check = checkOf(checks, status.id);
        if (check && check->state == IntegrationCheckStatus::State::Verified)
            marks.append(Capsule::Verified);
        else if (check && check->state == IntegrationCheckStatus::State::NeedsAttention)
            marks.append(Capsule::NeedsAttention);
        else
            marks.append(Capsule::Neutral);
    }
    return marks;
}

QString accountsCount(int count)
{
    return count == 1 ? QStringLiteral("1 account") : QString::number(count) + QStringLiteral(" accounts");
}

// An empty provider list is settled first, then a running check, and counts appear after that.
// With 3 accounts, 1 verified, 1 needing attention, and 2 sources coming soon, the text is "1 of 3
// accounts verified · 1 need attention · 2 coming soon". Parts that would be zero are left out,
// except the verified count.
QString summary(const QList<ProviderStatus> &providers, bool providersLoading, const Checks &checks,
                bool checksLoading)
{
    if (providers.isEmpty())
        return providersLoading ? QStringLiteral("Loading your accounts…") : QStringLiteral("Couldn't load your accounts");
    if (checksLoading)
        return QStringLiteral("Verifying account access…");
    const QList<Capsule> marks = capsules(providers, checks);
    const int verified = int(marks.count(Capsule::Verified));
    const int attention = int(marks.count(Capsule::NeedsAttention));
    QString text = QString::number(verified) + QStringLiteral(" of ") + accountsCount(int(marks.size())) +
                   QStringLiteral(" verified");
    if (attention > 0)
        text += QStringLiteral(" · ") + QString::number(attention) + QStringLiteral(" need attention");
    if (const int soon = comingSoonCount(providers); soon > 0)
        text += QStringLiteral(" · ") + QString::number(soon) + QStringLiteral(" coming soon");
    return text;
}

// The order matters: a source without credentials is "Always on" whatever its other flags, and a
// running check shows only for a configured one. The last case doesn't look at the check result,
// because mark() has already sent verified and failed accounts elsewhere.
Pill statusPill(const ProviderStatus &status, bool checking)
{
    if (!status.requiresCredentials)
        return {QStringLiteral("Always on"), Theme::success, QStringLiteral("Built in. No account needed.")};
    if (!status.configured)
        return {QStringLiteral("Not set up"), Theme::muted, QStringLiteral("No credentials are saved on this computer.")};
    if (checking)
        return {QStringLiteral("Checking…"), Theme::secondary,
                QStringLiteral("Checking credentials and account access with the provider.")};
    return {QStringLiteral("Not verified"), Theme::warning,
            QStringLiteral("Credentials are saved, but this account has not yet passed a live check.")};
}

// A failed check outranks a missing status, so it stays visible even when the source isn't in the
// list. A verified account gets no mark because its button already says "Verified". Pill is
// returned only when there is a status, which callers may rely on.
Mark mark(IntegrationProvider provider, const std::optional<ProviderStatus> &status,
          const std::optional<IntegrationCheckStatus> &check)
{
    if (provider.isComingSoon())
        return Mark::ComingSoon;
    if (check && check->state == IntegrationCheckStatus::State::NeedsAttention)
        return Mark::Attention;
    if (!status)
        return Mark::None;
    if (check && check->state == IntegrationCheckStatus::State::Verified)
        return Mark::None;
    return Mark::Pill;
}

QString attentionText(const std::optional<IntegrationCheckStatus> &check)
{
    return check && check->reason && !check->reason->isEmpty() ? *check->reason
                                                               : QStringLiteral("Account verification failed.");
}

// An open card offers "Hide" whatever its state. A configured account whose check failed falls
// through to "Manage connection", since only a verified one returns earlier.
CardButton cardButton(bool expanded, const ProviderInfo &info, const std::optional<ProviderStatus> &status,
                      const std::optional<IntegrationCheckStatus> &check)
{
    if (expanded)
        return {QStringLiteral("Hide"), Icon::ChevronUp, HButtonStyle::Kind::Secondary, QStringLiteral("Hide setup")};
    if (check && check->state == IntegrationCheckStatus::State::Verified)
        return {QStringLiteral("Verified"), Icon::CheckmarkCircleFill, HButtonStyle::Kind::Success,
                check->identity && !check->identity->isEmpty()
                    ? *check->identity
                    : QStringLiteral("Account verified. Click to manage or disconnect.")};
    if (status && status->configured)
        return {QStringLiteral("Manage connection"), Icon::Key, HButtonStyle::Kind::Secondary,
                QStringLiteral("Review or disconnect this connection")};
    return {QStringLiteral("Connect ") + info.name, Icon::Link, HButtonStyle::Kind::Primary,
            QStringLiteral("Connect ") + info.name};
}

} // namespace Orvane::IntegrationsPresentation
