/*
 * Builds the modal sheets and confirmation boxes of the scheduled tasks page and tells the store
 * when one has closed. renderPresentations reads the store's requests, picks one by a fixed
 * priority and notes it in m_presented, which blocks further picks. present and confirm open the
 * window without waiting for it; when it finishes they empty m_presented and then run a closed
 * callback. That callback withdraws the request in the store, so a later call of
 * renderPresentations can pick the next one.
 */
#include "Changes/ChangeCard.h"
#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/SettingSwitch.h"
#include "Kit/Spinner.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"
#include "State/Route.h"
#include "Support/Completion.h"
#include "Tasks/ScheduledTasksRunViews.h"
#include "Tasks/ScheduledTasksView.h"
#include "Tasks/TaskCard.h"
#include "Tasks/TaskDot.h"
#include "Tasks/TaskGlyph.h"
#include "Tasks/TaskRow.h"
#include "Tasks/TaskRule.h"
#include "Tasks/TaskTimelineMarker.h"
#include "Tasks/TaskToneColor.h"
#include "Tasks/TaskViewParts.h"
#include "Tasks/WorkflowEditor.h"
#include "Workflows/ScheduledTaskOrder.h"
#include "Workflows/ScheduledTaskReview.h"
#include "Workflows/ScheduledTaskRunSummary.h"
#include "Workflows/ScheduledTaskTimeline.h"
#include "Workflows/TaskDates.h"
#include "Workflows/WorkflowRecord.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// The page's sheets and confirmations, one at a time, as the store asks for them.
namespace Orvane {

using namespace TaskViewParts;

// Returns the dialog built but not opened: present adds the modality, the deletion on close and
// the finished handler. The dialog is a child of this view and keeps following the store for as
// long as it exists.
QDialog *ScheduledTasksView::reviewSheet()
{
    auto *sheet = new QDialog(this);
    sheet->setFixedSize(720, 640);
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(Theme::background));
    palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::foreground));
    sheet->setPalette(palette);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                               Theme::metrics().spacing.xl);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Theme::metrics().spacing.xxs);
    auto *title = textLabel(QString(), TextRole::callout, Theme::foreground, sheet, QFont::DemiBold, TextFlow::Wrap);
    titles->addWidget(title);
    // Read once, so this caption keeps the name of the task that was selected when the sheet was
    // built, while the title above is set again on each store change.
    const std::optional<JSONValue> current = m_store->current();
    titles->addWidget(textLabel((current ? taskName(*current) : QStringLiteral("Scheduled task")) +
                                    QStringLiteral(" · Nothing is sent until you apply."),
                                TextRole::caption, Theme::muted, sheet, QFont::Normal, TextFlow::Wrap));
    header->addLayout(titles, 1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, sheet);
    // Rejecting emits finished, which is what leads present to run the closed callback and
    // withdraw the request.
    connect(done, &QAbstractButton::clicked, sheet, &QDialog::reject);
    header->addWidget(done);
    column->addLayout(header);
    column->addWidget(new TaskRule(Qt::Horizontal, 1.0, sheet));
    auto *scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // The body follows the page's pending review; the card is kept while its change stays the same.
    auto shownChange = std::make_shared<QString>(QStringLiteral("\x01"));
    // The lambda is copied into the connection below, so the key lives behind a shared pointer
    // that both copies use. Its starting value is neither "none" nor "loading", so the first call
    // gets past the comparison and builds a body.
    const auto fill = [this, title, scroll, shownChange] {
        const auto &pending = m_store->pending();
        const std::optional<ScheduledTaskReview> review =
            pending ? ScheduledTaskReview::make(pending->run, pending->change) : std::nullopt;
        // Set before the early return, so the title follows the pending run even when the body is
        // kept.
        title->setText(review ? review->reviewTitle() : QStringLiteral("Review changes"));
        // A review that arrives in two stages goes from "loading" to, say, "c7", and the body is
        // built for each. A later poll that brings "c7" again stops at the comparison, so the card
        // and whatever the user did in it survive the poll.
        const QString key = !pending ? QStringLiteral("none") : (pending->change ? pending->change->id : QStringLiteral("loading"));
        if (key == *shownChange)
            return;
        *shownChange = key;
        auto *body = new QWidget;
        auto *box = new QVBoxLayout(body);
        box->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                                Theme::metrics().spacing.xl);
        if (pending && pending->change) {
            box->addWidget(new ChangeCard(*pending->change, {}, m_state, &m_store->changes(), body));
        } else if (pending) {
            auto *line = new QHBoxLayout;
            auto *spinner = new Spinner(body);
            spinner->setExtent(12);
            line->addWidget(spinner);
            line->addWidget(textLabel(QStringLiteral("Loading the proposed changes…"), TextRole::footnote,
                                      Theme::secondary, body, QFont::Normal, TextFlow::Wrap),
                            1);
            box->addLayout(line);
        } else {
            box->addWidget(textLabel(QStringLiteral("No proposal is waiting for review."), TextRole::footnote,
                                     Theme::secondary, body, QFont::Normal, TextFlow::Wrap));
        }
        box->addStretch(1);
        // The scroll area takes ownership of the new body and deletes the one it held.
        scroll->setWidget(body);
        // This has to follow setWidget, which turns the body's background fill on; set earlier, it
        // would be undone.
        body->setAutoFillBackground(false);
    };
    fill();
    // The sheet is the connection's context, so the connection ends with it and fill never touches
    // a deleted title or scroll area.
    connect(m_store, &ScheduledTasksStore::changed, sheet, fill);
    // Held only while the sheet is up: the finished handler in present resets it.
    m_watchedChanges = m_store->changes().changes();
    toastHost(sheet);
    return sheet;
}

// Takes a sheet that is not yet open and returns at once. The closed callback runs however the
// sheet ends, so it must withdraw the request that brought the sheet up, or the same sheet would
// be picked again.
void ScheduledTasksView::present(QDialog *sheet, std::function<void()> closed)
{
    m_sheet = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet, closed = std::move(closed)] {
        // The page's state is reset only if this sheet is still the current one; a sheet that took
        // its place keeps its own. m_presented is emptied before closed runs, because closed
        // notifies the store's listeners and they may ask for the next presentation.
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_presented.clear();
            m_watchedChanges.reset();
        }
        closed();
    });
    sheet->open();
}

void ScheduledTasksView::confirm(const QString &title, const QString &message, const QString &action,
                                 std::function<void()> confirmed, std::function<void()> closed)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, this);
    // Replaces the message given to the constructor: the question becomes the main text, and the
    // message moves to the informative text under it.
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *yes = box->addButton(action, QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, yes, confirmed = std::move(confirmed), closed = std::move(closed)] {
        // Compares the button itself, since the result code of a box with custom buttons is
        // opaque. Cancel and Escape both end up as not chosen.
        const bool chosen = box->clickedButton() == static_cast<QAbstractButton *>(yes);
        if (m_confirmation == box) {
            m_confirmation = nullptr;
            m_presented.clear();
        }
        // The request is withdrawn before the action starts, so the action finds the store without
        // it. The action must therefore carry its own copy of what it needs, as the delete case
        // does with its target.
        closed();
        if (chosen)
            confirmed();
    });
    box->open();
}

// Can be called on every store change: it does nothing while a presentation is up or when nothing
// is asked for.
void ScheduledTasksView::renderPresentations()
{
    ScheduledTasksStore &store = *m_store;
    // What the store asks to be shown, first request first; one presentation at a time.
    QString wanted;
    // The order of this chain decides, not the time of the requests. With both the editor and the
    // history asked for, the editor opens; once closeEditor has run, the next call finds the
    // history request still set.
    if (store.editing())
        wanted = QStringLiteral("editor");
    else if (store.reviewOpen())
        wanted = QStringLiteral("review");
    else if (store.historyOpen())
        wanted = QStringLiteral("history");
    else if (store.runSheet())
        wanted = QStringLiteral("run");
    else if (store.confirmDiscard())
        wanted = QStringLiteral("discard");
    else if (store.deleteTarget())
        wanted = QStringLiteral("delete");
    if (wanted.isEmpty() || !m_presented.isEmpty())
        return;
    // Noted before any window is built, so a nested call made meanwhile returns above and no
    // second window opens.
    m_presented = wanted;
    // The callbacks below can run after the store is gone, so each checks this pointer first.
    QPointer<ScheduledTasksStore> guarded(&store);

    if (wanted == QStringLiteral("editor")) {
        // A copy, because closeEditor resets the store's value while the save callback still needs
        // the task the edit began from.
        const JSONValue task = *store.editing();
        auto *editor = new WorkflowEditor(task, store.editingIsNew(), [guarded, task](JSONValue definition, bool enabled) -> QCoro::Task<> {
            if (!guarded)
                co_return;
            // Awaiting the store's completion keeps the editor's own save pending until the store
            // has finished.
            const Completion<> saving = guarded->save(task, definition, enabled);
            co_await saving;
        }, this);
        present(editor, [guarded] {
            if (guarded)
                guarded->closeEditor();
        });
    } else if (wanted == QStringLiteral("review")) {
        present(reviewSheet(), [guarded] {
            if (guarded)
                guarded->setReviewOpen(false);
        });
    } else if (wanted == QStringLiteral("history")) {
        const std::optional<JSONValue> current = store.current();
        present(new RunHistorySheet(store.engine(), current.value_or(JSONValue()), store.history(),
                                    [] { return QDateTime::currentDateTime(); }, this),
                [guarded] {
                    if (guarded)
                        guarded->setHistoryOpen(false);
                });
    } else if (wanted == QStringLiteral("run")) {
        present(new RunSheet(*store.runSheet(), this), [guarded] {
            if (guarded)
                guarded->setRunSheet(std::nullopt);
        });
    } else if (wanted == QStringLiteral("discard")) {
        confirm(QStringLiteral("Discard this proposed change?"),
                QStringLiteral("Nothing is sent to App Store Connect. The run will be cancelled."), QStringLiteral("Discard"),
                [guarded] {
                    if (guarded)
                        guarded->discardReview();
                },
                [guarded] {
                    if (guarded)
                        guarded->setConfirmDiscard(false);
                });
    } else {
        // Copied because the closed callback clears the store's target before deleteTask runs with
        // it.
        const JSONValue target = *store.deleteTarget();
        // A task named "Weekly prices" gives "Delete Weekly prices?", and one without a name gives
        // "Delete task?".
        confirm(QStringLiteral("Delete ") + WorkflowRecord::text(target, QStringLiteral("name")).value_or(QStringLiteral("task")) +
                    QStringLiteral("?"),
                QStringLiteral("This removes the task and its run history. Nothing is changed in App Store Connect."),
                QStringLiteral("Delete task"),
                [guarded, target] {
                    if (guarded)
                        guarded->deleteTask(target);
                },
                [guarded] {
                    if (guarded)
                        guarded->setDeleteTarget(std::nullopt);
                });
    }
}

} // namespace Orvane
