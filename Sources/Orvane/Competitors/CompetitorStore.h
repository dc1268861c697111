#pragma once

#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

namespace Orvane {

class AppState;

// What the competitor views' stores share: the way to the engine (the application state's
// gateway, which a test may stand in for) and one `changed()` per event-loop turn.
class CompetitorStore : public QObject {
    Q_OBJECT

public:
    // One engine tool call; it takes its arguments by value.
    using Call = std::function<QCoro::Task<JSONValue>(QString tool, JSONValue::Object arguments)>;

    // Calls through the state's gateway while the state lives.
    static Call gatewayOf(AppState &state);
    // A failure's own description, the text the views show (and word through UserFacingError).
    static QString failureText(const std::exception_ptr &failure);

    AppState *state() const;

signals:
    void changed();

protected:
    CompetitorStore(AppState &state, Call call, QObject *parent);

    // Schedules `changed()` for the end of this turn, once however often it is called.
    void markChanged();
    const Call &call() const { return m_call; }

private:
    static QCoro::Task<JSONValue> through(QPointer<AppState> state, QString tool, JSONValue::Object arguments);

    QPointer<AppState> m_state;
    Call m_call;
    bool m_changePending = false;
};

} // namespace Orvane
