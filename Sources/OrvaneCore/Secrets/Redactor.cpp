#include "Secrets/Redactor.h"

#include "Secrets/IntegrationSecrets.h"

namespace Orvane::Redactor {

const std::vector<QRegularExpression> &patterns()
{
    static const std::vector<QRegularExpression> list = {
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])sk-[A-Za-z0-9_\\-]{6,}")),
        QRegularExpression(QStringLiteral("AIza[A-Za-z0-9_\\-]{20,}")),
        QRegularExpression(QStringLiteral("bearer\\s+[A-Za-z0-9._\\-]{8,}"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    return list;
}

QString redact(const QString &text, const std::optional<QString> &key)
{
    QString result = IntegrationSecrets::redact(text);
    if (key && key->size() > 3)
        result.replace(*key, QStringLiteral("[key]"));
    for (const QRegularExpression &pattern : patterns())
        result.replace(pattern, QStringLiteral("[key]"));
    static const QRegularExpression provided(QStringLiteral("(api key provided:\\s*)\\S+"),
                                             QRegularExpression::CaseInsensitiveOption);
    result.replace(provided, QStringLiteral("\\1[key]"));
    return result;
}

} // namespace Orvane::Redactor
