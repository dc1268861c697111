#pragma once

#include "EngineAPI/AppRow.h"
#include "State/Models/SavedApp.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;
class HDropdown;

// Chooses one app: the user's own and, when asked, the competitors tracked for the selected
// app. The candidates load each time the picker is shown and again whenever the storefront or
// the number of saved apps changes while it is; until the first load there are none. The screen owns the
// chosen id: `appIDChanged` reports a pick and the picker's own correction of an id that is no
// longer offered; setAppID() shows one.
class AppPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 280;

    // The user's apps, then the tracked rows that are not among them, in row order.
    static QList<SavedApp> candidates(const QList<SavedApp> &mine, const QList<AppRow> &competitors);
    // The id kept when it is offered, else the selected app's (offered or not), else the first
    // candidate's, else none.
    static std::optional<std::int64_t> reconciled(std::optional<std::int64_t> appID, const QList<SavedApp> &candidates,
                                                  std::optional<std::int64_t> selectedAppID);
    // What the candidates depend on: a change of either loads them again.
    struct LoadKey {
        QString storefront;
        qsizetype savedApps = 0;
        bool operator==(const LoadKey &) const = default;
    };
    static LoadKey loadKey(const AppState &state);

    AppPicker(AppState &state, std::optional<std::int64_t> appID, bool includeCompetitors, QWidget *parent = nullptr);

    std::optional<std::int64_t> appID() const { return m_appID; }
    void setAppID(std::optional<std::int64_t> id);
    const QList<SavedApp> &candidateApps() const { return m_candidates; }
    // Loads done since creation.
    int loads() const { return m_loads; }
    HDropdown *dropdown() const { return m_dropdown; }

signals:
    void appIDChanged(std::optional<std::int64_t> id);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reload();
    void apply(QList<SavedApp> candidates);
    static QCoro::Task<QList<SavedApp>> load(QPointer<AppState> state, QList<SavedApp> mine, bool includeCompetitors);

    QPointer<AppState> m_state;
    std::optional<std::int64_t> m_appID;
    bool m_includeCompetitors;
    QList<SavedApp> m_candidates;
    HDropdown *m_dropdown;
    // The picker shows no busy state or error: a failed lookup offers the user's own apps.
    ChangeNotifier m_notifier{this, [] {}};
    ScreenLoader<LoadKey> m_loader{this, m_notifier};
    int m_loads = 0;
};

} // namespace Orvane
