/*
 * Stands in for the live account check and records what the user was told, so tests can assert
 * both without a network. The validator hands out a function that shares its call list and answer
 * with the validator object, so a test can change the answer or read the calls after a store has
 * taken the function. The toast log listens to a centre from construction to destruction and must
 * not outlive it.
 */
#pragma once

#include "AppState/StateTestSupport.h"
#include "Integrations/IntegrationValidator.h"
#include "Kit/ErrorToastCenter.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationError.h"
#include "Settings/IntegrationSetupStore.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// A live check that answers as told and remembers what it was asked.
struct ScriptedValidator {
    struct Call {
        IntegrationFieldMap values;
        IntegrationProvider provider;
        std::optional<qint64> expectedAppID;
    };
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    // Answers a call; throws to fail it.
    std::shared_ptr<std::function<IntegrationCheckResult(const Call &)>> answer =
        std::make_shared<std::function<IntegrationCheckResult(const Call &)>>(
            [](const Call &) { return IntegrationCheckResult{"Test account", {}}; });

    IntegrationSetupStore::Validate validate() const
    {
        return [calls = calls, answer = answer](IntegrationFieldMap values, IntegrationProvider provider,
                                                std::optional<qint64> expected) {
            return check(calls, answer, std::move(values), provider, expected);
        };
    }

private:
    // A static coroutine with parameters by value: they live in its frame, whereas captures of a
    // coroutine lambda would vanish with the lambda.
    static QCoro::Task<IntegrationCheckResult>
    check(std::shared_ptr<std::vector<Call>> calls,
          std::shared_ptr<std::function<IntegrationCheckResult(const Call &)>> answer, IntegrationFieldMap values,
          IntegrationProvider provider, std::optional<qint64> expected)
    {
        // Recorded before answering, so a call whose answer throws is still listed.
        calls->push_back({std::move(values), provider, expected});
        co_return (*answer)(calls->back());
    }
};

// The toasts a centre showed, by the text they were asked for.
struct ToastLog {
    explicit ToastLog(ErrorToastCenter &center)
    {
        m_connection = QObject::connect(&center, &ErrorToastCenter::toastChanged, &center, [this, &center] {
            const auto &toast = center.toast();
            // A toast shown again only restarts its time; one moving in is reported once.
            if (toast && toast->id != m_last) {
                m_last = toast->id;
                shown.push_back({toast->source, toast->kind});
            }
        });
    }
    // The connection's context is the centre, not this log, and its handler captures this; left
    // connected, it would write into a destroyed object.
    ~ToastLog() { QObject::disconnect(m_connection); }
    ToastLog(const ToastLog &) = delete;
    ToastLog &operator=(const ToastLog &) = delete;
    std::vector<std::pair<QString, ToastKind>> shown;
    QStringList texts(ToastKind kind) const
    {
        QStringList out;
        for (const auto &[text, shownKind] : shown)
            if (shownKind == kind)
                out.append(text);
        return out;
    }

private:
    QMetaObject::Connection m_connection;
    // Starts null, so the first toast counts as new. Clearing shown leaves it set, so a toast
    // still on screen is not recorded twice.
    QUuid m_last;
};

} // namespace Orvane::Testing
