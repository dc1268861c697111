#pragma once

#include <QDialog>

#include <cstdint>

namespace Orvane {

class AppState;
class MetadataBudgetCard;
class ReleasePanel;

// The selected app's release sheet: the search-metadata card (where a keyword edit is saved as
// a staged change) above the release panel (the next version, its build, review). A window-
// modal sheet with its own toasts.
class ReleaseSheet final : public QDialog {
    Q_OBJECT

public:
    ReleaseSheet(AppState *state, std::int64_t appID, const QString &appName, QWidget *parent = nullptr);

    MetadataBudgetCard *budgetCard() const { return m_budget; }
    ReleasePanel *releasePanel() const { return m_release; }

    // Opens the sheet for the app `state` has selected, over `window` (or the active window);
    // without a selected app it says so in a toast. The state may be the root or an app's.
    static ReleaseSheet *open(AppState &state, QWidget *window = nullptr);

    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 720;

private:
    MetadataBudgetCard *m_budget = nullptr;
    ReleasePanel *m_release = nullptr;
};

} // namespace Orvane
