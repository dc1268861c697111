#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Orvane {

class AppState;
class AsyncButton;
class HButton;
class ProductProfileStore;
class ThemedLabel;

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

    QWidget *m_loading;
    ThemedLabel *m_summary;
    QWidget *m_mechanic;
    ThemedLabel *m_mechanicText;
    QWidget *m_terms;
    ThemedLabel *m_termsText;
    ThemedLabel *m_origin;
    ThemedLabel *m_caption;
    HButton *m_edit;
    AsyncButton *m_again;
};

} // namespace Orvane
