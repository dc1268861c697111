#pragma once

#include "Localize/LocalizeFlow.h"
#include "Localize/TranslationEditor.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class ChangeCard;
class FlowLayout;
class HButton;
class HField;
class LocalizeStepModal;
class ThemedLabel;
class TranslationEditor;

// One step's content inside the step modal; redrawn from the store on every refresh.
class LocalizeStep : public QWidget {
    Q_OBJECT

public:
    LocalizeStep(LocalizeStepModal &modal, QWidget *parent);
    virtual void refresh() = 0;

protected:
    // Deletes every item of `layout` (its widgets later, so a pressed button may finish).
    static void clear(QVBoxLayout *layout);
    LocalizeStepModal &m_modal;
};

// Step 1: tick the languages to translate into; every tick is saved as the shortlist.
class MarketsStep final : public LocalizeStep {
    Q_OBJECT

public:
    MarketsStep(LocalizeStepModal &modal, QWidget *parent);
    void refresh() override;
    HField *search() const { return m_search; }
    HButton *pickAllButton() const { return m_pickAll; }
    HButton *clearButton() const { return m_clear; }
    // The codes of the rows shown, per group title, in order.
    const std::vector<std::pair<QString, QStringList>> &groups() const { return m_groups; }
    QAbstractButton *row(const QString &code) const;
    HButton *showMoreButton() const { return m_showMore; }
    QString summaryText() const;

private:
    void toggle(const QString &code);
    void picksChanged();
    QWidget *marketRow(const LocalizationAPI::LocaleInfo &info, QWidget *parent);
    void addGroup(const QString &title, const std::optional<QString> &note,
                  const std::vector<LocalizationAPI::LocaleInfo> &rows);

    QWidget *m_controls = nullptr;
    HField *m_search = nullptr;
    HButton *m_pickAll = nullptr;
    HButton *m_clear = nullptr;
    ThemedLabel *m_summary = nullptr;
    QVBoxLayout *m_list = nullptr;
    HButton *m_showMore = nullptr;
    std::vector<std::pair<QString, QStringList>> m_groups;
    std::map<QString, QAbstractButton *> m_rows;
};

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
    QWidget *competitorNote() const { return m_competitorNote; }

private:
    void buildChips();
    void buildStatus();
    void buildReview();
    void dropEditor();

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_chipFlow = nullptr;
    QWidget *m_status = nullptr;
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

// Step 3: the ready translations (copy each, prepare them as proposals) and the proposals'
// approval cards.
class SendStep final : public LocalizeStep {
    Q_OBJECT

public:
    SendStep(LocalizeStepModal &modal, QWidget *parent);
    void refresh() override;

    AsyncButton *prepareButton() const { return m_prepare; }
    QStringList readyLocales() const { return m_ready; }
    HButton *copyButton(const QString &locale) const;
    QString proposalsTitle() const;
    std::vector<ChangeCard *> cards() const;
    bool showsNotice() const;
    bool showsEmpty() const;

private:
    QWidget *m_notice = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_readyPanel = nullptr;
    QVBoxLayout *m_readyLines = nullptr;
    QWidget *m_readyTag = nullptr;
    AsyncButton *m_prepare = nullptr;
    QWidget *m_proposals = nullptr;
    QVBoxLayout *m_cardList = nullptr;
    QLabel *m_proposalsTitle = nullptr;
    QWidget *m_empty = nullptr;
    HButton *m_goTranslate = nullptr;
    QStringList m_ready;
    QStringList m_cardIDs;
    std::map<QString, HButton *> m_copyButtons;
    std::vector<QPointer<ChangeCard>> m_cards;
};

} // namespace Orvane
