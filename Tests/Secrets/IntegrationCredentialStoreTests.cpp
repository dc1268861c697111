#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationError.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/SecretStore.h"
#include "Support/JSONValue.h"
#include "Support/LockHolder.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <sys/resource.h>

using Orvane::IntegrationCredentialStore;
using Orvane::IntegrationError;
using Orvane::IntegrationFieldMap;
using Orvane::IntegrationProvider;
using Orvane::IntegrationSecrets;
using Orvane::SecretStore;
using Orvane::SecretStoreError;
using Orvane::Testing::LockHolder;
using Orvane::Testing::TempDir;
using namespace std::chrono_literals;
using Kind = Orvane::IntegrationError::Kind;

namespace {

struct Recorder {
    QStringList lines;
    IntegrationCredentialStore::Log sink()
    {
        return [this](const QString &text) { lines << text; };
    }
};

const IntegrationFieldMap validASC = {
    {"issuer_id", "69a6de70-0000-47e3-e053-5b8c7c11a4d1"},
    {"key_id", "2X9R4HXF34"},
    {"private_key_pem", "-----BEGIN PRIVATE KEY-----\nCheckBody\n-----END PRIVATE KEY-----"},
};

IntegrationFieldMap with(IntegrationFieldMap map, const QString &key, const QString &value)
{
    map[key] = value;
    return map;
}

IntegrationFieldMap without(IntegrationFieldMap map, const QString &key)
{
    map.erase(key);
    return map;
}

struct CheckCase {
    const char *name;
    IntegrationProvider provider;
    IntegrationFieldMap values;
    std::optional<Kind> error; // none: the check passes
    const char *text = nullptr;
};

const IntegrationFieldMap adsBase = {{"client_id", "SEARCHADS.x"},
                                     {"team_id", "SEARCHADS.t"},
                                     {"key_id", "k"},
                                     {"private_key_pem", "p"}};
const IntegrationFieldMap swBase = {{"organization_id", "12"}, {"api_key", "key"}};

const CheckCase checkCases[] = {
    {"asc complete", IntegrationProvider::asc, validASC, std::nullopt},
    {"asc empty vendor number", IntegrationProvider::asc, with(validASC, "vendor_number", ""),
     std::nullopt},
    {"asc vendor number", IntegrationProvider::asc, with(validASC, "vendor_number", "85123456"),
     std::nullopt},
    {"asc vendor number with a leading zero", IntegrationProvider::asc,
     with(validASC, "vendor_number", "012"), Kind::accountMismatch,
     "Vendor number must be a positive numeric value."},
    {"asc vendor number of 16 digits", IntegrationProvider::asc,
     with(validASC, "vendor_number", "1234567890123456"), Kind::accountMismatch,
     "Vendor number must be a positive numeric value."},
    {"asc format is checked before required fields",
     IntegrationProvider::asc,
     {{"vendor_number", "x"}},
     Kind::accountMismatch,
     "Vendor number must be a positive numeric value."},
    {"asc missing key id", IntegrationProvider::asc, without(validASC, "key_id"), Kind::invalid},
    {"asc blank key id", IntegrationProvider::asc, with(validASC, "key_id", " \n\t "),
     Kind::invalid},
    {"asc key id with spaces around it", IntegrationProvider::asc,
     with(validASC, "key_id", "  2X9R  "), std::nullopt},
    {"ads complete", IntegrationProvider::apple_ads,
     with(with(adsBase, "ad_account_id", "1"), "org_id", "999999999999999"), std::nullopt},
    {"ads account id", IntegrationProvider::apple_ads, with(adsBase, "ad_account_id", "12a"),
     Kind::accountMismatch, "Apple Ads ad account id must be a positive numeric ID."},
    {"ads org id", IntegrationProvider::apple_ads, with(adsBase, "org_id", "0"),
     Kind::accountMismatch, "Apple Ads org id must be a positive numeric ID."},
    {"ads missing team", IntegrationProvider::apple_ads, without(adsBase, "team_id"),
     Kind::invalid},
    {"revenuecat complete",
     IntegrationProvider::revenuecat,
     {{"secret_key", "sk_x"}, {"project_id", "proj-A_9"}},
     std::nullopt},
    {"revenuecat project id",
     IntegrationProvider::revenuecat,
     {{"secret_key", "sk_x"}, {"project_id", "proj 1"}},
     Kind::accountMismatch,
     "RevenueCat project ID must contain only letters, numbers, underscores or hyphens."},
    {"revenuecat project id of 65 characters",
     IntegrationProvider::revenuecat,
     {{"secret_key", "sk_x"}, {"project_id", QString(65, 'a')}},
     Kind::accountMismatch,
     "RevenueCat project ID must contain only letters, numbers, underscores or hyphens."},
    {"revenuecat missing key",
     IntegrationProvider::revenuecat,
     {{"project_id", "p"}},
     Kind::invalid},
    {"superwall without app ids", IntegrationProvider::superwall, swBase, std::nullopt},
    {"superwall with both app ids", IntegrationProvider::superwall,
     with(with(swBase, "app_id", "3"), "application_id", "4"), std::nullopt},
    {"superwall app id alone", IntegrationProvider::superwall, with(swBase, "app_id", "3"),
     Kind::superwallMapping},
    {"superwall application id beside an empty app id", IntegrationProvider::superwall,
     with(with(swBase, "app_id", ""), "application_id", "4"), Kind::superwallMapping},
    {"superwall organization id", IntegrationProvider::superwall,
     with(swBase, "organization_id", "org"), Kind::superwallMapping},
    {"superwall missing api key", IntegrationProvider::superwall, without(swBase, "api_key"),
     Kind::invalid},
};

TEST(IntegrationCredentialStore, ChecksTheFormatOfEachProvider)
{
    for (const CheckCase &c : checkCases) {
        try {
            IntegrationCredentialStore::check(c.values, c.provider);
            EXPECT_FALSE(c.error) << c.name << ": passed";
        } catch (const IntegrationError &error) {
            ASSERT_TRUE(c.error) << c.name << ": " << error.what();
            EXPECT_EQ(error.kind(), *c.error) << c.name;
            if (c.text) {
                EXPECT_EQ(error.description(), QString::fromUtf8(c.text)) << c.name;
            }
        }
    }
}

TEST(IntegrationCredentialStore, SavesLoadsAndRegistersAMapUntrimmed)
{
    const TempDir temp;
    const SecretStore secrets(temp.path());
    const auto store = IntegrationCredentialStore::onSecretStore(secrets);
    const IntegrationFieldMap values = {
        {"organization_id", "9100001"},  {"api_key", "  SavedSwKey4  "},
        {"app_id", "9100002"},           {"application_id", "9100003"},
        {"connection_id", "SavedConn5"}, {"custom", "SavedCustom6"}};
    store.save(values, IntegrationProvider::superwall);
    EXPECT_EQ(store.load(IntegrationProvider::superwall), values);
    EXPECT_EQ(store.load(IntegrationProvider::asc), std::nullopt);

    // Stored as a compact JSON object of texts under the provider's account.
    const auto raw = secrets.readWithoutInteraction("integration.superwall");
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->startsWith("{\"api_key\":\"  SavedSwKey4  \","));
    // The value is registered as stored, spaces included.
    EXPECT_EQ(IntegrationSecrets::redact(
                  "key=  SavedSwKey4  ;SavedCustom6 9100001 9100002 9100003 SavedConn5"),
              "key=[REDACTED];[REDACTED] 9100001 9100002 9100003 SavedConn5")
        << IntegrationSecrets::redact("  SavedSwKey4  ").toStdString();
}

TEST(IntegrationCredentialStore, RefusesABadMapBeforeWritingAnything)
{
    const TempDir temp;
    const auto store = IntegrationCredentialStore::onSecretStore(SecretStore(temp.path()));
    EXPECT_THROW(store.save({{"secret_key", "   "}}, IntegrationProvider::revenuecat),
                 IntegrationError);
    EXPECT_FALSE(QFileInfo::exists(temp.file("secrets.json")));
}

TEST(IntegrationCredentialStore, ASaveThatDoesNotReadBackIsAKeychainError)
{
    std::map<QString, QByteArray> accounts;
    const IntegrationCredentialStore lossy(
        [&](const QString &account) -> std::optional<QByteArray> {
            const auto found = accounts.find(account);
            return found == accounts.end() ? std::nullopt : std::optional(found->second);
        },
        [&](const QByteArray &, const QString &account) {
            accounts[account] = R"({"secret_key":"other"})";
        },
        [&](const QString &) {});
    try {
        lossy.save({{"secret_key", "sk_readback"}}, IntegrationProvider::revenuecat);
        ADD_FAILURE() << "the save passed";
    } catch (const IntegrationError &error) {
        EXPECT_EQ(error.kind(), Kind::keychain);
    }
    try {
        lossy.disconnect(IntegrationProvider::revenuecat); // its remove keeps the data
        ADD_FAILURE() << "the disconnect passed";
    } catch (const IntegrationError &error) {
        EXPECT_EQ(error.kind(), Kind::keychain);
    }
}

TEST(IntegrationCredentialStore, DisconnectRemovesTheMapAndAnEmptyOneIsFine)
{
    const TempDir temp;
    const auto store = IntegrationCredentialStore::onSecretStore(SecretStore(temp.path()));
    store.disconnect(IntegrationProvider::apple_ads);
    store.save({{"secret_key", "sk_gone"}}, IntegrationProvider::revenuecat);
    store.disconnect(IntegrationProvider::revenuecat);
    EXPECT_EQ(store.load(IntegrationProvider::revenuecat), std::nullopt);
    EXPECT_EQ(IntegrationSecrets::redact("sk_gone"), "[REDACTED]");
}

TEST(IntegrationCredentialStore, PassesSecretFileFailuresOn)
{
    const TempDir temp;
    temp.write("secrets.json", "nope");
    const auto store = IntegrationCredentialStore::onSecretStore(SecretStore(temp.path()));
    EXPECT_THROW(store.load(IntegrationProvider::asc), SecretStoreError);
    EXPECT_THROW(store.save(validASC, IntegrationProvider::asc), SecretStoreError);
    EXPECT_THROW(store.disconnect(IntegrationProvider::asc), SecretStoreError);
    EXPECT_EQ(temp.read("secrets.json"), QByteArray("nope"));
}

// Makes every write of this process that would grow a file past `bytes` fail with EFBIG.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

// The failures the listeners of a store saving later were told, from the writer's thread.
struct LateFailures {
    std::mutex mutex;
    QStringList texts;
    IntegrationCredentialStore::Ended listener()
    {
        return [this](const std::exception_ptr &failure) {
            const std::lock_guard guard(mutex);
            if (failure)
                texts << SecretStore::describe(failure);
        };
    }
    QStringList seen()
    {
        const std::lock_guard guard(mutex);
        return texts;
    }
};

QStringList accountsOnFile(const TempDir &temp)
{
    QStringList accounts;
    for (const auto &[account, value] : Orvane::JSONValue::parse(temp.read("secrets.json")).objectValue())
        accounts << account;
    return accounts;
}

TEST(IntegrationCredentialsLater, ASaveReturnsBeforeTheFileIsWrittenAndIsOnFileAfterAFlush)
{
    const TempDir temp;
    const SecretStore secrets(temp.path(), 60s);
    const auto store = IntegrationCredentialStore::savingLater(secrets);
    LateFailures failures;
    const IntegrationFieldMap values{{"secret_key", "sk_later_1"}};
    {
        // The agent holds the file's lock: returning at all is the point.
        LockHolder agent(secrets.lockFilePath());
        store.save(values, IntegrationProvider::revenuecat, failures.listener());
        EXPECT_EQ(store.load(IntegrationProvider::revenuecat), values);
        EXPECT_EQ(IntegrationCredentialStore::onSecretStore(SecretStore(temp.path())).load(IntegrationProvider::revenuecat),
                  values)
            << "every store of this process reads it";
        EXPECT_FALSE(QFileInfo::exists(secrets.filePath())) << "another program reads only the file";
    }
    store.flush();
    EXPECT_EQ(accountsOnFile(temp), QStringList{"integration.revenuecat"});

    store.disconnect(IntegrationProvider::revenuecat, failures.listener());
    EXPECT_EQ(store.load(IntegrationProvider::revenuecat), std::nullopt);
    store.flush();
    EXPECT_EQ(accountsOnFile(temp), QStringList());
    EXPECT_EQ(failures.seen(), QStringList());
}

TEST(IntegrationCredentialsLater, AFailedWriteIsToldToItsListenerAloneAndReadsShowTheFileAgain)
{
    const TempDir temp;
    // The failure is logged too, in the folder's own log.
    const Orvane::Testing::ScopedEnv data("ORVANE_DATA_DIR", QFile::encodeName(temp.path()));
    const SecretStore secrets(temp.path());
    const auto store = IntegrationCredentialStore::savingLater(secrets);
    const IntegrationFieldMap before{{"secret_key", "sk_before_2"}};
    store.save(before, IntegrationProvider::revenuecat);
    store.flush();
    const QByteArray file = temp.read("secrets.json");

    QStringList relayed;
    const auto relay = QObject::connect(&Orvane::SecretSaveFailures::shared(), &Orvane::SecretSaveFailures::failed,
                                        [&](const QString &description) { relayed << description; });
    LateFailures failures;
    {
        const ScopedFileSizeLimit noWrites(0);
        store.save({{"secret_key", "sk_refused_2"}}, IntegrationProvider::revenuecat, failures.listener());
        store.flush();
    }
    QObject::disconnect(relay);
    ASSERT_EQ(failures.seen().size(), 1);
    EXPECT_TRUE(failures.seen().first().startsWith("Couldn't save the secret file.")) << failures.seen().first().toStdString();
    EXPECT_FALSE(failures.seen().first().contains("sk_refused_2"));
    EXPECT_EQ(relayed, QStringList()) << "the AI keys' words are not for this";
    EXPECT_EQ(store.load(IntegrationProvider::revenuecat), before);
    EXPECT_EQ(temp.read("secrets.json"), file);
}

// A program that ends while its save still waits for the file's lock: the end of main writes
// it, and when that write fails no event loop is left to show it, so the log says it.
TEST(IntegrationCredentialsLaterEnd, ASaveStillWaitingAtTheEndIsWrittenOrItsFailureLogged)
{
    const IntegrationFieldMap values{{"secret_key", "sk_at_quit_3"}};
    const QByteArray folder = qgetenv("ORVANE_CREDENTIALS_END_FOLDER");
    if (!folder.isEmpty()) {
        const SecretStore secrets(QString::fromUtf8(folder), 150ms);
        IntegrationCredentialStore::savingLater(secrets).save(values, IntegrationProvider::revenuecat);
        return;
    }
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "the agent holds the lock" : "the file is free");
        const TempDir temp;
        std::optional<LockHolder> agent;
        if (locked)
            agent.emplace(temp.file("secrets.json.lock"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANE_CREDENTIALS_END_FOLDER", temp.path());
        environment.insert("ORVANE_DATA_DIR", temp.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=IntegrationCredentialsLaterEnd.ASaveStillWaitingAtTheEndIsWrittenOrItsFailureLogged"});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0);
        agent.reset();

        const auto onFile = IntegrationCredentialStore::onSecretStore(SecretStore(temp.path()));
        if (locked) {
            EXPECT_EQ(onFile.load(IntegrationProvider::revenuecat), std::nullopt);
            EXPECT_EQ(temp.read("logs/credentials.log"),
                      QByteArray("The RevenueCat credentials weren't saved. The secret file is busy in another "
                                 "Orvane program. Try again.\n"));
        } else {
            EXPECT_EQ(onFile.load(IntegrationProvider::revenuecat), values);
            EXPECT_FALSE(QFileInfo::exists(temp.file("logs/credentials.log")));
        }
    }
}

TEST(IntegrationCredentialStore, LogAppendsPrivateLinesToTheCredentialsLog)
{
    const TempDir temp;
    const Orvane::Testing::ScopedEnv data("ORVANE_DATA_DIR", QFile::encodeName(temp.path()));
    IntegrationCredentialStore::log("first");
    IntegrationCredentialStore::log("second é");
    EXPECT_EQ(temp.read("logs/credentials.log"), QByteArray("first\nsecond \xc3\xa9\n"));
    EXPECT_EQ(QFile::permissions(temp.file("logs/credentials.log")) & 0x0077, 0);
}

// The legacy file migration.
class Migration : public ::testing::Test {
protected:
    TempDir m_temp;
    SecretStore m_secrets{m_temp.path()};
    // As the app migrates: through the secrets' writer.
    IntegrationCredentialStore m_store = IntegrationCredentialStore::savingLater(m_secrets);
    Recorder m_log;
    QString legacy() const { return m_temp.file("credentials.json"); }
    std::optional<QString> migrate() { return m_store.migrate(legacy(), m_log.sink()); }
};

TEST_F(Migration, DoesNothingWithoutALegacyFile)
{
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_TRUE(m_log.lines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_secrets.filePath()));
}

TEST_F(Migration, MovesCredentialsReadsTheKeyFileAndRemovesTheLegacyFile)
{
    const QByteArray pem =
        "-----BEGIN PRIVATE KEY-----\nMigratedBody7\n-----END PRIVATE KEY-----\n";
    m_temp.write("AuthKey.p8", pem);
    m_temp.write("credentials.json", QStringLiteral(R"({"asc": {"issuer_id": "mig-issuer",
        "key_id": "MIGKEY", "private_key_path": "%1"},
        "revenuecat": {"secret_key": "sk_migrated", "project_id": "p1"}})")
                                         .arg(m_temp.file("AuthKey.p8"))
                                         .toUtf8());
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_EQ(m_log.lines, QStringList({IntegrationCredentialStore::migrationSucceededText()}));
    EXPECT_EQ(IntegrationCredentialStore::migrationSucceededText(),
              "Migrated integration credentials to the local secret file and removed "
              "credentials.json.");
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(m_store.load(IntegrationProvider::asc),
              (IntegrationFieldMap{{"issuer_id", "mig-issuer"},
                                   {"key_id", "MIGKEY"},
                                   {"private_key_pem", QString::fromUtf8(pem)}}));
    EXPECT_EQ(m_store.load(IntegrationProvider::revenuecat),
              (IntegrationFieldMap{{"secret_key", "sk_migrated"}, {"project_id", "p1"}}));
    EXPECT_EQ(IntegrationSecrets::redact("MigratedBody7 mig-issuer"), "[REDACTED] [REDACTED]");
    // Done once: a second run finds no file.
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_EQ(m_log.lines.size(), 1);
}

TEST_F(Migration, AnEmptyLegacyObjectIsWipedAndRemoved)
{
    m_temp.write("credentials.json", "{}");
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(m_log.lines, QStringList({IntegrationCredentialStore::migrationSucceededText()}));
}

TEST_F(Migration, AFileItCannotUseIsKeptAndReported)
{
    const char *cases[] = {
        R"({"asc": {"issuer_id": "i"}, "stripe": {"key": "x"}})", // not a provider id
        "not json",
        R"(["asc"])",
        R"({"asc": "text"})",
        R"({"revenuecat": {"secret_key": 5}})",
        R"({"asc": {"issuer_id": "migBadIssuer", "key_id": "migBadKey", "private_key_path": "/nonexistent/k.p8"}})",
        R"({"asc": {"issuer_id": "migBadIssuer", "key_id": "migBadKey"}})", // fails the check
    };
    for (const char *text : cases) {
        m_log.lines.clear();
        m_temp.write("credentials.json", text);
        EXPECT_EQ(migrate(), IntegrationCredentialStore::migrationFailedText()) << text;
        EXPECT_EQ(m_log.lines, QStringList({IntegrationCredentialStore::migrationFailedText()}));
        EXPECT_EQ(m_temp.read("credentials.json"), QByteArray(text));
        EXPECT_EQ(m_store.load(IntegrationProvider::asc), std::nullopt) << text;
    }
    EXPECT_EQ(IntegrationCredentialStore::migrationFailedText(),
              "Credential migration failed. credentials.json was kept. Restart Orvane; if it "
              "persists, check the legacy file for invalid or conflicting credentials.");
}

TEST_F(Migration, NeverOverwritesADifferentStoredCredential)
{
    const IntegrationFieldMap stored = with(validASC, "key_id", "STOREDKEY");
    m_store.save(stored, IntegrationProvider::asc);
    m_store.flush();
    const QByteArray secretBytes = m_temp.read("secrets.json");
    const QByteArray legacyBytes =
        R"({"asc": {"issuer_id": "69a6de70-0000-47e3-e053-5b8c7c11a4d1", "key_id": "2X9R4HXF34",
        "private_key_pem": "-----BEGIN PRIVATE KEY-----\nCheckBody\n-----END PRIVATE KEY-----"}})";
    m_temp.write("credentials.json", legacyBytes);

    EXPECT_EQ(migrate(), IntegrationCredentialStore::migrationFailedText());
    EXPECT_EQ(m_temp.read("credentials.json"), legacyBytes);
    EXPECT_EQ(m_temp.read("secrets.json"), secretBytes);
}

TEST_F(Migration, KeepsWhatItWroteWhenALaterProviderFailsAndFinishesNextTime)
{
    m_temp.write("credentials.json", R"({"revenuecat": {"secret_key": "sk_partial"},
        "superwall": {"organization_id": "1", "api_key": "migPartialKey", "app_id": "2"}})");
    EXPECT_EQ(migrate(), IntegrationCredentialStore::migrationFailedText());
    EXPECT_EQ(m_store.load(IntegrationProvider::revenuecat),
              (IntegrationFieldMap{{"secret_key", "sk_partial"}}));

    // The user fixes the legacy file; the provider already moved is found equal.
    m_temp.write("credentials.json", R"({"revenuecat": {"secret_key": "sk_partial"},
        "superwall": {"organization_id": "1", "api_key": "migPartialKey", "app_id": "2", "application_id": "3"}})");
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_TRUE(m_store.load(IntegrationProvider::superwall));
}

// The save returns before the file is written: the legacy file is wiped only once the write is on
// file and reads back the same. Here the write is held back by the agent's lock and then fails,
// long after a migration that didn't wait would have wiped the file.
TEST_F(Migration, KeepsTheLegacyFileWhenItsWriteFailsAndFinishesOnceItCanWrite)
{
    const QByteArray legacyBytes = R"({"revenuecat": {"secret_key": "sk_unwritten"}})";
    m_temp.write("credentials.json", legacyBytes);
    const SecretStore impatient(m_temp.path(), 200ms);
    const auto store = IntegrationCredentialStore::savingLater(impatient);
    {
        LockHolder agent(impatient.lockFilePath());
        EXPECT_EQ(store.migrate(legacy(), m_log.sink()), IntegrationCredentialStore::migrationFailedText());
    }
    EXPECT_EQ(m_log.lines,
              QStringList({"The secret file wasn't written: The secret file is busy in another Orvane program. Try again.",
                           IntegrationCredentialStore::migrationFailedText()}));
    EXPECT_EQ(m_temp.read("credentials.json"), legacyBytes);
    EXPECT_EQ(m_store.load(IntegrationProvider::revenuecat), std::nullopt) << "the failed change is forgotten";
    EXPECT_FALSE(QFileInfo::exists(m_secrets.filePath()));

    // A write that can't grow the file fails the same way.
    m_log.lines.clear();
    {
        const ScopedFileSizeLimit noWrites(0);
        EXPECT_EQ(migrate(), IntegrationCredentialStore::migrationFailedText());
    }
    ASSERT_EQ(m_log.lines.size(), 2);
    EXPECT_TRUE(m_log.lines[0].startsWith("The secret file wasn't written: Couldn't save the secret file."))
        << m_log.lines[0].toStdString();
    EXPECT_FALSE(m_log.lines[0].contains("sk_unwritten"));
    EXPECT_EQ(m_temp.read("credentials.json"), legacyBytes);

    m_log.lines.clear();
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_EQ(m_log.lines, QStringList({IntegrationCredentialStore::migrationSucceededText()}));
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(accountsOnFile(m_temp), QStringList{"integration.revenuecat"}) << "on file before the wipe";
}

TEST_F(Migration, ReportsAWipeThatFailedAfterTheCredentialsWereVerified)
{
    m_store.save({{"secret_key", "sk_wipe"}}, IntegrationProvider::revenuecat);
    m_store.flush();
    const QByteArray legacyBytes = R"({"revenuecat": {"secret_key": "sk_wipe"}})";
    m_temp.write("credentials.json", legacyBytes);
    {
        // The stored map equals the legacy one, so the zeros of the wipe are the only write.
        const ScopedFileSizeLimit noWrites(0);
        EXPECT_EQ(migrate(), IntegrationCredentialStore::migrationCleanupText());
    }
    EXPECT_EQ(m_log.lines, QStringList({IntegrationCredentialStore::migrationCleanupText()}));
    EXPECT_EQ(IntegrationCredentialStore::migrationCleanupText(),
              "Credentials were verified locally, but legacy file cleanup failed. Check and "
              "remove credentials.json manually.");
    EXPECT_TRUE(QFileInfo::exists(legacy()));
    EXPECT_EQ(m_store.load(IntegrationProvider::revenuecat),
              (IntegrationFieldMap{{"secret_key", "sk_wipe"}}));
}

} // namespace
