#include "Kit/AsyncButton.h"

#include "Kit/ErrorToastCenter.h"
#include "Support/Completion.h"

namespace Orvane {

AsyncButton::AsyncButton(const QString &title, Action action, Kind kind, QWidget *parent)
    : HButton(title, kind, parent), m_action(std::move(action)), m_center(&ErrorToastCenter::shared())
{
    connect(this, &QAbstractButton::clicked, this, &AsyncButton::start);
}

AsyncButton::AsyncButton(Icon symbol, Action action, Kind kind, QWidget *parent)
    : HButton(symbol, kind, parent), m_action(std::move(action)), m_center(&ErrorToastCenter::shared())
{
    connect(this, &QAbstractButton::clicked, this, &AsyncButton::start);
}

void AsyncButton::setToastCenter(ErrorToastCenter *center)
{
    m_center = center;
}

void AsyncButton::start()
{
    if (m_running || !m_action)
        return;
    m_running = true;
    setBusy(true);
    Async::detach(perform(this, m_action, m_center));
}

QCoro::Task<> AsyncButton::perform(QPointer<AsyncButton> button, Action action,
                                   QPointer<ErrorToastCenter> center)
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
        button->m_running = false;
        button->setBusy(false);
        emit button->finished();
    }
    if (failure && center) {
        // Again through the button while it exists, so the second run shows its loading look.
        center->showError(failure, [button, action, center] {
            if (button)
                button->start();
            else
                Async::detach(perform(nullptr, action, center));
        });
    }
}

} // namespace Orvane
