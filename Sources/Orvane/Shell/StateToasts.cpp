#include "Shell/StateToasts.h"

#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"

namespace Orvane {

StateToasts::StateToasts(AppState &root, ErrorToastCenter &center, QObject *parent)
    : QObject(parent), m_root(&root), m_center(&center)
{
    follow(root);
    followContexts();
    connect(&root, &AppState::changed, this, [this](AppState::Changes what) {
        if (what.testFlag(AppState::Change::Apps))
            followContexts();
    });
}

void StateToasts::followContexts()
{
    if (!m_root)
        return;
    for (const auto &[id, state] : m_root->contexts()) {
        if (state)
            follow(*state);
    }
}

void StateToasts::follow(AppState &state)
{
    if (m_followed.contains(&state))
        return;
    m_followed.insert(&state);
    connect(&state, &QObject::destroyed, this, [this, key = &state] { m_followed.remove(key); });
    connect(&state, &AppState::toastRequested, this,
            [this](const QString &message, const AppState::ToastOptions &options) {
                if (m_center)
                    m_center->show(message, options.retry, ToastKind::Error, options.presentation);
            });
}

} // namespace Orvane
