#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

namespace Orvane {

class AppState;
class ErrorToastCenter;

// Shows the toasts the root state and every app state ask for (`toastRequested`) through the
// toast centre, with their own wording and "Try again" action; app states made later in the run
// are picked up as they appear.
class StateToasts final : public QObject {
    Q_OBJECT

public:
    StateToasts(AppState &root, ErrorToastCenter &center, QObject *parent = nullptr);

private:
    void follow(AppState &state);
    void followContexts();

    QPointer<AppState> m_root;
    QPointer<ErrorToastCenter> m_center;
    QSet<const AppState *> m_followed;
};

} // namespace Orvane
