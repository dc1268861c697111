/*
 * Backs the callbacks of an AIKeyStore with two plain maps that a test can fill beforehand and
 * inspect afterwards.
 */
#pragma once

#include "AI/AIKeyStore.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace Orvane::Testing {

// A key store over an in-memory account table and a fixed environment.
struct FakeKeys {
    std::map<QString, QByteArray> accounts;
    std::map<QString, QString> variables;

    AIKeyStore store()
    {
        // The callbacks hold `this`, so the FakeKeys must outlive the store and must not be moved;
        // a later change to either map shows in stores already handed out.
        return AIKeyStore{
            [this](const QString &account) -> std::optional<QByteArray> {
                const auto found = accounts.find(account);
                if (found == accounts.end())
                    return std::nullopt;
                return found->second;
            },
            [this](const QByteArray &data, const QString &account) { accounts[account] = data; },
            [this](const QString &account) { accounts.erase(account); },
            [this] { return variables; }};
    }
};

} // namespace Orvane::Testing
