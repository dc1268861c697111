#pragma once

#include "ClientSetup/MCPSetupService.h"
#include "Kit/ErrorToastCenter.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class HButton;
class MCPSettingsStore;

// A block of code text with its Copy button.
class MCPCodeBlock final : public QWidget {
    Q_OBJECT

public:
    MCPCodeBlock(const QString &display, std::optional<QString> copyText, bool singleLine,
                 ErrorToastCenter *toasts, QWidget *parent = nullptr);
    QString display() const { return m_display; }
    HButton *copyButton() const { return m_copy; }
    void copy();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_display;
    std::optional<QString> m_copyText;
    QPointer<ErrorToastCenter> m_toasts;
    HButton *m_copy;
};

// One AI client's card: its state and the actions that fit it.
class MCPClientCard final : public QWidget {
    Q_OBJECT

public:
    MCPClientCard(MCPClientStatus client, bool busy, std::function<void(QString)> onPlan,
                  std::function<void()> onTest, QWidget *parent = nullptr);
    const MCPClientStatus &client() const { return m_client; }
    // Shown buttons by title.
    HButton *button(const QString &title) const;
    QStringList buttonTitles() const;
    QString statusText() const;

    static QString statusLine(const MCPClientStatus &client);

private:
    MCPClientStatus m_client;
    QList<HButton *> m_buttons;
    QLabel *m_status;
};

// The review of one planned change: the file, the redacted diff, then back up and apply.
class MCPReviewSheet final : public QDialog {
    Q_OBJECT

public:
    MCPReviewSheet(const MCPSetupPlan &plan, QWidget *parent);
    const MCPSetupPlan &plan() const { return m_plan; }
    HButton *confirmButton() const { return m_confirm; }
    HButton *cancelButton() const { return m_cancel; }
    QLabel *titleLabel() const { return m_title; }
    // The notes shown between the path and the diff.
    QStringList notes() const;
    QPlainTextEdit *diff() const { return m_diff; }

    static QString title(const MCPSetupPlan &plan);
    static QString confirmTitle(const MCPSetupPlan &plan);

protected:
    // Return confirms, as the default button would; Escape cancels (the dialog's own).
    void keyPressEvent(QKeyEvent *event) override;

private:
    MCPSetupPlan m_plan;
    QLabel *m_title;
    QList<QLabel *> m_notes;
    QPlainTextEdit *m_diff;
    HButton *m_cancel;
    HButton *m_confirm;
};

// The AI clients set-up: a card per client the set-up script knows, each change reviewed as a
// diff and backed up before it is written, and snippets for setting a client up by hand.
class MCPSettingsView final : public QWidget {
    Q_OBJECT

public:
    // Without an agent beside the program the snippets are empty.
    MCPSettingsView(AppState &state, MCPSetupService service = MCPSetupService(),
                    std::optional<QString> agent = std::nullopt, QWidget *parent = nullptr);

    MCPSettingsStore *store() const { return m_store; }
    QList<MCPClientCard *> cards() const;
    AsyncButton *refreshButton() const { return m_refresh; }
    HButton *snippetsToggle() const { return m_toggle; }
    QList<MCPCodeBlock *> snippets() const { return m_blocks; }
    MCPReviewSheet *reviewSheet() const { return m_sheet; }

    static std::optional<QString> installedAgent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    void syncSheet();

    MCPSettingsStore *m_store;
    std::optional<QString> m_agent;
    AsyncButton *m_refresh = nullptr;
    QWidget *m_cardsHolder = nullptr;
    QVBoxLayout *m_cardsColumn = nullptr;
    std::vector<MCPClientStatus> m_shownClients;
    bool m_shownBusy = false;
    bool m_cardsBuilt = false;
    HButton *m_toggle = nullptr;
    QWidget *m_snippets = nullptr;
    QList<MCPCodeBlock *> m_blocks;
    QPointer<MCPReviewSheet> m_sheet;
    ErrorBanner m_banner;
    bool m_appeared = false;
};

} // namespace Orvane
