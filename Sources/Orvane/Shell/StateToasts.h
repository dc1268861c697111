#pragma once

#include <QObject>
#include <QPointer>

namespace Orvane {

class AppState;
class ErrorToastCenter;

// Shows the toasts the root state asks for (`toastRequested`, which carries every app state's
// requests as well) through the toast centre, with their own wording and "Try again" action.
class StateToasts final : public QObject {
    Q_OBJECT

public:
    StateToasts(AppState &root, ErrorToastCenter &center, QObject *parent = nullptr);

private:
    QPointer<ErrorToastCenter> m_center;
};

} // namespace Orvane
