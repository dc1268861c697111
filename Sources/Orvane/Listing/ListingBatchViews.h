#pragma once

#include "Kit/Theme.h"
#include "Rules/BulkEditBatch.h"
#include "Rules/BulkEditGrid.h"

#include <QDialog>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;


namespace Orvane {

class AsyncButton;
class HButton;
class ListingEditorStore;

// A status word on a tinted capsule.
class StatusCapsule final : public QWidget {
    Q_OBJECT

public:
    StatusCapsule(QString text, ColorPair color, bool filled = true, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    // A batch, change or field status with its label and colour.
    static StatusCapsule *forStatus(const QString &status, QWidget *parent = nullptr);
    static ColorPair statusColor(const QString &status);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    ColorPair m_color;
    bool m_filled;
};

// What a batch did to every field: the summary line, the engine's next step and one table row
// per field of every app and language. Takes only a batch, so it also renders on its own.
class BatchResultsTable final : public QWidget {
    Q_OBJECT

public:
    explicit BatchResultsTable(const BulkEdit::Batch &batch, QWidget *parent = nullptr);
    // "5 applied · 1 failed": the counted statuses in their order.
    static QString countLine(const BulkEdit::Batch &batch);
    // The reason of a field when it has one (made user-facing), else its new value.
    static QString valueOrReason(const BulkEdit::Child &child, const BulkEdit::ChangeRow &row);
};

// The "Results" panel with retry, undo and the CSV export of the store's batch.
class BatchResultsPanel final : public QWidget {
    Q_OBJECT

public:
    BatchResultsPanel(ListingEditorStore &store, QWidget *parent = nullptr);
    void render();
    HButton *retryButton() const;
    HButton *undoButton() const;

private:
    ListingEditorStore &m_store;
    QVBoxLayout *m_body;
    AsyncButton *m_retry;
    AsyncButton *m_undo;
    HButton *m_export;
    std::optional<BulkEdit::Batch> m_shown;
};

// What a staged batch would change: its title and summary, the items the engine refused and
// every pending change by app, place and go-live timing, scrolling within its height. Takes
// only a batch, so it also renders on its own.
class BulkReviewContent final : public QWidget {
    Q_OBJECT

public:
    explicit BulkReviewContent(QWidget *parent = nullptr);
    void setBatch(const BulkEdit::Batch &batch);

signals:
    // "Create a New Version First" on a refused item.
    void releaseRequested();

private:
    QLabel *m_title;
    QLabel *m_summary;
    QVBoxLayout *m_groups;
};

// The review of a staged batch: its content, the reason, the refused items' changes, and
// discard, back or apply. Window-modal.
class BatchReviewSheet final : public QDialog {
    Q_OBJECT

public:
    BatchReviewSheet(ListingEditorStore &store, QWidget *parent = nullptr);
    void render();
    static int liveNowCount(const BulkEdit::Batch &batch);
    static int pendingFieldCount(const BulkEdit::Batch &batch);
    // "Apply 5 changes · 2 live now".
    static QString applyTitle(const BulkEdit::Batch &batch);

    // What the refused items would have changed: per grid row that a refused item names by app
    // and language, each changed field's heading ("de-DE • Subtitle"), current and proposed text.
    struct AttentionLine {
        QString heading;
        QString current;
        QString proposed;
        bool operator==(const AttentionLine &) const = default;
    };
    static QList<AttentionLine> attentionLines(const BulkEdit::Grid &grid, const BulkEdit::Batch &batch);

    HButton *applyButton() const;
    HButton *attentionToggle() const { return m_attentionToggle; }
    QWidget *attentionList() const { return m_attention; }
    // Applies, first asking when some changes go live at once.
    void requestApply();
    // Asks whether changes that go live at once may be applied; a QMessageBox by default.
    void setConfirmation(std::function<bool(int liveNow)> confirm) { m_confirm = std::move(confirm); }

signals:
    void releaseRequested();

protected:
    void reject() override;

private:
    ListingEditorStore &m_store;
    BulkReviewContent *m_content;
    QLineEdit *m_reason;
    HButton *m_attentionToggle;
    QScrollArea *m_attention;
    QVBoxLayout *m_attentionLines;
    AsyncButton *m_discard;
    HButton *m_back;
    HButton *m_apply;
    std::optional<BulkEdit::Batch> m_shown;
    std::function<bool(int)> m_confirm;
};

} // namespace Orvane
