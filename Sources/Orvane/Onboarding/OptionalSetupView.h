#pragma once

#include "Kit/Icons.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Orvane {

class AppState;
class HButton;
class IntegrationSetupView;

// The first run's last step: further connections, all optional. App Store Connect is set up
// right here; the AI provider and the AI clients open their screens once the flow is left.
class OptionalSetupView final : public QWidget {
    Q_OBJECT

public:
    OptionalSetupView(AppState &state, std::function<void()> onFinish, QWidget *parent = nullptr);

    // The App Store Connect form while it is open.
    IntegrationSetupView *connectForm() const { return m_form; }
    void toggleConnectForm();
    void openAIProvider();
    void openAIClients();
    HButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *row(Icon icon, const QString &title, const QString &detail,
                 std::function<void()> action);

    QPointer<AppState> m_state;
    std::function<void()> m_onFinish;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_connectRow = nullptr;
    IntegrationSetupView *m_form = nullptr;
    HButton *m_done = nullptr;
};

} // namespace Orvane
