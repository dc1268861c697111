#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace Orvane::Testing {

// A fresh temporary folder that disappears with the test.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    QByteArray m_previous;
    bool m_hadValue;
};

// Where the tests find the checkout and the staged install layout.
QString sourceRoot();
QString stageDir();

} // namespace Orvane::Testing
