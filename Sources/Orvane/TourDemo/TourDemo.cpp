#include "TourDemo/TourDemo.h"

#include "Secrets/IntegrationProvider.h"
#include "Storage/AppWorkspace.h"
#include "Storage/Paths.h"
#include "Storage/UserDefaults.h"
#include "Support/PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvane {

namespace {

// Empties the folder open as `folder` (a descriptor opened without following links) and
// removes each entry relative to it, so a link swapped in meanwhile is never walked through.
bool emptyFolder(int folder)
{
    const int listing = dup(folder);
    if (listing < 0)
        return false;
    DIR *entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return false;
    }
    bool ok = true;
    while (dirent *entry = readdir(entries)) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                ok = false;
                continue;
            }
            ok = emptyFolder(inner) && ok;
            close(inner);
            if (unlinkat(folder, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
                ok = false;
        } else if (unlinkat(folder, name, 0) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    closedir(entries);
    return ok;
}

void writeChat(const AppWorkspace &workspace)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QByteArray bytes = TourDemo::sampleChat(id, now).serialize();
    // A chat that cannot be written leaves the tour with an empty chat history.
    if (!Paths::makePrivateDirectory(workspace.directory()))
        return;
    try {
        PrivateFile::writeAtomically(workspace.directory() + QStringLiteral("/chats.json"), bytes);
    } catch (const std::exception &) {
    }
}

} // namespace

QString TourDemo::defaultsPrefix()
{
    return UserDefaults::applicationIdentifier() + QStringLiteral(".tour");
}

QString TourDemo::folder()
{
    return Paths::cacheDirectory() + QStringLiteral("/tour");
}

bool TourDemo::removeTree(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (lstat(native.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return unlink(native.constData()) == 0 || errno == ENOENT;
    const int folder = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool emptied = emptyFolder(folder);
    close(folder);
    return emptied && (rmdir(native.constData()) == 0 || errno == ENOENT);
}

bool TourDemo::resetFolder(const QString &path)
{
    removeTree(path);
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Whatever stands there now must be a folder of this user's, reached without a link.
    const int folder = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    const bool own = fstat(folder, &info) == 0 && info.st_uid == geteuid() &&
                     fchmod(folder, 0700) == 0;
    close(folder);
    return own;
}

JSONValue TourDemo::sampleChat(const QString &id, double updatedSeconds)
{
    const auto message = [](const char *role, const QString &text) {
        return JSONValue::object(
            {{"role", role},
             {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})})}});
    };
    const JSONValue conversation = JSONValue::object({
        {"id", id},
        {"title", "Why did my rank drop?"},
        {"updated", updatedSeconds},
        {"backend", "api"},
        {"messages",
         JSONValue::array(
             {message("user", QStringLiteral("Why did my ranking drop this week?")),
              message("assistant",
                      QStringLiteral("Sample answer: “habit tracker” moved from #8 to #12 "
                                     "(estimated). Streak Garden added that phrase to its "
                                     "subtitle. I can draft a new subtitle for you to review."))})},
    });
    return JSONValue::object({{"appID", JSONValue(appID)},
                              {"selectedChat", id},
                              {"conversations", JSONValue::array({conversation})}});
}

std::unique_ptr<AppState> TourDemo::makeState(std::optional<AppState::Host> host)
{
    // Every tour starts from the same seed, whatever the last one left behind.
    const QString root = folder();
    resetFolder(root);
    const QString prefix = defaultsPrefix();
    const std::shared_ptr<UserDefaults> rootDefaults = UserDefaults::suite(prefix);
    rootDefaults->removePersistentDomain();
    UserDefaults::suite(prefix + QLatin1Char('.') + QString::number(appID))
        ->removePersistentDomain();

    // Written before the child exists: its chat store reads the file when it is made.
    writeChat(AppWorkspace(appID, root, prefix));

    AppState::Host chosen = host ? *host : AppState::Host::running();
    // The tour has no hand on the real app's background sync or updater (and a demo state
    // never syncs, so it posts no notifications).
    chosen.backgroundSync = nullptr;
    chosen.updater = nullptr;
    auto state = std::make_unique<AppState>(
        nullptr, std::nullopt, rootDefaults, root, prefix, false,
        [](const QString &tool, const JSONValue::Object &arguments) {
            return TourDemo::answer(tool, arguments);
        },
        std::move(chosen));

    state->navigation().setStorefront(storefront());
    state->setMyApps({SavedApp{appID, QStringLiteral("Habitly (sample)"),
                               QStringLiteral("Sample Studio"), std::nullopt, std::nullopt}});
    state->setSelectedAppID(appID);

    if (AppState *child = state->appContext()) {
        // App Store Connect reads as connected everywhere the screens look: the flag, the
        // account check the integrations screen shows (the tour checks no real account).
        child->connections().setAscConnected(true);
        child->connections().setIntegrationChecks(
            {{IntegrationProvider(IntegrationProvider::asc).id(),
              IntegrationCheckStatus{IntegrationCheckStatus::State::Verified,
                                     QStringLiteral("Sample Studio"), std::nullopt}}});
        SavedIdea idea;
        idea.keyword = QStringLiteral("water reminder");
        idea.country = storefront();
        idea.score = 68;
        idea.summary = QStringLiteral("Few strong apps (sample).");
        idea.saved = QDateTime::currentDateTimeUtc();
        idea.note = QStringLiteral("Check widgets");
        child->ideas().setIdeas({idea});
        SyncSummary summary;
        summary.date = QDateTime::currentDateTimeUtc().addSecs(-3600);
        summary.appsChecked = 3;
        summary.keywordsChecked = 5;
        summary.failures = 0;
        child->sync().setLastSync(summary);
    }
    return state;
}

} // namespace Orvane
