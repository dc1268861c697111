#include "Settings/UpdatesSection.h"

#include "Kit/HButton.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingSwitch.h"
#include "Kit/SettingsSection.h"
#include "Support/Format.h"

#include <QBoxLayout>

namespace Orvane {

UpdaterControls UpdaterControls::unconfigured()
{
    UpdaterControls controls;
    // Each function gets a body, even an empty one, because calling an empty std::function throws
    // and the card calls them without testing.
    controls.isStarted = [] { return false; };
    controls.canCheckForUpdates = [] { return false; };
    controls.lastCheck = [] { return std::optional<QDateTime>(); };
    controls.automaticChecks = [] { return false; };
    controls.setAutomaticChecks = [](bool) {};
    controls.automaticDownloads = [] { return false; };
    controls.setAutomaticDownloads = [](bool) {};
    controls.checkForUpdates = [] {};
    controls.follow = [](QObject *, std::function<void()>) {};
    return controls;
}

// Touches no widget and takes the current time as an argument, so the same controls and time give
// the same content.
UpdatesSection::Content UpdatesSection::content(const UpdaterControls &updater,
                                                const std::optional<QString> &versionLabel,
                                                const QDateTime &now)
{
    Content content;
    content.versionTitle =
        QStringLiteral("Orvane ") + versionLabel.value_or(QStringLiteral("Development build"));
    const bool started = updater.isStarted();
    const std::optional<QDateTime> lastCheck = updater.lastCheck();
    // The order matters: an updater that is not started says updates are off even if it has a last
    // check, and a started one without a check says so before a relative time is formatted.
    if (!started)
        content.lastCheckText = QStringLiteral("Updates are off in this build (no update feed).");
    else if (!lastCheck)
        content.lastCheckText = QStringLiteral("Not checked yet");
    else
        content.lastCheckText = QStringLiteral("Last checked ") + Format::relative(lastCheck, now);
    content.checkEnabled = updater.canCheckForUpdates();
    content.automaticChecks = updater.automaticChecks();
    content.automaticChecksEnabled = started;
    content.automaticDownloads = updater.automaticDownloads();
    // Automatic downloads depend on automatic checks. With a started updater whose checks are off,
    // this switch is disabled but still shows its stored value, so turning checks on again brings
    // the earlier choice back.
    content.automaticDownloadsEnabled = started && content.automaticChecks;
    return content;
}

UpdatesSection::UpdatesSection(UpdaterControls updater, std::optional<QString> versionLabel,
                               QWidget *parent)
    : QWidget(parent), m_updater(std::move(updater)), m_versionLabel(std::move(versionLabel))
{
    m_check = new HButton(QStringLiteral("Check Now"), HButton::Kind::Secondary);
    m_check->setControlSize(ControlSize::Small);
    m_checks = new SettingSwitch(QStringLiteral("Check automatically"));
    m_downloads = new SettingSwitch(QStringLiteral("Download automatically"));

    m_section = new SettingsSection(QStringLiteral("Updates"));
    // Title and hint stay empty until the first render fills them.
    m_versionRow = new SettingRow(QString(), QString(), m_check);
    m_section->addRow(m_versionRow);
    m_section->addRowAfterDivider(new SettingRow(
        QStringLiteral("Check automatically"),
        QStringLiteral("Once a day. Updates are signed and verified before installing."), m_checks));
    m_section->addRowAfterDivider(new SettingRow(
        QStringLiteral("Download automatically"),
        QStringLiteral("Downloads in the background and installs when you quit."), m_downloads));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_section);
    outer->addStretch();

    connect(m_check, &QAbstractButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    // A click signal comes from the user or a programmed click, not from setChecked, so the values
    // set while rendering are not written back to the updater.
    connect(m_checks, &QAbstractButton::clicked, this, [this](bool on) {
        m_updater.setAutomaticChecks(on);
        // Reads the value back instead of trusting the click, so the switch shows what the updater
        // now holds. It also enables or disables the downloads switch to match.
        render();
    });
    connect(m_downloads, &QAbstractButton::clicked, this, [this](bool on) {
        m_updater.setAutomaticDownloads(on);
        render();
    });
    // The section is passed as the context, which ends the updates when it is destroyed, so the
    // callback does not run on a deleted widget.
    m_updater.follow(this, [this] { render(); });
    render();
}

void UpdatesSection::render()
{
    const Content shown = content(m_updater, m_versionLabel, QDateTime::currentDateTime());
    m_versionRow->setTitle(shown.versionTitle);
    m_versionRow->setHint(shown.lastCheckText);
    m_check->setEnabled(shown.checkEnabled);
    m_checks->setChecked(shown.automaticChecks);
    m_checks->setEnabled(shown.automaticChecksEnabled);
    m_downloads->setChecked(shown.automaticDownloads);
    m_downloads->setEnabled(shown.automaticDownloadsEnabled);
}

} // namespace Orvane
