#pragma once

#include "Kit/HOption.h"

#include <QObject>

namespace Orvane {

// The search text and the highlighted row of one pop-up menu, shared by its list and by the
// panel's keyboard handling; the panel keeps one for its whole life and resets it per opening.
class MenuModel final : public QObject {
    Q_OBJECT

public:
    explicit MenuModel(QObject *parent = nullptr) : QObject(parent) {}

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    // The index within the filtered options.
    int highlight() const { return m_highlight; }
    void setHighlight(int highlight);

    // The options whose title contains the query, trimmed of spaces and tabs, in any case;
    // diacritics count. An empty query keeps them all.
    QList<HOption> filtered(const QList<HOption> &options) const;
    static QList<HOption> filtered(const QList<HOption> &options, const QString &query);

signals:
    void queryChanged(const QString &query);
    void highlightChanged(int highlight);

private:
    QString m_query;
    int m_highlight = 0;
};

} // namespace Orvane
