#pragma once

#include <QDateTime>
#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>

namespace Orvane {

class HButton;
class SettingRow;
class SettingSwitch;
class SettingsSection;

// What the updates card reads and writes of the update integration, which lives in the shell
// above the screens: `of(updater)` adapts any object with the update integration's members.
struct UpdaterControls {
    std::function<bool()> isStarted;
    std::function<bool()> canCheckForUpdates;
    std::function<std::optional<QDateTime>()> lastCheck;
    std::function<bool()> automaticChecks;
    std::function<void(bool)> setAutomaticChecks;
    std::function<bool()> automaticDownloads;
    std::function<void(bool)> setAutomaticDownloads;
    std::function<void()> checkForUpdates;
    // Calls `changed` on every change of the updater, for as long as `context` lives.
    std::function<void(QObject *context, std::function<void()> changed)> follow;

    // A build without an update feed: nothing started, nothing to check.
    static UpdaterControls unconfigured();

    template <typename Updater>
    static UpdaterControls of(Updater &updater)
    {
        UpdaterControls controls;
        controls.isStarted = [&updater] { return updater.isStarted(); };
        controls.canCheckForUpdates = [&updater] { return updater.canCheckForUpdates(); };
        controls.lastCheck = [&updater] { return updater.lastCheck(); };
        controls.automaticChecks = [&updater] { return updater.automaticChecks(); };
        controls.setAutomaticChecks = [&updater](bool on) { updater.setAutomaticChecks(on); };
        controls.automaticDownloads = [&updater] { return updater.automaticDownloads(); };
        controls.setAutomaticDownloads = [&updater](bool on) { updater.setAutomaticDownloads(on); };
        // The integration has no framework to ask here; a started one would check now.
        controls.checkForUpdates = [] {};
        controls.follow = [&updater](QObject *context, std::function<void()> changed) {
            QObject::connect(&updater, &Updater::changed, context, std::move(changed));
        };
        return controls;
    }
};

// The settings card "Updates": the running version with the last check, and the automatic
// check and download switches, all disabled while no update integration runs (always so on
// this platform, which has no update framework).
class UpdatesSection final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString versionTitle;
        QString lastCheckText;
        bool checkEnabled = false;
        bool automaticChecks = false;
        bool automaticChecksEnabled = false;
        bool automaticDownloads = false;
        bool automaticDownloadsEnabled = false;
        bool operator==(const Content &) const = default;
    };
    // `versionLabel` is the running version's label, none for a build without one.
    static Content content(const UpdaterControls &updater, const std::optional<QString> &versionLabel,
                           const QDateTime &now);

    explicit UpdatesSection(UpdaterControls updater, std::optional<QString> versionLabel,
                            QWidget *parent = nullptr);

    SettingsSection *section() const { return m_section; }
    SettingRow *versionRow() const { return m_versionRow; }
    HButton *checkButton() const { return m_check; }
    SettingSwitch *automaticChecksSwitch() const { return m_checks; }
    SettingSwitch *automaticDownloadsSwitch() const { return m_downloads; }

private:
    void render();

    UpdaterControls m_updater;
    std::optional<QString> m_versionLabel;
    SettingsSection *m_section;
    SettingRow *m_versionRow;
    HButton *m_check;
    SettingSwitch *m_checks;
    SettingSwitch *m_downloads;
};

} // namespace Orvane
