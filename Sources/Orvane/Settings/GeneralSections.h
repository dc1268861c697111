#pragma once

#include "EngineAPI/SyncSummary.h"
#include "Kit/FileManagerReveal.h"
#include "Support/Completion.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;
class AsyncButton;
class AutoSyncStore;
class BackgroundSync;
class HButton;
class HSegmented;
class SettingRow;
class SettingSwitch;
class StorefrontPicker;
class UserDefaults;

// The general cards of the settings page. Each writes its setting the moment it changes; none
// keeps a value of its own that matters once the page is gone.

// "Appearance": the theme, the default storefront and relative dates, in the standard defaults
// (the shell follows "appearance"; every date text follows "relativeAppUpdates").
class AppearanceSection final : public QWidget {
    Q_OBJECT

public:
    AppearanceSection(AppState &state, std::shared_ptr<UserDefaults> defaults, QWidget *parent = nullptr);

    HSegmented *themeControl() const { return m_theme; }
    StorefrontPicker *storefrontPicker() const { return m_storefront; }
    SettingSwitch *relativeDatesSwitch() const { return m_relative; }

private:
    void render();

    QPointer<AppState> m_state;
    std::shared_ptr<UserDefaults> m_defaults;
    HSegmented *m_theme;
    StorefrontPicker *m_storefront;
    SettingSwitch *m_relative;
};

// "Sync": the background agent's registration, and the last sync with "Sync now".
class SyncSection final : public QWidget {
    Q_OBJECT

public:
    // "Never", or how long ago, then the keywords and apps the sync checked.
    static QString lastHint(const std::optional<SyncSummary> &lastSync, const QDateTime &now);

    // No `background` (a state made without one) counts as a build without the agent.
    SyncSection(AppState &state, BackgroundSync *background, std::shared_ptr<UserDefaults> defaults,
                QWidget *parent = nullptr);

    SettingSwitch *autoSyncSwitch() const { return m_autoSync; }
    SettingRow *autoSyncRow() const { return m_autoSyncRow; }
    SettingRow *lastSyncRow() const { return m_lastSyncRow; }
    AsyncButton *syncButton() const { return m_syncNow; }
    // Whether the switch shows the agent as registered, as last asked.
    bool enabled() const;
    // Asks the system again what is registered (each time the card is shown).
    Completion<> refreshEnabled();
    // What flipping the switch does; ends once the registration has answered.
    Completion<> flip(bool wanted);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QPointer<AppState> m_state;
    AutoSyncStore *m_autoSyncStore;
    SettingSwitch *m_autoSync;
    SettingRow *m_autoSyncRow;
    SettingRow *m_lastSyncRow;
    AsyncButton *m_syncNow;
};

// "AI clients": the way to setting up the user's own AI clients on the integrations screen.
class AIClientsSection final : public QWidget {
    Q_OBJECT

public:
    explicit AIClientsSection(AppState &state, QWidget *parent = nullptr);
    HButton *setUpButton() const { return m_setUp; }

private:
    HButton *m_setUp;
};

// "Tours": the first-run tour again, and, once the guided tour has been seen, the guided tour.
class TourSection final : public QWidget {
    Q_OBJECT

public:
    TourSection(AppState &state, std::shared_ptr<UserDefaults> defaults, QWidget *parent = nullptr);

    HButton *replayButton() const { return m_replay; }
    HButton *appTourButton() const { return m_appTour; }
    // The "App tour" row and its divider, shown once "appTourVisited" is true.
    QWidget *appTourRow() const { return m_appTourRow; }

private:
    void render();

    std::shared_ptr<UserDefaults> m_defaults;
    HButton *m_replay;
    HButton *m_appTour;
    QWidget *m_appTourRow;
    QWidget *m_appTourDivider;
};

// "Data": where the data folder is, and a button that shows it in the file manager.
class DataSection final : public QWidget {
    Q_OBJECT

public:
    using Reveal = std::function<QCoro::Task<FileManagerReveal::Outcome>(QString path)>;

    // No `reveal`: the desktop's file manager.
    DataSection(QString dataDirectory, Reveal reveal = {}, QWidget *parent = nullptr);

    SettingRow *row() const { return m_row; }
    AsyncButton *showButton() const { return m_show; }

private:
    static QCoro::Task<> reveal(QString dataDirectory, Reveal reveal);

    SettingRow *m_row;
    AsyncButton *m_show;
};

} // namespace Orvane
