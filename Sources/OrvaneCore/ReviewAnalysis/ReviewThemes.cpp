/*
 * Keeps one fixed table of theme keys and labels and turns a key into display text, first by a
 * table lookup and otherwise by tidying the key itself.
 */
#include "ReviewAnalysis/ReviewThemes.h"

namespace Orvane::ReviewThemes {

const std::vector<std::pair<QString, QString>> &labels()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("subscription"), QStringLiteral("Subscriptions and billing")},
        {QStringLiteral("pricing"), QStringLiteral("Price")},
        {QStringLiteral("ads"), QStringLiteral("Ads")},
        {QStringLiteral("bugs_crashes"), QStringLiteral("Bugs and crashes")},
        {QStringLiteral("missing_features"), QStringLiteral("Missing features")},
        {QStringLiteral("data_loss_sync"), QStringLiteral("Sync and lost data")},
        {QStringLiteral("support"), QStringLiteral("Support")},
    };
    return table;
}

QString label(const QString &key)
{
    for (const auto &[known, text] : labels()) {
        if (known == key)
            return text;
    }
    // Unlisted keys still read as words: "login_flow" becomes "Login flow". An empty key stays
    // empty.
    QString text = key;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!text.isEmpty())
        text = text.left(1).toUpper() + text.mid(1);
    return text;
}

} // namespace Orvane::ReviewThemes
