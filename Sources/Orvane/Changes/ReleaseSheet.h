#pragma once

#include <QDialog>

#include <cstdint>

namespace Orvane {

class AppState;
class HButton;
class ReleasePanel;

// "Release requirements" for the selected app: the release panel (the next version, its build,
// review) in a window-modal sheet with its own toasts. While App Store Connect is not
// connected the panel hides itself; the sheet then says so and offers the way to connect.
class ReleaseSheet final : public QDialog {
    Q_OBJECT

public:
    ReleaseSheet(AppState *state, std::int64_t appID, const QString &appName, QWidget *parent = nullptr);

    ReleasePanel *releasePanel() const { return m_release; }
    // The notice shown in place of the hidden panel.
    QWidget *notConnected() const { return m_notConnected; }
    HButton *connectButton() const { return m_connect; }

    // Opens the sheet for the app `state` has selected, over `window` (or the active window);
    // without a selected app it says so in a toast. The state may be the root or an app's.
    static ReleaseSheet *open(AppState &state, QWidget *window = nullptr);

    static constexpr int sheetMinimumWidth = 760;
    static constexpr int sheetMinimumHeight = 520;
    static constexpr int sheetIdealWidth = 860;
    static constexpr int sheetIdealHeight = 620;

private:
    void render();

    ReleasePanel *m_release = nullptr;
    QWidget *m_notConnected = nullptr;
    HButton *m_connect = nullptr;
};

} // namespace Orvane
