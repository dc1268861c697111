#include "Integrations/IntegrationEndpoints.h"

#include <QMutex>

#include <map>

namespace Orvane {

namespace {

QMutex &overrideLock()
{
    static QMutex lock;
    return lock;
}

std::map<IntegrationService, QUrl> &overrides()
{
    static std::map<IntegrationService, QUrl> table;
    return table;
}

} // namespace

namespace IntegrationEndpoints {

QUrl productionBase(IntegrationService service)
{
    switch (service) {
    case IntegrationService::appStoreConnect:
        return QUrl(QStringLiteral("https://api.appstoreconnect.apple.com"));
    case IntegrationService::appleIDAuth: return QUrl(QStringLiteral("https://appleid.apple.com"));
    case IntegrationService::appleAds: return QUrl(QStringLiteral("https://api.searchads.apple.com/api"));
    case IntegrationService::revenueCat: return QUrl(QStringLiteral("https://api.revenuecat.com"));
    case IntegrationService::superwall: return QUrl(QStringLiteral("https://api.superwall.com"));
    }
    return QUrl();
}

QUrl base(IntegrationService service)
{
    {
        const QMutexLocker locker(&overrideLock());
        const auto found = overrides().find(service);
        if (found != overrides().end())
            return found->second;
    }
    return productionBase(service);
}

void setOverride(IntegrationService service, const std::optional<QUrl> &base)
{
    const QMutexLocker locker(&overrideLock());
    if (base)
        overrides()[service] = *base;
    else
        overrides().erase(service);
}

QUrl url(IntegrationService service, const QString &encodedPath)
{
    QByteArray text = base(service).toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith('/'))
        text.chop(1);
    QByteArray piece = encodedPath.toUtf8();
    while (piece.startsWith('/'))
        piece.remove(0, 1);
    return QUrl::fromEncoded(text + '/' + piece, QUrl::TolerantMode);
}

QString origin(IntegrationService service)
{
    return base(service).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                  QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
        .toString();
}

} // namespace IntegrationEndpoints

} // namespace Orvane
