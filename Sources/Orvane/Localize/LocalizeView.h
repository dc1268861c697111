#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/Exporter.h"
#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizationStore.h"
#include "State/Models/SavedApp.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace Orvane {

class AppState;
class BentoTile;
class ChangeStore;
class LocalizeStep;
class EmptyState;
class HButton;
class SmallTile;
class ThemedLabel;

enum class LocalizeSection { Home, Markets, Translate, Send };

// The texts the workspace derives from the store, computed afresh on every read.
namespace LocalizeText {
QString statusLabel(const LocalizationAPI::LocaleInfo &info);
QString reachText(const LocalizationAPI::LocaleInfo &info);
QString isoLanguage(const QString &code);
// The emoji flag of a two-letter storefront code; "" for anything else.
QString flag(const QString &country);
} // namespace LocalizeText

struct LocalizeSummary {
    QStringList languageCodes;
    QStringList readyToSend;
    int readyCount = 0;
    int waitingApproval = 0;
    bool allStagedApplied = false;
    bool stepTwoDone = false;
    QString marketsStatus;
    QString translateStatus;
    QString sendStatus;

    // `changes`: the current versions of the staged changes, when the screen holds them.
    static LocalizeSummary of(const LocalizationStore &store, const ChangeStore *changes = nullptr);
    // Up to three names, then " +N more".
    static QString names(const LocalizationStore &store, const QStringList &codes);
};

class LocalizeStepModal;

// The Localize tab: the home of three numbered steps (markets, translate, send), the tool tiles
// (glossary, history, export) and the example card; each step opens in a modal sized to the window.
class LocalizeView final : public QWidget {
    Q_OBJECT

public:
    LocalizeView(AppState &state, LocalizationStore *store, QWidget *parent = nullptr);
    ~LocalizeView() override;

    LocalizationStore &store() const { return *m_store; }
    LocalizeSection section() const { return m_section; }
    void setSection(LocalizeSection section);
    LocalizeStepModal *modal() const { return m_modal; }
    BentoTile *tile(int step) const { return m_tiles.at(std::size_t(step - 1)); }
    SmallTile *exportTile() const { return m_export; }
    SmallTile *glossaryTile() const { return m_glossary; }
    // Replaces the export's file dialogs (tests).
    void setExportPanels(Exporter::Panels panels) { m_panels = std::move(panels); }
    void exportDrafts(bool csv);
    ChangeStore &changes() const { return *m_changes; }
    const std::vector<CompetitorLanguage> &competitorLanguages() const { return m_competitorLanguages; }
    void setCompetitorLanguages(std::vector<CompetitorLanguage> languages);

    // Brings the screen up to date with the store and the state.
    void refresh();
    // The section a tour step names ("markets", "translate", "send"); home for anything else.
    static LocalizeSection sectionNamed(const std::optional<QString> &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void loadIfNeeded();
    void restoreShortlist(std::int64_t appID);
    void openGlossary();
    // A change made from a draft was discarded: the draft is editable again.
    void reloadAfterDiscard();
public:
    QDialog *glossarySheet() const;
private:

    QPointer<AppState> m_state;
    QPointer<LocalizationStore> m_store;
    LocalizeSection m_section = LocalizeSection::Home;
    QString m_loadedKey;
    ErrorBanner m_banner;
    Exporter::Panels m_panels = Exporter::Panels::standard();

    QStackedLayout *m_stack = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_home = nullptr;
    std::vector<BentoTile *> m_tiles;
    SmallTile *m_glossary = nullptr;
    SmallTile *m_export = nullptr;
    QPointer<LocalizeStepModal> m_modal;
    ChangeStore *m_changes = nullptr;
    QPointer<QDialog> m_glossarySheet;
    std::vector<CompetitorLanguage> m_competitorLanguages;
    // The change store's statuses as last seen, so only a real change of one is acted on.
    std::map<QString, QString> m_changeStatuses;
    std::optional<QString> m_tourSection;
    // The step shows in place of the home (the guided tour) rather than as a sheet.
    bool m_modalInPlace = false;
};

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
