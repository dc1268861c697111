#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Orvane {

class AppState;
class ProductProfileStore;

// The "What your app does" card: the selected app's product profile, "Edit" or "Describe My
// App" (the editor sheet) and "Read Listing Again".
class ProductProfileCard final : public QWidget {
    Q_OBJECT

public:
    ProductProfileCard(AppState &state, std::function<void()> onChange, QWidget *parent = nullptr);

    ProductProfileStore *store() const { return m_store; }
    // Opens the editor sheet (the Edit / Describe My App button).
    void edit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QPointer<AppState> m_state;
    ProductProfileStore *m_store;
    QWidget *m_body;
    ErrorBanner m_banner;
};

} // namespace Orvane
