#pragma once

#include "Kit/Clock.h"
#include "Kit/ErrorToastCenter.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class ChangeCard;
class DotMatrixBar;
class HButton;
class HField;
class MetadataBudgetStore;
class SkeletonRows;
class SymbolView;
class ThemedLabel;

// The search-metadata card of one app: the 160 characters of title, subtitle and keyword field
// as the animated dot-matrix bar with a legend, the three fields with what each uses and has
// left, where the keyword field comes from (with Revert and "Save to App Store" for an edit),
// its editor, the staged change a save made, and the local checks with the clean-up of repeats
// and spaces. Built once, updated in place from its store.
class MetadataBudgetCard final : public QWidget {
    Q_OBJECT

public:
    MetadataBudgetCard(AppState *state, std::int64_t appID,
                       std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);
    ~MetadataBudgetCard() override;

    MetadataBudgetStore *store() const { return m_store; }
    DotMatrixBar *bar() const { return m_bar; }
    AsyncButton *saveButton() const { return m_save; }
    AsyncButton *cleanupButton() const { return m_cleanup; }
    HButton *copyButton() const { return m_copy; }
    HField *editor() const { return m_editor; }
    ChangeCard *changeCard() const { return m_card; }
    // The check texts shown, in order.
    QStringList checkTexts() const;
    QString sourceText() const;
    QString saveNote() const;

    void render();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct FieldRow {
        QWidget *row = nullptr;
        ThemedLabel *value = nullptr;
        ThemedLabel *used = nullptr;
        ThemedLabel *left = nullptr;
        HButton *toggle = nullptr;
    };

    void build();
    FieldRow fieldRow(int part, QWidget *parent);

    MetadataBudgetStore *m_store;
    AsyncButton *m_refresh = nullptr;
    DotMatrixBar *m_bar = nullptr;
    std::array<QWidget *, 4> m_legend{};
    ThemedLabel *m_used = nullptr;
    SkeletonRows *m_skeleton = nullptr;
    QWidget *m_fields = nullptr;
    std::array<FieldRow, 3> m_rows;
    SymbolView *m_sourceIcon = nullptr;
    ThemedLabel *m_source = nullptr;
    HButton *m_connect = nullptr;
    HButton *m_revert = nullptr;
    AsyncButton *m_save = nullptr;
    ThemedLabel *m_saveNote = nullptr;
    ThemedLabel *m_saveError = nullptr;
    QWidget *m_editorBox = nullptr;
    HField *m_editor = nullptr;
    ThemedLabel *m_editorCaption = nullptr;
    QWidget *m_cardHolder = nullptr;
    ChangeCard *m_card = nullptr;
    QString m_cardID;
    ThemedLabel *m_checksError = nullptr;
    ThemedLabel *m_reading = nullptr;
    QVBoxLayout *m_checkRows = nullptr;
    QStringList m_checksKey;
    QWidget *m_checks = nullptr;
    QWidget *m_cleanupRow = nullptr;
    AsyncButton *m_cleanup = nullptr;
    QWidget *m_freedRow = nullptr;
    ThemedLabel *m_freed = nullptr;
    HButton *m_copy = nullptr;
    ErrorBanner m_banner;
    ErrorBanner m_saveBanner;
};

} // namespace Orvane
