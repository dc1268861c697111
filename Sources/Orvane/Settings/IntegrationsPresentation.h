#pragma once

#include "EngineAPI/ProviderStatus.h"
#include "Kit/HButton.h"
#include "Kit/IconNames.h"
#include "Kit/Theme.h"
#include "Secrets/IntegrationProvider.h"
#include "State/Models/IntegrationCheckStatus.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace Orvane {

// What the Integrations screen shows of the accounts, as values: the summary, each card's
// mark and button. The view draws these and nothing else.
namespace IntegrationsPresentation {

using Checks = std::map<QString, IntegrationCheckStatus>;

struct ProviderInfo {
    QString name;
    QString tagline;
    Icon symbol;
    ColorPair tint;

    static ProviderInfo of(const QString &statusID, const QString &fallbackName);
};

// The credentialed sources that can be set up now, in the engine's order.
QList<ProviderStatus> accounts(const QList<ProviderStatus> &providers);
// Credentialed sources that cannot be set up yet.
int comingSoonCount(const QList<ProviderStatus> &providers);

enum class Capsule { Verified, NeedsAttention, Neutral };
QList<Capsule> capsules(const QList<ProviderStatus> &providers, const Checks &checks);

QString accountsCount(int count);
QString summary(const QList<ProviderStatus> &providers, bool providersLoading, const Checks &checks,
                bool checksLoading);

struct Pill {
    QString label;
    ColorPair color;
    QString help;
};
Pill statusPill(const ProviderStatus &status, bool checking);

// The trailing mark of a card, the first that holds.
enum class Mark { ComingSoon, Attention, None, Pill };
Mark mark(IntegrationProvider provider, const std::optional<ProviderStatus> &status,
          const std::optional<IntegrationCheckStatus> &check);
QString attentionText(const std::optional<IntegrationCheckStatus> &check);

struct CardButton {
    QString title;
    Icon symbol;
    HButtonStyle::Kind kind;
    QString help;
};
CardButton cardButton(bool expanded, const ProviderInfo &info, const std::optional<ProviderStatus> &status,
                      const std::optional<IntegrationCheckStatus> &check);

} // namespace IntegrationsPresentation

} // namespace Orvane
