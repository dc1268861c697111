#pragma once

#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Changes/ChangeCard.h"
#include "Kit/ThemedLabel.h"
#include "Listing/DraftLintStrip.h"
#include <QLineEdit>
#include "Optimize/TargetingStore.h"
#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace Orvane {

class AsyncButton;
class ChangeCard;
class DraftLintStrip;
class HButton;
class ThemedLabel;
namespace OptimizeParts {
class Slot;
}

// The keyword targeting drafts of one research run: each listing finding with its candidate
// wordings and their evidence, the editor of the candidate under review with its live check,
// and the approval card of the proposal staged from it.
class TargetingIdeasView final : public QWidget {
    Q_OBJECT

public:
    TargetingIdeasView(AppState *state, std::int64_t appID, QString scope, JSONValue::Array rows, JSONValue context,
                       ErrorToastCenter &toasts = ErrorToastCenter::shared(), QWidget *parent = nullptr);
    ~TargetingIdeasView() override;

    TargetingStore &store() { return *m_store; }
    QLineEdit *editor() const { return m_editor; }
    AsyncButton *primaryButton() const { return m_primary; }
    HButton *reviewButton(int finding, int candidate) const;
    HButton *rejectButton(int finding, int candidate) const;
    ChangeCard *changeCard() const { return m_card; }
    // The counter under the editor: count "/" limit " " unit.
    static QString counter(const QString &field, const QString &text);

private:
    void render();

    TargetingStore *m_store;
    ErrorToastCenter &m_toasts;
    ErrorBanner m_banner;
    OptimizeParts::Slot *m_findings;
    OptimizeParts::Slot *m_editorSlot;
    OptimizeParts::Slot *m_errorSlot;
    OptimizeParts::Slot *m_cardSlot;
    QPointer<QLineEdit> m_editor;
    QPointer<ThemedLabel> m_counter;
    QPointer<ThemedLabel> m_delta;
    QPointer<ThemedLabel> m_stagedNote;
    QPointer<ThemedLabel> m_connectNote;
    QPointer<DraftLintStrip> m_lint;
    QPointer<AsyncButton> m_primary;
    QPointer<ChangeCard> m_card;
    std::map<std::pair<int, int>, QPointer<HButton>> m_reviews;
    std::map<std::pair<int, int>, QPointer<HButton>> m_rejects;
};

} // namespace Orvane
