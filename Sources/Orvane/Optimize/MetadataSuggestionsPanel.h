#pragma once

#include "Kit/HButton.h"
#include "Kit/ThemedLabel.h"
#include "Optimize/TargetingIdeasView.h"
#include <QLineEdit>
#include "Optimize/SuggestionsStore.h"
#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace Orvane {

class HButton;
class TargetingIdeasView;
class ThemedLabel;
namespace OptimizeParts {
class Slot;
}

// "Improve my ASO": researches the listing against its comparison set for the storefront and a
// chosen listing locale, with progress and cancellation, and shows what it compared with, the
// keyword targeting drafts, the guidance and the words competitors use that the app does not.
class MetadataSuggestionsPanel final : public QWidget {
    Q_OBJECT

public:
    MetadataSuggestionsPanel(AppState *state, SavedApp app, ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                             QWidget *parent = nullptr);
    ~MetadataSuggestionsPanel() override;

    SuggestionsStore &store() { return *m_store; }
    TargetingIdeasView *targeting() const { return m_targeting; }
    QLineEdit *localeField() const { return m_locale; }
    HButton *cancelButton() const { return m_cancel; }
    // The guidance links on screen.
    QList<QUrl> shownLinks() const { return m_links; }
    QStringList shownTexts() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QString autoKey() const;

    SuggestionsStore *m_store;
    ErrorToastCenter &m_toasts;
    ErrorBanner m_banner;
    OptimizeParts::Slot *m_loading;
    QWidget *m_content;
    QLineEdit *m_locale;
    HButton *m_improve;
    QPointer<HButton> m_cancel;
    ThemedLabel *m_storefrontLine;
    ThemedLabel *m_cancelledLine;
    ThemedLabel *m_researchedLine;
    ThemedLabel *m_dataLine;
    OptimizeParts::Slot *m_basis;
    OptimizeParts::Slot *m_targetingSlot;
    OptimizeParts::Slot *m_guidance;
    OptimizeParts::Slot *m_gaps;
    QPointer<TargetingIdeasView> m_targeting;
    QList<QUrl> m_links;
    QString m_lastAutoKey;
};

} // namespace Orvane
