#pragma once

#include "AppWidgets/AppPickerStore.h"
#include "State/Models/SavedApp.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;
class HDropdown;

// Chooses one app: the user's own and, when asked, the competitors tracked for the selected
// app. The candidates load each time the picker is shown and again whenever the storefront or
// the number of saved apps changes while it is; until the first load there are none. The screen owns the
// chosen id: `appIDChanged` reports a pick and the picker's own correction of an id that is no
// longer offered; setAppID() shows one. What it offers comes from its store.
class AppPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 280;

    // The id kept when it is offered, else the selected app's (offered or not), else the first
    // candidate's, else none.
    static std::optional<std::int64_t> reconciled(std::optional<std::int64_t> appID, const QList<SavedApp> &candidates,
                                                  std::optional<std::int64_t> selectedAppID);

    AppPicker(AppState &state, std::optional<std::int64_t> appID, bool includeCompetitors, QWidget *parent = nullptr);

    std::optional<std::int64_t> appID() const { return m_appID; }
    void setAppID(std::optional<std::int64_t> id);
    const QList<SavedApp> &candidateApps() const { return m_store->candidateApps(); }
    // Loads done since creation.
    int loads() const { return m_store->loads(); }
    AppPickerStore *store() const { return m_store; }
    HDropdown *dropdown() const { return m_dropdown; }

signals:
    void appIDChanged(std::optional<std::int64_t> id);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();

    QPointer<AppState> m_state;
    AppPickerStore *m_store;
    std::optional<std::int64_t> m_appID;
    HDropdown *m_dropdown;
};

} // namespace Orvane
