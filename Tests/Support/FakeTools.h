#pragma once

#include "Support/JSONValue.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace Orvane::Testing {

// A home folder holding the fake "claude" and "codex" (fixtures/fake-cli.js) in .local/bin,
// steered by its scenario.json, with a log of every start (arguments, working folder,
// environment, input) in its log.jsonl and its own data directory.
class FakeTools {
public:
    FakeTools()
        : m_home("HOME", m_dir.path().toUtf8()),
          m_data("ORVANE_DATA_DIR", m_dir.file("data").toUtf8())
    {
        const QString source = sourceRoot() + "/Tests/Support/fixtures/fake-cli.js";
        QDir().mkpath(m_dir.file(".local/bin"));
        for (const QString &tool : {QStringLiteral("claude"), QStringLiteral("codex")}) {
            const QString target = m_dir.file(".local/bin/" + tool);
            if (!QFile::copy(source, target))
                throw std::runtime_error("cannot copy the fake tool");
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        setSteps(JSONValue::array({}));
    }

    QString home() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.file(relative); }
    QString claude() const { return m_dir.file(".local/bin/claude"); }
    QString codex() const { return m_dir.file(".local/bin/codex"); }

    void setScenario(const JSONValue &scenario) const
    {
        m_dir.write("scenario.json", scenario.serialize());
    }
    void setSteps(const JSONValue &steps) const
    {
        setScenario(JSONValue::object({{"steps", steps}}));
    }

    // One record per start of a fake, oldest first.
    std::vector<JSONValue> starts() const { return readJSONLines(m_dir.file("log.jsonl")); }
    static QStringList argv(const JSONValue &start)
    {
        QStringList args;
        for (const JSONValue &arg : start["argv"].arrayValue())
            args.append(*arg.string());
        return args;
    }

private:
    TempDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_data;
};

} // namespace Orvane::Testing
