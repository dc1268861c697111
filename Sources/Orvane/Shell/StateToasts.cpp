/*
 * Forwards each toast request of the root state to the toast centre as an error toast; once the
 * centre has been destroyed, requests are dropped.
 */
#include "Shell/StateToasts.h"

#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"

namespace Orvane {

StateToasts::StateToasts(AppState &root, ErrorToastCenter &center, QObject *parent)
    : QObject(parent), m_center(&center)
{
    connect(&root, &AppState::toastRequested, this,
            [this](const QString &message, const AppState::ToastOptions &options) {
                if (m_center)
                    m_center->show(message, options.retry, ToastKind::Error, options.presentation);
            });
}

} // namespace Orvane
