/*
 * Runs a coroutine action per click and reports its failure as a toast. start() refuses
 * overlapping runs, and perform() owns all it needs, so a run can outlast the button.
 */
#include "Kit/AsyncButton.h"

#include "Kit/ErrorToastCenter.h"
#include "Support/Completion.h"

namespace Orvane {

AsyncButton::AsyncButton(const QString &title, Action action, Kind kind, QWidget *parent)
    : HButton(title, kind, parent), m_action(std::move(action))
{
    connect(this, &QAbstractButton::clicked, this, &AsyncButton::start);
}

AsyncButton::AsyncButton(Icon symbol, Action action, Kind kind, QWidget *parent)
    : HButton(symbol, kind, parent), m_action(std::move(action))
{
    connect(this, &QAbstractButton::clicked, this, &AsyncButton::start);
}

void AsyncButton::start()
{
    if (m_running || !m_action)
        return;
    // Set before the task is made, since it starts at once and may even finish inside the call
    // below.
    m_running = true;
    setBusy(true);
    Async::detach(perform(this, m_action));
}

// Static, with a guarded pointer and its own copy of the action: the frame touches no member after
// the button has gone, and setAction() during a run leaves that run alone.
QCoro::Task<> AsyncButton::perform(QPointer<AsyncButton> button, Action action)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> run = action();
        co_await run;
    } catch (const CancellationError &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (button) {
        // Idle again before `finished` is emitted, so a slot may call start() straight away.
        button->m_running = false;
        button->setBusy(false);
        emit button->finished();
    }
    if (failure) {
        // Again through the button while it exists, so the second run shows its loading look.
        ErrorToastCenter::shared().showError(failure, [button, action] {
            if (button)
                button->start();
            else
                Async::detach(perform(nullptr, action));
        });
    }
}

} // namespace Orvane
