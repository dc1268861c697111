#pragma once

#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeStep.h"

#include <QAbstractButton>

#include <map>
#include <optional>
#include <utility>
#include <vector>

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

} // namespace Orvane
