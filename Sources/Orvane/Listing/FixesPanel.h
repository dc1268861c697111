#pragma once

#include "Rules/ListingReview.h"

#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class HButton;
class ListingEditorStore;
class ThemedLabel;

// "AI review": the checked answer of Fix with AI, change by change, with the choice of which
// changes go into the draft.
class FixesPanel final : public QWidget {
    Q_OBJECT

public:
    explicit FixesPanel(ListingEditorStore &store, QWidget *parent = nullptr);
    void render();
    const std::vector<QCheckBox *> &checks() const { return m_checks; }
    AsyncButton *saveButton() const { return m_save; }
    HButton *keepButton() const { return m_keep; }

private:
    ListingEditorStore &m_store;
    ThemedLabel *m_summary;
    QWidget *m_blocks;
    QVBoxLayout *m_blockColumn;
    QWidget *m_actions;
    HButton *m_keep;
    AsyncButton *m_save;
    std::vector<QCheckBox *> m_checks;
    std::optional<ListingOptimization::Review> m_shown;
};

} // namespace Orvane
