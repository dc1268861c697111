#pragma once

#include "EngineAPI/AppRow.h"
#include "State/Models/SavedApp.h"
#include "State/ScreenLoader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>

namespace Orvane {

class AppState;

// The apps an app picker offers: the user's own and, when asked, the competitors tracked for
// the selected app in this storefront. There are none until the first load; follow() loads
// again only when the storefront or the number of saved apps changed since the newest load.
// `changed` is emitted once a load's candidates are in. No busy state or error shows: a failed
// lookup offers the user's own apps. Main thread only.
class AppPickerStore final : public QObject {
    Q_OBJECT

public:
    // The user's apps, then the tracked rows that are not among them, in row order.
    static QList<SavedApp> candidates(const QList<SavedApp> &mine, const QList<AppRow> &competitors);
    // What the candidates depend on: a change of either loads them again.
    struct LoadKey {
        QString storefront;
        qsizetype savedApps = 0;
        bool operator==(const LoadKey &) const = default;
    };
    static LoadKey loadKey(const AppState &state);

    AppPickerStore(AppState &state, bool includeCompetitors, QObject *parent = nullptr);

    const QList<SavedApp> &candidateApps() const { return m_candidates; }
    // Loads done since creation.
    int loads() const { return m_loads; }

    // Loads the candidates for the state of now.
    void load();
    // Loads again when what the candidates depend on changed since the newest load.
    void follow();
    // Drops a load under way (the picker went out of sight).
    void cancel() { m_loader.cancel(); }

signals:
    void changed();

private:
    static QCoro::Task<QList<SavedApp>> lookUp(QPointer<AppState> state, QList<SavedApp> mine, bool includeCompetitors);

    QPointer<AppState> m_state;
    bool m_includeCompetitors;
    QList<SavedApp> m_candidates;
    int m_loads = 0;
    // Its loading shows nowhere: the picker keeps what it offers while it runs.
    ScreenLoader<LoadKey> m_loader{this, [] {}};
};

} // namespace Orvane
