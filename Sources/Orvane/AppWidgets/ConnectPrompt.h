#pragma once

#include <QPointer>
#include <QWidget>

namespace Orvane {

class AppState;
class EmptyState;

// The full prompt to connect an account integration, with a button to the integrations screen.
class ConnectPrompt final : public QWidget {
    Q_OBJECT

public:
    static QString title(const QString &provider);
    static QString message(const QString &provider, const QString &unlocks);

    ConnectPrompt(AppState &state, const QString &provider, const QString &unlocks, QWidget *parent = nullptr);

    EmptyState *emptyState() const { return m_empty; }

private:
    EmptyState *m_empty;
};

} // namespace Orvane
