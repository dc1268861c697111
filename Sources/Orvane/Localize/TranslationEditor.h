#pragma once

#include "Localize/LocalizationStore.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QAction;
class QMenu;

namespace Orvane {

class AsyncButton;
class DraftLintStrip;
class HButton;
class LocalizeStepModal;
class ThemedLabel;
class TranslationCell;

// One language's translation beside its source text, field by field, with live checks, the
// actions menu (create again, set aside, restore), the listing checks' summary and the row of
// actions that copies it, moves on or marks it ready to send. Built once per language and
// updated in place, so the cells keep their typed text and focus.
class TranslationEditor final : public QWidget {
    Q_OBJECT

public:
    using Field = LocalizationRules::Field;
    TranslationEditor(LocalizeStepModal &modal, QString locale, QWidget *parent);

    // The placeholder in the editor's shape, read as one element named `label`.
    static QWidget *skeleton(const QString &label, QWidget *parent);

    const QString &locale() const { return m_locale; }
    void refresh();

    TranslationCell *cell(Field field) const { return m_cells.at(field); }
    QString sourceText(Field field) const;
    QString columnHeader() const;
    QString summaryText() const;
    QString savingText() const;
    QStringList notices() const;
    bool moreFieldsOpen() const;
    bool researchOpen() const;
    bool hasResearch() const;
    HButton *summaryButton() const { return m_summaryButton; }
    HButton *copyButton() const { return m_copy; }
    HButton *nextButton() const { return m_next; }
    HButton *goToSendButton() const { return m_goToSend; }
    AsyncButton *markReadyButton() const { return m_markReady; }
    QAction *recreateAction() const { return m_recreate; }
    QAction *statusAction() const { return m_status; }

private:
    QWidget *fieldRow(Field field, QWidget *parent);
    void markReady();

    LocalizeStepModal &m_modal;
    QString m_locale;
    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_left = nullptr;
    std::map<Field, TranslationCell *> m_cells;
    std::map<Field, ThemedLabel *> m_sources;
    HButton *m_moreToggle = nullptr;
    QWidget *m_moreBody = nullptr;
    ThemedLabel *m_passes = nullptr;
    HButton *m_summaryButton = nullptr;
    ThemedLabel *m_saving = nullptr;
    QWidget *m_research = nullptr;
    HButton *m_researchToggle = nullptr;
    QWidget *m_researchBody = nullptr;
    DraftLintStrip *m_lint = nullptr;
    ThemedLabel *m_notes = nullptr;
    QWidget *m_stagedNotice = nullptr;
    QWidget *m_rejectedNotice = nullptr;
    HButton *m_copy = nullptr;
    HButton *m_next = nullptr;
    HButton *m_goToSend = nullptr;
    AsyncButton *m_markReady = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_recreate = nullptr;
    QAction *m_status = nullptr;
};

} // namespace Orvane
