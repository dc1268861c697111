#pragma once

#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeStep.h"

#include <QAbstractButton>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace Orvane {

class HButton;
class HField;
class LocalizeStepModal;
class SymbolView;
class ThemedLabel;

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
    // The button that shows the rest of the languages, while it shows.
    HButton *showMoreButton() const;
    QString summaryText() const;

private:
    // The groups of the list, in the order they show.
    enum class GroupKind { Results, Suggested, Live, More };
    struct Group {
        QWidget *box = nullptr;
        ThemedLabel *title = nullptr;
        ThemedLabel *note = nullptr;
        QVBoxLayout *rows = nullptr;
        bool used = false;
    };
    // A language's row, kept while what it shows but the tick stays the same (`look`).
    struct PooledRow {
        QAbstractButton *button = nullptr;
        SymbolView *mark = nullptr;
        QString look;
    };

    void toggle(const QString &code);
    void picksChanged();
    QAbstractButton *marketRow(const LocalizationAPI::LocaleInfo &info);
    PooledRow makeRow(const LocalizationAPI::LocaleInfo &info, const std::vector<CompetitorLanguage> &competitors,
                      const QString &look);
    void showGroup(GroupKind kind, const QString &title, const std::optional<QString> &note,
                   const std::vector<LocalizationAPI::LocaleInfo> &rows, std::set<QString> &shownCodes);

    QWidget *m_controls = nullptr;
    HField *m_search = nullptr;
    HButton *m_pickAll = nullptr;
    HButton *m_clear = nullptr;
    ThemedLabel *m_summary = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_nothing = nullptr;
    QWidget *m_noMatch = nullptr;
    HButton *m_showMore = nullptr;
    std::array<Group, 4> m_groupBoxes;
    std::map<QString, PooledRow> m_pool;
    std::vector<std::pair<QString, QStringList>> m_groups;
    std::map<QString, QAbstractButton *> m_rows;
};

} // namespace Orvane
