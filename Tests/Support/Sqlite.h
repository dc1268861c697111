#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Orvane::Testing {

// A small real SQLite connection for building and reading test databases.
class Sqlite {
public:
    explicit Sqlite(const QString &path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Sqlite() { sqlite3_close_v2(m_db); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // The first column of the first row, as text ("" when there is none).
    std::string scalar(const std::string &sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3 *m_db = nullptr;
};

// A database with one table "t" and `rows` more rows in it, closed again (rollback-journal mode).
inline void makeDatabase(const QString &path, int rows, const std::string &tag = "row")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Sqlite db(path);
    db.exec("CREATE TABLE IF NOT EXISTS t(v TEXT)");
    for (int i = 0; i < rows; ++i)
        db.exec("INSERT INTO t VALUES('" + tag + std::to_string(i) + "')");
}

inline int rowCount(const QString &path)
{
    Sqlite db(path, SQLITE_OPEN_READONLY);
    return std::stoi(db.scalar("SELECT count(*) FROM t"));
}

} // namespace Orvane::Testing
