// The background agent as a systemd user service and timer: the unit files, the systemctl
// commands, and registering again after the installed programs changed.
#include "BackgroundSync/BackgroundSync.h"
#include "AppState/StateTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Both the timer's file name and the name in the expected systemctl commands.
const QString timer = QStringLiteral("app.orvane.Orvane.agent.timer");

class BackgroundAgent : public testing::Test {
protected:
    // Every agent made in a test shares the units folder, the defaults and the fake systemctl, and
    // only the program layout differs by name. m_root follows the latest call, so an earlier
    // agent's root has to be read before the next one is made.
    std::unique_ptr<BackgroundSync> make(const QString &layoutName = "layout")
    {
        m_root = makeLayout(m_dir, 0, layoutName);
        // The environment value contains spaces, so the service file must quote it, as the first
        // test checks in full.
        return std::make_unique<BackgroundSync>(
            layoutOf(m_root), m_dir.file("units"), m_defaults, m_systemctl.runner(),
            std::map<QString, QString>{{"ORVANE_DATA_DIR", "/data/of this run"}});
    }

    std::optional<JSONValue> stored(const QString &key) { return m_defaults->value(key); }

    TempDir m_dir;
    QString m_root;
    // Declared after m_dir because its initialiser uses that folder's path, and members are
    // initialised in order of declaration.
    std::shared_ptr<UserDefaults> m_defaults = UserDefaults::atPath(m_dir.file("defaults.json"));
    FakeSystemctl m_systemctl;
};

TEST_F(BackgroundAgent, RegisteringWritesTheUnitsAndEnablesTheTimer)
{
    auto agent = make();
    EXPECT_TRUE(agent->isAvailable());
    // With no unit files the status is NotRegistered, decided from the files alone.
    EXPECT_EQ(await(agent->status()), BackgroundSync::Status::NotRegistered);
    EXPECT_EQ(await(agent->statusText()), "Off.");
    // Nothing is asked of systemd before the units exist.
    EXPECT_TRUE(m_systemctl.commands.isEmpty());

    await(agent->setEnabled(true));
    // The reload comes first so that systemd knows the new timer when it is told to enable it.
    EXPECT_EQ(m_systemctl.commands, QStringList({"daemon-reload", "enable --now " + timer}));
    EXPECT_EQ(agent->serviceFile(), m_dir.file("units/app.orvane.Orvane.agent.service"));
    // The whole text is compared, so any change to the service unit has to be made here too. The
    // placeholder stands for the layout's root.
    EXPECT_EQ(m_dir.read("units/app.orvane.Orvane.agent.service"),
              QStringLiteral("[Unit]\n"
                             "Description=Orvane background agent: scheduled tasks, syncs and "
                             "notifications\n"
                             "\n"
                             "[Service]\n"
                             "Type=oneshot\n"
                             "TimeoutStartSec=3h\n"
                             "ExecStart=\"%1/bin/OrvaneAgent\"\n"
                             "Environment=\"ORVANE_DATA_DIR=/data/of this run\"\n"
                             "Nice=10\n")
                  .arg(m_root)
                  .toUtf8());
    // Only the links between the units are checked: which service the timer starts, and the
    // install target that enabling it attaches it to.
    const QString timerText = QString::fromUtf8(m_dir.read("units/" + timer));
    EXPECT_TRUE(timerText.contains("Unit=app.orvane.Orvane.agent.service\n"));
    EXPECT_TRUE(timerText.contains("[Install]\nWantedBy=timers.target\n"));

    ASSERT_TRUE(stored(BackgroundSync::fingerprintKey()));
    // 64 lower-case hexadecimal digits and nothing else.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$")
                    .match(*stored(BackgroundSync::fingerprintKey())->string())
                    .hasMatch());
    // The stored value equals one computed afresh, so an unchanged installation is not taken for
    // an upgrade later.
    EXPECT_EQ(*stored(BackgroundSync::fingerprintKey()), JSONValue(*agent->registrationFingerprint()));
    EXPECT_EQ(await(agent->status()), BackgroundSync::Status::Enabled);
    EXPECT_TRUE(await(agent->isEnabled()));
    EXPECT_EQ(await(agent->statusText()),
              "On. Scheduled tasks run while your computer is awake; tracked items sync every 6 "
              "hours.");
    // The wish is the callers' to record.
    EXPECT_FALSE(stored(BackgroundSync::wishKey()));
}

TEST_F(BackgroundAgent, UnregisteringRemovesTheUnitsAndTheFingerprint)
{
    auto agent = make();
    await(agent->setEnabled(true));
    // Drops the commands of the registration, so the next comparison sees only those of
    // unregistering.
    m_systemctl.commands.clear();
    await(agent->setEnabled(false));
    // The timer is disabled while systemd still knows it, and the reload comes last so that
    // systemd forgets the removed units.
    EXPECT_EQ(m_systemctl.commands, QStringList({"disable --now " + timer, "daemon-reload"}));
    EXPECT_FALSE(QFileInfo::exists(agent->serviceFile()));
    EXPECT_FALSE(QFileInfo::exists(agent->timerFile()));
    EXPECT_FALSE(stored(BackgroundSync::fingerprintKey()));
    EXPECT_EQ(await(agent->status()), BackgroundSync::Status::NotRegistered);

    // Unregistering is no dead end: the same agent can register again and stores its fingerprint
    // anew.
    await(agent->setEnabled(true));
    EXPECT_TRUE(stored(BackgroundSync::fingerprintKey()));
}

// A failed registration says what went wrong, in plain words when there is no user manager to
// register with, and leaves no unit file and no folder of its own behind.
TEST_F(BackgroundAgent, AFailedRegistrationSaysWhyAndLeavesNothingOfItsOwn)
{
    const QString meaning = "Background tasks need the per-user service manager (systemd --user), which "
                            "isn't running in this session. ";
    // failing is the systemctl command that is made to fail and output is what it prints. reloads
    // is 1 when the reload itself fails, as systemd has then read nothing. It is 2 when enable
    // fails, since the units were already read and the folder must be read again after their
    // removal.
    const struct {
        const char *name;
        const char *failing;
        const char *output;
        bool folderExisted;
        QString description;
        bool noManager;
        int reloads;
    } cases[] = {
        {"no session bus", "daemon-reload", "Failed to connect to bus: No medium found", false,
         meaning + "systemctl --user daemon-reload said: Failed to connect to bus: No medium found", true, 1},
        {"no user scope bus, in a unit folder that was there", "enable",
         "Failed to connect to user scope bus via local transport: $DBUS_SESSION_BUS_ADDRESS and "
         "$XDG_RUNTIME_DIR not defined",
         true,
         meaning + "systemctl --user enable --now " + timer
             + " said: Failed to connect to user scope bus via local transport: $DBUS_SESSION_BUS_ADDRESS "
               "and $XDG_RUNTIME_DIR not defined",
         true, 2},
        {"a masked timer", "enable", "Failed to enable unit: Unit file is masked.", false,
         "systemctl --user enable --now " + timer + " failed: Failed to enable unit: Unit file is masked.", false, 2},
    };
    for (const auto &c : cases) {
        // Each case has its own home, so the check for leftover folders cannot be affected by the
        // case before.
        TempDir home;
        const QString units = home.file("config/systemd/user");
        // Without this file even config is missing, so registering creates config, systemd and
        // user, and has to remove all three again.
        if (c.folderExisted)
            home.write("config/systemd/user/other.service", "[Unit]\n");
        FakeSystemctl systemctl;
        systemctl.failures[c.failing] = c.output;
        // The agent uses the fixture's defaults, so a fingerprint left by one case would show up
        // in the checks below.
        BackgroundSync agent(layoutOf(makeLayout(m_dir, 0)), units, m_defaults, systemctl.runner());
        try {
            await(agent.setEnabled(true));
            ADD_FAILURE() << c.name << ": registered";
        } catch (const BackgroundSyncError &error) {
            EXPECT_EQ(error.description(), c.description) << c.name;
            // Caught by reference, the error keeps its real type. The cast therefore tells a
            // missing user manager, which has its own subclass, from other failures such as the
            // masked timer.
            EXPECT_EQ(dynamic_cast<const UserManagerUnavailableError *>(&error) != nullptr, c.noManager) << c.name;
        }
        EXPECT_FALSE(stored(BackgroundSync::fingerprintKey())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(agent.serviceFile())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(agent.timerFile())) << c.name;
        // A folder the registration made goes with it; one that was there stays, with what it held.
        EXPECT_EQ(QFileInfo::exists(units), c.folderExisted) << c.name;
        // Checks the topmost folder as well, since removing only the innermost would leave its
        // parents behind.
        EXPECT_EQ(QFileInfo::exists(home.file("config")), c.folderExisted) << c.name;
        if (c.folderExisted) {
            EXPECT_EQ(home.read("config/systemd/user/other.service"), "[Unit]\n") << c.name;
        }
        // systemd reads the folder again without the units once it had read them.
        EXPECT_EQ(systemctl.commands.count("daemon-reload"), c.reloads) << c.name;
        EXPECT_EQ(await(agent.status()), BackgroundSync::Status::NotRegistered) << c.name;
    }
}

// Only the service file exists beforehand, so one rollback has to do both things: restore the old
// service text and delete the timer it created.
TEST_F(BackgroundAgent, AFailedRegistrationPutsBackTheUnitsThatWereThere)
{
    auto agent = make();
    m_dir.write("units/app.orvane.Orvane.agent.service", "an older service\n");
    m_systemctl.failures["daemon-reload"] = "Failed to connect to bus";
    EXPECT_THROW(await(agent->setEnabled(true)), BackgroundSyncError);
    EXPECT_EQ(m_dir.read("units/app.orvane.Orvane.agent.service"), "an older service\n");
    EXPECT_FALSE(QFileInfo::exists(agent->timerFile()));
    // The reload failed, so systemd never read the new units and no second reload follows.
    EXPECT_EQ(m_systemctl.commands, QStringList({"daemon-reload"})) << "nothing to undo in systemd";
}

// systemctl runs as a child process whose end is awaited: the thread turns while it runs.
TEST_F(BackgroundAgent, TheThreadKeepsTurningWhileSystemctlRuns)
{
    TempDir bin;
    // The script writes its arguments to "ready" once it runs and then waits for "go", so the test
    // decides how long systemctl takes. It finds its own folder through $0.
    writeExecutable(bin.file("systemctl"), R"(#!/bin/sh
here=$(dirname "$0")
echo "$*" > "$here/ready"
while [ ! -e "$here/go" ]; do sleep 0.01; done
echo enabled
)");
    // The folder goes in front so this systemctl is found first. The old PATH stays behind it
    // because the script needs dirname and sleep.
    ScopedEnv path("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
    std::optional<BackgroundSync::CommandResult> result;
    // The result is passed as a pointer, not captured, because the lambda object is gone after
    // this statement while the coroutine is still suspended.
    auto run = [](std::optional<BackgroundSync::CommandResult> *into) -> QCoro::Task<> {
        // A local of the coroutine, so the runner stays alive in its frame until the process has
        // ended.
        const BackgroundSync::Runner systemctl = BackgroundSync::systemctl();
        QCoro::Task<BackgroundSync::CommandResult> running = systemctl({"is-enabled", "x.timer"});
        *into = co_await running;
    }(&result);

    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // An interval of 0 fires whenever the event loop turns, so turns counts its passes.
    ticker.start(0);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(bin.file("ready")); }));
    // Taken once the script is known to run. More than ten further turns have to happen while it
    // is still waiting, and a blocking call would allow none.
    const int turnsWhileRunning = turns;
    ASSERT_TRUE(waitUntil([&] { return turns > turnsWhileRunning + 10; }));
    EXPECT_FALSE(result);
    // The caller passed only two words, so --user is added by the runner.
    EXPECT_EQ(bin.read("ready"), "--user is-enabled x.timer\n");

    bin.write("go", "");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->exitCode, 0);
    // The script's echo ends in a newline, and the result comes without it.
    EXPECT_EQ(result->output, "enabled");
}

TEST_F(BackgroundAgent, WithoutSystemctlRegisteringFailsWithTheReason)
{
    TempDir empty;
    // PATH holds nothing but an empty folder, so no systemctl can be found.
    ScopedEnv path("PATH", empty.path().toUtf8());
    auto agent = std::make_unique<BackgroundSync>(layoutOf(makeLayout(m_dir, 0)),
                                                  m_dir.file("units"), m_defaults,
                                                  BackgroundSync::systemctl());
    try {
        await(agent->setEnabled(true));
        ADD_FAILURE() << "registered";
    } catch (const BackgroundSyncError &error) {
        // The reason after the prefix depends on the system, so the test checks only that the
        // prefix is followed by something.
        EXPECT_TRUE(error.description().startsWith("systemctl --user daemon-reload failed: "))
            << error.description().toStdString();
        EXPECT_GT(error.description().size(), QString("systemctl --user daemon-reload failed: ").size());
    }
    EXPECT_FALSE(stored(BackgroundSync::fingerprintKey()));
    EXPECT_FALSE(QFileInfo::exists(agent->serviceFile()));
    EXPECT_FALSE(QFileInfo::exists(agent->timerFile()));
}

// The fingerprint has to be stable between calls, change when the agent's contents change, and be
// absent when a program is missing.
TEST_F(BackgroundAgent, TheFingerprintFollowsTheProgramsAndTheirPlace)
{
    auto agent = make();
    const std::optional<QString> first = agent->registrationFingerprint();
    ASSERT_TRUE(first);
    EXPECT_EQ(agent->registrationFingerprint(), first);
    // Same path, new contents: the fingerprint is computed from what the file holds, not just from
    // where it lies.
    m_dir.write("layout/bin/OrvaneAgent", "#!/bin/sh\necho rebuilt\n");
    EXPECT_NE(agent->registrationFingerprint(), first);

    auto moved = make("moved");
    EXPECT_NE(moved->registrationFingerprint(), agent->registrationFingerprint());

    // The fingerprint needs both programs. Without Orvane there is none, even though OrvaneAgent
    // is still in place.
    QFile::remove(m_dir.file("moved/bin/Orvane"));
    EXPECT_EQ(moved->registrationFingerprint(), std::nullopt);
    // With the agent itself gone the status is NotFound, which is told apart from NotRegistered.
    QFile::remove(m_dir.file("moved/bin/OrvaneAgent"));
    EXPECT_EQ(await(moved->status()), BackgroundSync::Status::NotFound);
    EXPECT_EQ(await(moved->statusText()), "Agent missing from the installed app.");
}

// One situation at the start of the app and what has to follow from it. The commands must match
// exactly and in order, and an empty list means that systemctl is not run at all.
struct ReRegistration {
    const char *name;
    bool registeredBefore;     // registered by this build
    bool programsChanged;      // the agent was rebuilt since
    bool lost;                 // the timer was disabled behind our back
    // The user's recorded wish, set apart from whether a registration exists.
    bool wanted;
    QStringList commands;
    // When false, the stored value must be the same as before, which includes still being absent.
    bool fingerprintRenewed;
};

class ReRegistrationAfterUpgrade : public BackgroundAgent,
                                   public testing::WithParamInterface<ReRegistration> {};

// The setup follows the order of real events: register, then change the programs or lose the
// timer, then record the wish. Changing the agent before registering would store the new
// fingerprint, and nothing would be stale.
TEST_P(ReRegistrationAfterUpgrade, RegistersAgainOnlyWhenItIsWantedAndStale)
{
    const ReRegistration &c = GetParam();
    auto agent = make();
    if (c.registeredBefore)
        await(agent->setEnabled(true));
    if (c.programsChanged)
        m_dir.write("layout/bin/OrvaneAgent", "#!/bin/sh\necho new version\n");
    // Only the fake's state changes. The unit files and the fingerprint stay, so the loss can be
    // noticed only by asking systemctl.
    if (c.lost)
        m_systemctl.enabled = false;
    if (c.wanted)
        m_defaults->set(BackgroundSync::wishKey(), JSONValue(true));
    // Read after the whole setup and just before the call, so a difference can come only from the
    // call itself.
    const std::optional<JSONValue> before = stored(BackgroundSync::fingerprintKey());
    m_systemctl.commands.clear();

    // nullopt means that there is nothing to tell the user.
    EXPECT_EQ(await(agent->reRegisterAfterUpgrade()), std::nullopt);
    EXPECT_EQ(m_systemctl.commands, c.commands);
    if (c.fingerprintRenewed) {
        // Computed now, after the programs changed, so the old fingerprint would not match.
        EXPECT_EQ(stored(BackgroundSync::fingerprintKey()),
                  JSONValue(*agent->registrationFingerprint()));
    } else {
        EXPECT_EQ(stored(BackgroundSync::fingerprintKey()), before);
    }
    // An agent found on is an agent wanted.
    if (c.registeredBefore && !c.lost) {
        EXPECT_EQ(stored(BackgroundSync::wishKey()), JSONValue(true));
    }
}

// Built from timer, which has to stay above it: constants in one file are initialised in the order
// they are defined.
const QString isEnabled = "is-enabled " + timer;

// NewVersion finds the timer on, turns it off with a disable and a reload, then registers with a
// second reload and an enable. WantedButLost finds it off, so there is nothing to disable. The two
// cases that were never registered have no unit files, so they do not ask is-enabled, and only the
// one with a wish registers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReRegistrationAfterUpgrade,
    testing::Values(
        ReRegistration{"NothingChanged", true, false, false, false, {isEnabled}, false},
        ReRegistration{"NewVersion", true, true, false, false,
                       {isEnabled, "disable --now " + timer, "daemon-reload", "daemon-reload",
                        "enable --now " + timer},
                       true},
        ReRegistration{"NeverTurnedOn", false, false, false, false, {}, false},
        ReRegistration{"WantedButLost", true, false, true, true,
                       {isEnabled, "daemon-reload", "enable --now " + timer}, true},
        ReRegistration{"WantedNeverRegistered", false, false, false, true,
                       {"daemon-reload", "enable --now " + timer}, true}),
    [](const testing::TestParamInfo<ReRegistration> &info) { return info.param.name; });

TEST_F(BackgroundAgent, ReRegistrationFailureIsTheUsersMessage)
{
    auto agent = make();
    m_defaults->set(BackgroundSync::wishKey(), JSONValue(true));
    // The command fails without printing anything, so the message falls back to the exit code.
    m_systemctl.failures["daemon-reload"] = "";
    // The failure is returned as text and not thrown, unlike in setEnabled().
    EXPECT_EQ(await(agent->reRegisterAfterUpgrade()),
              "Background sync couldn't restart after the app changed: systemctl --user "
              "daemon-reload failed: exit code 1. Turn it off and on in Settings → Sync.");
}

TEST_F(BackgroundAgent, ADevelopmentBuildHasNothingToRegister)
{
    // No layout stands for a development build. The wish is set as well, and still no systemctl
    // command may run.
    BackgroundSync agent(std::nullopt, m_dir.file("units"), m_defaults, m_systemctl.runner());
    m_defaults->set(BackgroundSync::wishKey(), JSONValue(true));
    EXPECT_FALSE(agent.isAvailable());
    EXPECT_FALSE(await(agent.isEnabled()));
    EXPECT_EQ(await(agent.reRegisterAfterUpgrade()), std::nullopt);
    EXPECT_EQ(await(agent.statusText()), "Available in the installed app (not in development builds).");
    EXPECT_TRUE(m_systemctl.commands.isEmpty());
}

TEST_F(BackgroundAgent, TheUnitsFolderFollowsXdgConfigHome)
{
    {
        // The inner scope restores the variable before the next case removes it.
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(BackgroundSync::userUnitDirectory(), "/somewhere/config/systemd/user");
    }
    // Without the variable the folder falls back to .config in the home directory.
    ScopedEnv unset = ScopedEnv::unset("XDG_CONFIG_HOME");
    EXPECT_EQ(BackgroundSync::userUnitDirectory(), QDir::homePath() + "/.config/systemd/user");
}

// systemd itself reads the units, from folders whose names need quoting: a plain path is run
// directly, one with quotes or a backslash (which systemd refuses in a path) through the shell.
TEST_F(BackgroundAgent, SystemdAcceptsTheUnitFiles)
{
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    // In a unit file % starts a specifier and $ a variable, so the first name needs both escaped.
    // The second has quotes and a backslash and so takes the shell form.
    for (const QString &folder : {QStringLiteral("Orvane 100% $HOME"),
                                  QStringLiteral(R"(Orvane "quoted" \ 'done')")}) {
        SCOPED_TRACE(folder.toStdString());
        auto agent = make(folder);
        await(agent->setEnabled(true));
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {"verify", agent->timerFile(), agent->serviceFile()});
        ASSERT_TRUE(verify.waitForFinished(60000));
        const QString output = QString::fromUtf8(verify.readAll());
        // Where systemd's manager cannot start at all, the result says nothing about the units, so
        // the test is skipped and does not fail.
        if (verify.exitCode() != 0 && output.contains("Failed to initialize manager"))
            GTEST_SKIP() << "systemd-analyze cannot run here: " << output.toStdString();
        EXPECT_EQ(verify.exitCode(), 0) << output.toStdString();
        // Looked for in the text as well as in the exit code: it would mean that the quoted path
        // did not lead to the agent.
        EXPECT_FALSE(output.contains("not executable")) << output.toStdString();
    }
}

// The shell form starts the agent with its scheduled run, whatever the folder is called.
TEST_F(BackgroundAgent, TheShellFormRunsTheAgentFromAnyFolder)
{
    // Double quotes and a backslash in the name bring about the shell form, which the assertion
    // below confirms before the line is taken apart.
    auto agent = make(R"(odd "name" \ here)");
    const QString service = agent->serviceUnit();
    // Takes what follows "ExecStart=" up to the end of that line.
    const QString execLine = service.section("ExecStart=", 1).section(u'\n', 0, 0);
    ASSERT_TRUE(execLine.startsWith("/bin/sh -c ")) << execLine;
    // Undo the unit-file quoting the way systemd does, then run the command.
    QStringList words;
    QString word;
    bool inQuotes = false;
    for (qsizetype i = 0; i < execLine.size(); ++i) {
        const QChar c = execLine[i];
        // Inside quotes a backslash makes the next character literal, so \" adds a quote to the
        // word without ending the quoted part.
        if (c == u'\\' && inQuotes) {
            word += execLine[++i];
        } else if (c == u'"') {
            // The quotes are dropped, but spaces between them stay in the word, which keeps the
            // shell command in one piece.
            inQuotes = !inQuotes;
        } else if (c == u' ' && !inQuotes) {
            // Several spaces in a row do not produce empty words.
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else if (c == u'$' && i + 1 < execLine.size() && execLine[i + 1] == u'$') {
            // "$$" stands for one "$" and "%%" for one "%", inside quotes as well. Both characters
            // of the pair are used up, so the second is not read again.
            word += u'$';
            ++i;
        } else if (c == u'%' && i + 1 < execLine.size() && execLine[i + 1] == u'%') {
            word += u'%';
            ++i;
        } else {
            word += c;
        }
    }
    // No space follows the last word, so the loop leaves it to be added here.
    words.append(word);
    // Replaces the agent with a script that reports how many arguments it got. The path is the raw
    // folder name, so the command works only if every layer of quoting was undone correctly.
    m_dir.write(R"(odd "name" \ here/bin/OrvaneAgent)", "#!/bin/sh\necho \"ran with $# arguments\"\n");
    QProcess run;
    // The list is passed by reference, so by the time start() reads it the program name has been
    // taken off and only the arguments are left.
    run.start(words.takeFirst(), words);
    ASSERT_TRUE(run.waitForFinished(10000));
    // No word: the full scheduled run, whose syncs the agent times per app.
    EXPECT_EQ(run.readAllStandardOutput(), "ran with 0 arguments\n");
}

} // namespace
