#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace Orvane {

// The agent's log, logs/agent.log: one "<UTC time> <text>" line per event. The application and
// several agents may write at once, so each line goes out in one O_APPEND write, and the file is
// only ever cut back (to its last 100,000 characters once it passes 200,000) under
// "agent.log.lock", which every writer takes around its append.
class AgentLog final {
public:
    static constexpr qsizetype capCharacters = 200'000;
    static constexpr qsizetype keptCharacters = 100'000;

    using Clock = std::function<QDateTime()>;

    // `path` empty: agent.log in the data directory's logs folder, looked up at each record.
    explicit AgentLog(QString path = {}, Clock now = {});

    QString path() const;
    QString lockPath() const { return path() + QStringLiteral(".lock"); }

    // Appends one record, redacted (Redactor::redact); never fails towards its caller.
    void record(const QString &text) const;

    // "2026-12-17T00:03:38Z <text>\n".
    static QByteArray line(const QDateTime &when, const QString &text);

private:
    void trimIfNeeded(const QString &file) const;

    QString m_path;
    Clock m_now;
};

} // namespace Orvane
