#pragma once

#include "Localize/LocalizeStep.h"
#include "Localize/TranslationEditor.h"

#include <QAbstractButton>
#include <QPointer>

#include <map>
#include <vector>

class QVBoxLayout;

namespace Orvane {

class FlowLayout;
class HButton;
class LocalizeStepModal;
class ThemedLabel;
class TranslationEditor;

// Step 2: the picked languages as chips with their run state, creating the missing
// translations, the run's progress, and below the review panel of the selected language.
class TranslateStep final : public LocalizeStep {
    Q_OBJECT

public:
    TranslateStep(LocalizeStepModal &modal, QWidget *parent);
    void refresh() override;

    QAbstractButton *chip(const QString &code) const;
    HButton *createButton() const { return m_create; }
    HButton *stopButton() const { return m_stop; }
    QString statusText() const;
    TranslationEditor *editor() const { return m_editor; }
    // What the review panel shows when it is not the editor: its texts, top to bottom.
    QStringList panelTexts() const;
    HButton *tryAgainButton() const { return m_tryAgain; }
    HButton *settingsButton() const { return m_settings; }
    // The line under the chips that explains the competitors' icons; none without competitors.
    QWidget *competitorNote() const;

private:
    // A language's chip, kept while what it shows but the selection stays the same (`look`).
    struct PooledChip {
        QAbstractButton *button = nullptr;
        ThemedLabel *name = nullptr;
        QString look;
    };

    void showChips();
    void showStatus();
    void showReview();
    void dropEditor();
    void dropPanel();
    QAbstractButton *chipFor(const QString &code);
    PooledChip makeChip(const QString &code, const QString &look);
    // The review panel's content for `texts`; no language: the welcome.
    QWidget *panelContent(const QString &selected, const QStringList &texts, bool failed, bool offersSettings);

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_chipFlow = nullptr;
    std::vector<QWidget *> m_chipSkeletons;
    HButton *m_change = nullptr;
    QStringList m_chipOrder;
    std::map<QString, PooledChip> m_chipPool;
    QWidget *m_status = nullptr;
    QString m_statusKey;
    QWidget *m_reviewBox = nullptr;
    QVBoxLayout *m_review = nullptr;
    std::map<QString, QAbstractButton *> m_chipButtons;
    HButton *m_create = nullptr;
    HButton *m_stop = nullptr;
    HButton *m_tryAgain = nullptr;
    HButton *m_settings = nullptr;
    QString m_statusText;
    QStringList m_panelTexts;
    QPointer<TranslationEditor> m_editor;
    QWidget *m_panel = nullptr;
    QString m_panelKey;
    QWidget *m_competitorNote = nullptr;
};

} // namespace Orvane
