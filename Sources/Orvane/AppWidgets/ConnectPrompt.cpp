/*
 * Fills itself with one empty-state panel whose texts are built from the provider's name and the
 * unlocks text, and whose button routes the application to its integrations screen.
 */
#include "AppWidgets/ConnectPrompt.h"

#include "Kit/EmptyState.h"
#include "State/AppState.h"

#include <QBoxLayout>

namespace Orvane {

QString ConnectPrompt::title(const QString &provider)
{
    return QStringLiteral("Connect ") + provider;
}

QString ConnectPrompt::message(const QString &provider, const QString &unlocks)
{
    // The unlocks text comes first and gets no punctuation added, so it should bring its own full
    // stop; a blank line parts it from the fixed sentence.
    return unlocks + QStringLiteral("\n\nOptional. Your keys stay on this computer and requests go straight to ")
           + provider + QStringLiteral(".");
}

ConnectPrompt::ConnectPrompt(AppState &state, const QString &provider, const QString &unlocks, QWidget *parent)
    : QWidget(parent)
{
    // The button can outlive the state; the guarded pointer then makes a click do nothing.
    QPointer<AppState> target(&state);
    m_empty = new EmptyState({.symbol = Icon::Link,
                              .title = title(provider),
                              .message = message(provider, unlocks),
                              .actionTitle = QStringLiteral("Open Integrations"),
                              .action = [target] {
                                  if (target)
                                      target->navigation().setRoute(Route::Integrations);
                              }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}

} // namespace Orvane
