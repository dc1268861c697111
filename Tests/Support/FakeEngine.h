#pragma once

#include "Engine/EngineLocator.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QString>

#include <optional>

namespace Orvane::Testing {

// A stand-in for the engine's runtime: a shell script that logs each run (its workspace, its
// command words and its environment) and answers from files named after the run's
// workspace ("shared" without one): out-<key> on standard output, err-<key> on standard
// error, status-<key> as exit status.
class FakeEngine {
public:
    FakeEngine()
    {
        m_dir.write("cli.mjs", "");
        m_dir.write("server.mjs", "");
        writeExecutable(m_dir.file("node"), R"sh(#!/bin/sh
key=${ASO_WORKSPACE_APP_ID:-shared}
echo "$key $2 $3" >> "$FAKE_DIR/runs.log"
env | sort > "$FAKE_DIR/env-$key"
[ -f "$FAKE_DIR/out-$key" ] && cat "$FAKE_DIR/out-$key"
[ -f "$FAKE_DIR/err-$key" ] && cat "$FAKE_DIR/err-$key" >&2
[ -f "$FAKE_DIR/status-$key" ] && exit "$(cat "$FAKE_DIR/status-$key")"
exit 0
)sh");
    }

    EngineLocator locator() const
    {
        return {m_dir.file("node"), m_dir.file("server.mjs"), m_dir.file("cli.mjs")};
    }
    // The variables every run needs to find its answers.
    EngineLocator::Environment environment(EngineLocator::Environment extra = {}) const
    {
        extra["FAKE_DIR"] = m_dir.path();
        extra["PATH"] = "/usr/bin:/bin";
        return extra;
    }
    void answer(const QString &key, const QByteArray &out, int status = 0,
                const QByteArray &err = {}) const
    {
        m_dir.write("out-" + key, out);
        m_dir.write("err-" + key, err);
        m_dir.write("status-" + key, QByteArray::number(status));
    }
    // One line per run: "<key> <word> <word>".
    QStringList runs() const { return readLines(m_dir.file("runs.log")); }
    QStringList environmentOf(const QString &key) const
    {
        return readLines(m_dir.file("env-" + key));
    }

private:
    TempDir m_dir;
};

} // namespace Orvane::Testing
