#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/Exporter.h"
#include "Localize/LocalizationStore.h"
#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeSection.h"
#include "Localize/LocalizeStepModal.h"
#include "Localize/LocalizeSummary.h"
#include "Localize/LocalizeText.h"
#include "State/Models/SavedApp.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QStackedLayout;

namespace Orvane {

class AppState;
class BentoTile;
class ChangeStore;
class EmptyState;
class SmallTile;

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
    // The placeholders standing in for the tiles while the first load runs.
    QWidget *loadingTiles() const { return m_loadingTiles; }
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
    QWidget *m_loadingTiles = nullptr;
    QWidget *m_stepTiles = nullptr;
    QWidget *m_toolTiles = nullptr;
    QWidget *m_story = nullptr;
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

} // namespace Orvane
