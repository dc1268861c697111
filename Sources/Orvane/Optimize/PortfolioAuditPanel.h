#pragma once

#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Changes/ChangeCard.h"
#include <QPlainTextEdit>
#include "Optimize/PortfolioAuditStore.h"
#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QPlainTextEdit;

namespace Orvane {

class AsyncButton;
class ChangeCard;
class HButton;
class Panel;
class ThemedLabel;
namespace OptimizeParts {
class Slot;
} // namespace OptimizeParts

// "Portfolio ASO Audit": runs the evidence-based audit of one own listing, shows its health and
// notes, one card per suggested field edit with Accept, Reject and the editable proposal, the
// check of the draft staging would leave, and stages the accepted edits as one proposal shown
// on its approval card, or copies them as a draft export.
class PortfolioAuditPanel final : public QWidget {
    Q_OBJECT

public:
    PortfolioAuditPanel(AppState *state, SavedApp app, ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                        std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);
    ~PortfolioAuditPanel() override;

    PortfolioAuditStore &store() { return *m_store; }
    AsyncButton *runButton() const { return m_run; }
    AsyncButton *stageButton() const { return m_stage; }
    HButton *copyButton() const { return m_copy; }
    QPlainTextEdit *proposedEditor(const QString &id) const;
    HButton *acceptButton(const QString &id) const;
    HButton *rejectButton(const QString &id) const;
    ChangeCard *changeCard() const { return m_card; }
    // Every text the panel shows now, for tests.
    QStringList shownTexts() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderHandoff();
    void buildResults(const PortfolioAuditStore::Kept &kept);
    QWidget *suggestionCard(const AuditSuggestion &suggestion, QWidget *parent);

    PortfolioAuditStore *m_store;
    ErrorToastCenter &m_toasts;
    ErrorBanner m_banner;
    ErrorBanner m_stageBanner;
    Panel *m_panel;
    QWidget *m_handoff;
    ThemedLabel *m_handoffTerm;
    ThemedLabel *m_handoffLead;
    OptimizeParts::Slot *m_stateBlock;
    QWidget *m_results;
    OptimizeParts::Slot *m_health;
    OptimizeParts::Slot *m_notes;
    OptimizeParts::Slot *m_draftCheck;
    OptimizeParts::Slot *m_cards;
    OptimizeParts::Slot *m_actions;
    OptimizeParts::Slot *m_stageError;
    OptimizeParts::Slot *m_cardSlot;
    QPointer<AsyncButton> m_run;
    QPointer<AsyncButton> m_stage;
    QPointer<HButton> m_copy;
    QPointer<ChangeCard> m_card;
    std::map<QString, QPointer<QPlainTextEdit>> m_editors;
    std::map<QString, QPointer<HButton>> m_accepts;
    std::map<QString, QPointer<HButton>> m_rejects;
};

} // namespace Orvane
