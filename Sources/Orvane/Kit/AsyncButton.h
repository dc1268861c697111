#pragma once

#include "Kit/HButton.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace Orvane {

// A button that runs an asynchronous action: a click starts it unless it is already running,
// and the button shows its loading look until the action ends. The run is not tied to the
// button: it goes on when the button is destroyed. An error the action lets escape is shown as
// an error toast with "Try again" (a cancellation is dropped quietly), and the button is idle
// again either way. The action is a function making the task, because a task starts the moment
// it is made and so could not be refused while the previous run goes on.
class AsyncButton final : public HButton {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    AsyncButton(const QString &title, Action action, Kind kind = Kind::Secondary,
                QWidget *parent = nullptr);
    AsyncButton(Icon symbol, Action action, Kind kind = Kind::Icon, QWidget *parent = nullptr);

    void setAction(Action action) { m_action = std::move(action); }

    bool isRunning() const { return m_running; }
    // What a click does.
    void start();

signals:
    void finished();

private:
    static QCoro::Task<> perform(QPointer<AsyncButton> button, Action action);

    Action m_action;
    bool m_running = false;
};

} // namespace Orvane
