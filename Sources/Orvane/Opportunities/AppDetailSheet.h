/*
 * Declares a dialog for one app, whose id is fixed at construction and whose data comes from the
 * store behind store(). The failure and content widgets start out null, so anyone calling
 * failure() or content() must be ready for a null pointer.
 */
#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppDetailStore;
class AppState;

// The store-app detail sheet, window-modal, with its own toast host.
class AppDetailSheet final : public QDialog {
    Q_OBJECT

public:
    AppDetailSheet(AppState &state, std::int64_t appID, QWidget *parent = nullptr);
    AppDetailStore *store() const { return m_store; }
    // Present once the listing is shown.
    QWidget *content() const { return m_content; }
    QWidget *failure() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void build();

    // Guarded pointer: it turns null if the state is destroyed first, so test it before use.
    QPointer<AppState> m_state;
    AppDetailStore *m_store;
    ErrorToastCenter *m_toasts;
    QWidget *m_column;
    QWidget *m_skeleton;
    QWidget *m_failure = nullptr;
    QWidget *m_content = nullptr;
    std::optional<QString> m_failureText;
    bool m_started = false;
    ErrorBanner m_banner;
};

} // namespace Orvane
