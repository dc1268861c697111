#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/Exporter.h"
#include "Localize/LocalizationStore.h"
#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeSection.h"
#include "State/Models/SavedApp.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace Orvane {

class AppState;
class ChangeStore;
class LocalizeStep;
class HButton;
class ThemedLabel;

// The steps' frame: pills for the three steps and a close button, the step's title and text,
// the scrolling step area and the footer that moves between steps. Window-modal, a
// sheet of 920 by 660 over the window.
class LocalizeStepModal final : public QDialog {
    Q_OBJECT

public:
    LocalizeStepModal(AppState *state, LocalizationStore &store, std::int64_t appID, LocalizeSection section,
                      QWidget *window, ChangeStore *changes = nullptr);
    ~LocalizeStepModal() override;

    LocalizationStore &store() const { return *m_store; }
    AppState *state() const;
    std::int64_t appID() const { return m_appID; }
    QString appName() const;
    ChangeStore *changes() const;
    LocalizeFlow &flow() { return m_flow; }
    LocalizeStep *step() const;
    // The step's language list: targets, then drafted locales, then the run's, each once.
    QStringList languageCodes() const;
    QString selectedLocale() const;
    void setSelectedLocale(const QString &code);
    // Whether an AI connection can draft (tests replace the check).
    bool aiReady() const;
    void setAIReady(std::function<bool()> ready) { m_aiReady = std::move(ready); }
    bool hasEngine() const;

    void saveShortlist();
    void copy(const LocalizationAPI::LocDraftRow &row);
    QCoro::Task<> addOrApprove(QStringList locales);
    // After an approval: the first other language not yet staged, else the send step.
    void advance(const QString &from);
    // Asks before replacing a saved translation with a new run.
    void askToRecreate(const QString &locale);
    QDialog *recreateQuestion() const;
    void openAISettings();

    LocalizeSection section() const { return m_section; }
    void setSection(LocalizeSection section);
    HButton *pill(int step) const { return m_pills.at(std::size_t(step - 1)); }
    HButton *nextButton() const { return m_next; }
    HButton *backButton() const { return m_back; }
    void refresh();

signals:
    void sectionChanged(LocalizeSection section);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildStep();
    void selectFirstLanguage();

    QPointer<AppState> m_state;
    QPointer<LocalizationStore> m_store;
    std::int64_t m_appID = 0;
    LocalizeSection m_section = LocalizeSection::Markets;
    ErrorBanner m_banner;
    std::vector<HButton *> m_pills;
    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_description = nullptr;
    QVBoxLayout *m_stepLayout = nullptr;
    QWidget *m_stepArea = nullptr;
    QPointer<LocalizeStep> m_stepView;
    QPointer<ChangeStore> m_changes;
    LocalizeFlow m_flow;
    QString m_selectedLocale;
    std::function<bool()> m_aiReady;
    QPointer<QDialog> m_question;
    bool m_refreshing = false;
    ThemedLabel *m_left = nullptr;
    ThemedLabel *m_right = nullptr;
    HButton *m_back = nullptr;
    HButton *m_next = nullptr;
};

} // namespace Orvane
