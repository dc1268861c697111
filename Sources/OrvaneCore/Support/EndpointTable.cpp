/*
 * Stateless URL helpers that extend a base through its encoded text or cut it down to its origin.
 */
#include "Support/EndpointTable.h"

namespace Orvane::Endpoints {

QUrl appending(const QUrl &base, const QString &encodedPiece)
{
    QByteArray text = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Repeated slashes go too: "/a//" and "//b" give "/a/b", while an empty piece leaves "/a/".
    while (text.endsWith('/'))
        text.chop(1);
    QByteArray piece = encodedPiece.toUtf8();
    while (piece.startsWith('/'))
        piece.remove(0, 1);
    return QUrl::fromEncoded(text + '/' + piece, QUrl::TolerantMode);
}

QString origin(const QUrl &base)
{
    // User info is dropped as well, so a name or password in the base stays out of the result.
    return base
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
        .toString();
}

} // namespace Orvane::Endpoints
