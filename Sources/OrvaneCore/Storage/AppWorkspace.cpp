/*
 * Derives an app's places from its id: a folder, a settings suite and a removal marker. Settings
 * reach the suite by a single import from the global ones and by drafts under their own prefix.
 * Erasing writes the marker first and then deletes piece by piece, so an erase that stops halfway
 * still shows up in hasLeftovers.
 */
#include "Storage/AppWorkspace.h"

#include "Storage/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>

namespace Orvane {

namespace {

const QString importedKey = QStringLiteral("workspaceDefaultsImportedV1");
// Keeps drafts apart from other keys of the suite, such as the import flag. Drafts already stored
// are found only under this exact text.
const QString draftPrefix = QStringLiteral("draft.");

// `error` is the system's error number of the failed step, 0 when it has none.
[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason,
                       int error = 0)
{
    throw AppWorkspaceError(QStringLiteral("Couldn't %1 %2: %3").arg(what, path, reason), error);
}

// Deletes a file, a link or a folder with its contents. A link is removed itself, never
// followed, so nothing outside the data directory can be reached through it.
bool removeEntry(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder needs the second test to reach the plain file
    // removal below.
    if (info.isDir() && !info.isSymLink()) {
        if (QDir(path).removeRecursively())
            return true;
        *reason = QStringLiteral("some of its contents could not be deleted");
        return false;
    }
    QFile file(path);
    if (file.remove())
        return true;
    *reason = file.errorString();
    return false;
}

} // namespace

AppWorkspace::AppWorkspace(std::int64_t appID, QString root, QString defaultsPrefix)
    : m_appID(appID), m_root(std::move(root)), m_defaultsPrefix(std::move(defaultsPrefix))
{
    // The id becomes part of paths, the suite name and key prefixes, so no workspace may exist
    // with zero or a negative one.
    if (appID <= 0)
        throw AppWorkspaceError(QStringLiteral("App ID %1 isn't valid.").arg(appID));
}

QString AppWorkspace::standardDefaultsPrefix()
{
    return UserDefaults::applicationIdentifier() + QStringLiteral(".workspace");
}

QString AppWorkspace::directory() const
{
    return m_root + QStringLiteral("/apps/") + QString::number(m_appID);
}

QString AppWorkspace::defaultsSuiteName() const
{
    return m_defaultsPrefix + QLatin1Char('.') + QString::number(m_appID);
}

std::shared_ptr<UserDefaults> AppWorkspace::defaults() const
{
    return UserDefaults::suite(defaultsSuiteName());
}

QString AppWorkspace::removedMarker() const
{
    // Lies outside directory(), so deleting the app's folder leaves the marker in place.
    return m_root + QStringLiteral("/removed-apps/") + QString::number(m_appID);
}

std::map<QString, QString> AppWorkspace::environment() const
{
    return {{QStringLiteral("ASO_WORKSPACE_APP_ID"), QString::number(m_appID)}};
}

bool AppWorkspace::isAppKey(const QString &key) const
{
    const QString id = QString::number(m_appID);
    // The exact match and the closing dot keep ids with a common beginning apart: for app 42,
    // "keywordField.421" and "portfolioAuditDraft.421.x" don't match.
    return key == QStringLiteral("keywordField.") + id ||
           key.startsWith(QStringLiteral("portfolioAuditDraft.") + id + QLatin1Char('.'));
}

void AppWorkspace::migrateDefaults(UserDefaults &source) const
{
    const auto suite = defaults();
    // Once the flag is set, later changes to the global keys no longer reach the suite.
    if (suite->value(importedKey) == JSONValue(true))
        return;

    const JSONValue::Object present = suite->dictionary();
    JSONValue::Object imported;
    for (const auto &[key, value] : source.dictionary()) {
        if (isAppKey(key) && !present.contains(key))
            imported.emplace(key, value);
    }
    // The flag goes in with the copied values in one call, and is set even when there was nothing
    // to copy.
    imported.insert_or_assign(importedKey, JSONValue(true));
    suite->setValues(imported);
}


void AppWorkspace::storeDraft(const QString &key, const JSONValue &value) const
{
    // JSON has no form for NaN or infinity; such a value is dropped rather than stored as null.
    if (value.isEncodable())
        defaults()->set(draftPrefix + key, value);
}

std::optional<JSONValue> AppWorkspace::storedDraft(const QString &key) const
{
    return defaults()->value(draftPrefix + key);
}

bool AppWorkspace::hasLeftovers() const
{
    // erase leaves its marker behind, so this holds after a completed erase as well as after an
    // interrupted one.
    return QFileInfo::exists(removedMarker()) || QFileInfo(directory()).isDir();
}

void AppWorkspace::erase(UserDefaults &globalDefaults) const
{
    const QString removedFolder = m_root + QStringLiteral("/removed-apps");
    if (!QDir().mkpath(removedFolder))
        fail(QStringLiteral("create"), removedFolder,
             QStringLiteral("the folder can't be created"), errno);

    // Opening creates an empty file or empties an existing one, so a repeated erase passes this
    // step again.
    QFile marker(removedMarker());
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("write"), marker.fileName(), marker.errorString(), errno);
    marker.close();

    const auto suite = defaults();
    if (!suite->removePersistentDomain())
        fail(QStringLiteral("remove the settings of app"), QString::number(m_appID),
             suite->lastError());

    // The suite's import flag goes with the suite, so global keys left behind would be imported
    // again by the next migrateDefaults for this id.
    QStringList globalKeys;
    for (const QString &key : globalDefaults.keys()) {
        if (isAppKey(key))
            globalKeys.append(key);
    }
    if (!globalKeys.isEmpty() && !globalDefaults.remove(globalKeys))
        fail(QStringLiteral("remove the settings of app"), QString::number(m_appID),
             globalDefaults.lastError());

    // An unlistable folder counts as empty.
    const QDir reviewAI(m_root + QStringLiteral("/review-ai"));
    // The dash keeps app 42 from matching the entries of app 421.
    const QString namePrefix = QString::number(m_appID) + QLatin1Char('-');
    const QStringList entries =
        reviewAI.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (!name.startsWith(namePrefix))
            continue;
        QString reason;
        if (!removeEntry(reviewAI.filePath(name), &reason))
            fail(QStringLiteral("delete"), reviewAI.filePath(name), reason, errno);
    }

    const QFileInfo folder(directory());
    // exists() follows links and is false for one whose target is gone; the link test makes sure
    // that such a link is deleted too.
    if (folder.exists() || folder.isSymLink()) {
        QString reason;
        if (!removeEntry(directory(), &reason))
            fail(QStringLiteral("delete"), directory(), reason, errno);
    }
}

} // namespace Orvane
