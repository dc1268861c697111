#include "Storage/AppWorkspace.h"
#include "Storage/Paths.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

using Orvane::AppWorkspace;
using Orvane::AppWorkspaceError;
using Orvane::JSONValue;
using Orvane::Paths;
using Orvane::UserDefaults;
using Orvane::Testing::ScopedEnv;
using Orvane::Testing::TempDir;
using Orvane::Testing::writeFile;

namespace {

const QString prefix = QStringLiteral("app.test.workspace");

// A draft type of a screen: encodes itself and refuses what it can't read.
struct BulkDraft {
    QString field;
    int rows = 0;
    bool operator==(const BulkDraft &) const = default;

    JSONValue toJSON() const { return JSONValue::object({{"field", field}, {"rows", rows}}); }
    static std::optional<BulkDraft> decode(const JSONValue &json)
    {
        const auto field = json["field"].string();
        const auto rows = json["rows"].intValue();
        if (!json["field"].isString() || !json["rows"].isNumber() || !field || !rows)
            return std::nullopt;
        return BulkDraft{*field, int(*rows)};
    }
};

// Another draft type, whose decode throws on a mismatch.
struct NoteDraft {
    QString text;
    static NoteDraft decode(const JSONValue &json)
    {
        if (!json.isString())
            throw Orvane::OrvaneError(QStringLiteral("not a note"));
        return {*json.string()};
    }
};

class AppWorkspaceTest : public ::testing::Test {
protected:
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.file(QStringLiteral("config")).toUtf8()};
    QString m_root = m_dir.file(QStringLiteral("data"));
    AppWorkspace m_workspace{12, m_root, prefix};
    std::shared_ptr<UserDefaults> m_global = UserDefaults::suite(QStringLiteral("app.test"));
};

TEST_F(AppWorkspaceTest, DerivesItsPlacesFromTheAppID)
{
    EXPECT_EQ(m_workspace.directory(), m_root + "/apps/12");
    EXPECT_EQ(m_workspace.removedMarker(), m_root + "/removed-apps/12");
    EXPECT_EQ(m_workspace.defaultsSuiteName(), prefix + ".12");
    EXPECT_EQ(m_workspace.defaults()->filePath(),
              UserDefaults::directory() + "/app.test.workspace.12.json");
    EXPECT_EQ(m_workspace.environment(),
              (std::map<QString, QString>{{"ASO_WORKSPACE_APP_ID", "12"}}));
    EXPECT_EQ(AppWorkspace::standardDefaultsPrefix(),
              UserDefaults::applicationIdentifier() + ".workspace");
}

TEST_F(AppWorkspaceTest, RefusesAppIDsThatAreNotPositive)
{
    for (const std::int64_t id :
         {std::int64_t(0), std::int64_t(-1), std::numeric_limits<std::int64_t>::min()})
        EXPECT_THROW(AppWorkspace(id, m_root, prefix), AppWorkspaceError) << id;
}

TEST_F(AppWorkspaceTest, ImportsOnlyTheAppsOwnGlobalKeysOnce)
{
    ASSERT_TRUE(m_global->setValues({
        {"keywordField.12", "title"},
        {"portfolioAuditDraft.12.summary", JSONValue::object({{"text", "x"}})},
        {"portfolioAuditDraft.12.", 1},
        {"keywordField.123", "other"},
        {"keywordField.12.extra", "other"},
        {"portfolioAuditDraft.123.summary", "other"},
        {"portfolioAuditDraft.12", "no trailing dot"},
        {"storefront", "US"},
    }));
    const auto suite = m_workspace.defaults();
    ASSERT_TRUE(suite->set(QStringLiteral("portfolioAuditDraft.12."), JSONValue("already here")));
    const JSONValue::Object globalBefore = m_global->dictionary();

    m_workspace.migrateDefaults(*m_global);
    EXPECT_EQ(JSONValue(suite->dictionary()),
              JSONValue::object({
                  {"keywordField.12", "title"},
                  {"portfolioAuditDraft.12.summary", JSONValue::object({{"text", "x"}})},
                  {"portfolioAuditDraft.12.", "already here"},
                  {"workspaceDefaultsImportedV1", true},
              }));
    EXPECT_EQ(JSONValue(m_global->dictionary()), JSONValue(globalBefore));

    // The second run does nothing, even for keys the app gained since.
    ASSERT_TRUE(m_global->set(QStringLiteral("keywordField.12"), JSONValue("changed")));
    ASSERT_TRUE(suite->remove(QStringLiteral("portfolioAuditDraft.12.summary")));
    m_workspace.migrateDefaults(*m_global);
    EXPECT_EQ(suite->value(QStringLiteral("keywordField.12")), JSONValue("title"));
    EXPECT_FALSE(suite->contains(QStringLiteral("portfolioAuditDraft.12.summary")));
}

TEST_F(AppWorkspaceTest, ImportRunsAgainWhenTheMarkerIsNotTrue)
{
    ASSERT_TRUE(m_global->set(QStringLiteral("keywordField.12"), JSONValue("title")));
    ASSERT_TRUE(m_workspace.defaults()->set(QStringLiteral("workspaceDefaultsImportedV1"),
                                            JSONValue("true")));
    m_workspace.migrateDefaults(*m_global);
    EXPECT_EQ(m_workspace.defaults()->value(QStringLiteral("keywordField.12")), JSONValue("title"));
    EXPECT_EQ(m_workspace.defaults()->value(QStringLiteral("workspaceDefaultsImportedV1")),
              JSONValue(true));
}

TEST_F(AppWorkspaceTest, DraftsRoundTripAndReadBackOnlyAsTheirOwnType)
{
    const BulkDraft draft{QStringLiteral("subtitle"), 4};
    m_workspace.saveDraft(draft, QStringLiteral("bulkEdit"));
    EXPECT_EQ(m_workspace.defaults()->value(QStringLiteral("draft.bulkEdit")), draft.toJSON());
    EXPECT_EQ(m_workspace.loadDraft<BulkDraft>(QStringLiteral("bulkEdit")), draft);
    // Another app's workspace has its own drafts.
    EXPECT_FALSE(AppWorkspace(13, m_root, prefix).loadDraft<BulkDraft>(QStringLiteral("bulkEdit")));

    m_workspace.saveDraft(JSONValue("a note"), QStringLiteral("note"));
    EXPECT_EQ(m_workspace.loadDraft<NoteDraft>(QStringLiteral("note"))->text, "a note");
    EXPECT_FALSE(m_workspace.loadDraft<BulkDraft>(QStringLiteral("note")));
    EXPECT_FALSE(m_workspace.loadDraft<NoteDraft>(QStringLiteral("bulkEdit")));
    EXPECT_FALSE(m_workspace.loadDraft<JSONValue>(QStringLiteral("missing")));
    EXPECT_EQ(m_workspace.loadDraft<JSONValue>(QStringLiteral("note")), JSONValue("a note"));
}

TEST_F(AppWorkspaceTest, ADraftJSONCannotHoldIsNotStored)
{
    m_workspace.saveDraft(JSONValue("kept"), QStringLiteral("n"));
    m_workspace.saveDraft(JSONValue::object({{"v", std::numeric_limits<double>::quiet_NaN()}}),
                          QStringLiteral("n"));
    EXPECT_EQ(m_workspace.loadDraft<JSONValue>(QStringLiteral("n")), JSONValue("kept"));
}

TEST_F(AppWorkspaceTest, EraseRemovesEverythingTheAppLeftAndKeepsTheMarker)
{
    EXPECT_FALSE(m_workspace.hasLeftovers());
    writeFile(m_workspace.directory() + "/aso.db", "db");
    writeFile(m_workspace.directory() + "/backups/pre-first-run.db", "db");
    writeFile(m_root + "/review-ai/12-US.json", "{}");
    writeFile(m_root + "/review-ai/12-GB.json", "{}");
    writeFile(m_root + "/review-ai/123-US.json", "{}");
    writeFile(m_root + "/review-ai/x12-US.json", "{}");
    writeFile(m_root + "/apps/123/aso.db", "db");
    ASSERT_TRUE(m_workspace.defaults()->set(QStringLiteral("lastSync"), JSONValue(1)));
    ASSERT_TRUE(m_global->setValues({{"keywordField.12", "a"},
                                     {"portfolioAuditDraft.12.summary", "b"},
                                     {"keywordField.123", "c"},
                                     {"storefront", "US"}}));
    EXPECT_TRUE(m_workspace.hasLeftovers());

    m_workspace.erase(*m_global);

    EXPECT_FALSE(QFileInfo::exists(m_workspace.directory()));
    EXPECT_TRUE(QFileInfo(m_workspace.removedMarker()).isFile());
    EXPECT_EQ(QFileInfo(m_workspace.removedMarker()).size(), 0);
    EXPECT_TRUE(m_workspace.hasLeftovers());
    EXPECT_FALSE(QFileInfo::exists(m_workspace.defaults()->filePath()));
    EXPECT_TRUE(m_workspace.defaults()->keys().isEmpty());
    EXPECT_EQ(m_global->keys(), (QStringList{"keywordField.123", "storefront"}));
    EXPECT_EQ(QDir(m_root + "/review-ai").entryList(QDir::Files),
              (QStringList{"123-US.json", "x12-US.json"}));
    EXPECT_TRUE(QFileInfo::exists(m_root + "/apps/123/aso.db"));
}

TEST_F(AppWorkspaceTest, EraseWithoutAFolderStillLeavesTheMarker)
{
    m_workspace.erase(*m_global);
    EXPECT_TRUE(QFileInfo(m_workspace.removedMarker()).isFile());
    EXPECT_TRUE(m_workspace.hasLeftovers());
    // Erasing again, as re-adding the app does, replaces the marker and succeeds.
    writeFile(m_workspace.removedMarker(), "stale");
    m_workspace.erase(*m_global);
    EXPECT_EQ(QFileInfo(m_workspace.removedMarker()).size(), 0);
}

TEST_F(AppWorkspaceTest, EraseRemovesALinkedFolderWithoutFollowingIt)
{
    TempDir elsewhere;
    elsewhere.write(QStringLiteral("precious.txt"), "keep");
    QDir().mkpath(m_root + "/apps");
    ASSERT_TRUE(QFile::link(elsewhere.path(), m_workspace.directory()));

    m_workspace.erase(*m_global);
    EXPECT_FALSE(QFileInfo(m_workspace.directory()).isSymLink());
    EXPECT_EQ(elsewhere.read(QStringLiteral("precious.txt")), "keep");
}

TEST_F(AppWorkspaceTest, EraseStopsAtTheFirstFailingStep)
{
    // "removed-apps" as a file: the very first step fails and nothing else is touched.
    writeFile(m_root + "/removed-apps", "not a folder");
    writeFile(m_workspace.directory() + "/aso.db", "db");
    ASSERT_TRUE(m_workspace.defaults()->set(QStringLiteral("lastSync"), JSONValue(1)));

    try {
        m_workspace.erase(*m_global);
        FAIL() << "erase succeeded";
    } catch (const AppWorkspaceError &error) {
        EXPECT_TRUE(error.description().contains("removed-apps")) << error.what();
    }
    EXPECT_TRUE(QFileInfo::exists(m_workspace.directory() + "/aso.db"));
    EXPECT_EQ(m_workspace.defaults()->value(QStringLiteral("lastSync")), JSONValue(1));
}

TEST(Paths, EmptyDataDirVariableMeansTheDefaultFolder)
{
    TempDir dir;
    ScopedEnv data("ORVANE_DATA_DIR", "");
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_EQ(Paths::dataDirectory(), dir.file(QStringLiteral("Orvane")));
    EXPECT_EQ(Paths::logsDirectory(), dir.file(QStringLiteral("Orvane/logs")));
    EXPECT_EQ(QFile::permissions(Paths::dataDirectory()) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ScopedEnv set("ORVANE_DATA_DIR", dir.file(QStringLiteral("custom/")).toUtf8());
    EXPECT_EQ(Paths::dataDirectory(), dir.file(QStringLiteral("custom")));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("custom"))).isDir());
}

} // namespace
