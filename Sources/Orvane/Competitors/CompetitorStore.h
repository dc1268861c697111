#pragma once

#include "EngineAPI/EngineCall.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"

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
    // What the typed calls of a store's coroutines go through.
    using Ref = EngineRequests::SenderRef;

    AppState *state() const;

signals:
    void changed();

protected:
    CompetitorStore(AppState &state, QObject *parent);

    // Schedules `changed()` for the end of this turn, once however often it is called.
    void markChanged() { m_notifier.notify(); }
    Ref call() const { return m_call; }
    // The state's request owner, for the reads it shares between stores; none once it is gone.
    QPointer<EngineRequests> sharedRequests() const { return m_shared; }
    ChangeNotifier &notifier() { return m_notifier; }

private:
    QPointer<AppState> m_state;
    // What the store sends ends with it; a change already sent goes on.
    EngineRequests::Sender m_call;
    QPointer<EngineRequests> m_shared;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
};

} // namespace Orvane
