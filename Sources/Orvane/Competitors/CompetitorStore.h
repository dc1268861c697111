#pragma once

#include "EngineAPI/EngineCall.h"
#include "State/ChangeNotifier.h"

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
    // What carries the typed calls to the engine.
    using Call = EngineCaller;

    AppState *state() const;

signals:
    void changed();

protected:
    // Without a caller of its own the store calls through the state's.
    CompetitorStore(AppState &state, Call call, QObject *parent);

    // Schedules `changed()` for the end of this turn, once however often it is called.
    void markChanged() { m_notifier.notify(); }
    const Call &call() const { return m_call; }
    ChangeNotifier &notifier() { return m_notifier; }

private:
    QPointer<AppState> m_state;
    Call m_call;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
};

} // namespace Orvane
