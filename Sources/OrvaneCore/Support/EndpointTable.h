#pragma once

#include <QMutex>
#include <QString>
#include <QUrl>

#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

namespace Orvane {

// The base addresses of a family of web APIs, by service: each service's production address,
// or the one a test put in its place (a local server). Safe on any thread.
template <typename Service>
class EndpointTable final {
public:
    // A service the table leaves out has no production address (an empty URL).
    explicit EndpointTable(std::initializer_list<std::pair<Service, const char *>> production)
    {
        for (const auto &[service, base] : production)
            m_production.emplace(key(service), QUrl(QString::fromUtf8(base)));
    }

    QUrl productionBase(Service service) const
    {
        const auto found = m_production.find(key(service));
        return found == m_production.end() ? QUrl() : found->second;
    }

    // The override when set, else the production address.
    QUrl base(Service service) const
    {
        {
            const QMutexLocker locker(&m_lock);
            const auto found = m_overrides.find(key(service));
            if (found != m_overrides.end())
                return found->second;
        }
        return productionBase(service);
    }

    void setOverride(Service service, const std::optional<QUrl> &base)
    {
        const QMutexLocker locker(&m_lock);
        if (base)
            m_overrides[key(service)] = *base;
        else
            m_overrides.erase(key(service));
    }

private:
    static int key(Service service) { return int(service); }

    std::map<int, QUrl> m_production;
    mutable QMutex m_lock;
    std::map<int, QUrl> m_overrides;
};

namespace Endpoints {

// The base with one more path piece, joined by exactly one slash. The piece is taken as
// already percent-encoded; a query in it stays a query. The base's own query and fragment go.
QUrl appending(const QUrl &base, const QString &encodedPiece);
// Scheme, host and port of the base, without path or trailing slash.
QString origin(const QUrl &base);

} // namespace Endpoints

} // namespace Orvane
