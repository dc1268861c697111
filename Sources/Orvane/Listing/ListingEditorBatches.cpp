/*
 * Carries the editor's edits through a change batch: the grid is proposed to the engine, the
 * resulting batch is reviewed, and then applied, retried, undone or discarded. Proposals, steps
 * and discards share one runner, and each of them declines to start while it is busy, so two of
 * them don't overlap. The engine work catches its own exceptions and returns them in a Stepped,
 * which lets the handler on the store update batch, error and progress in one place. After a step,
 * the grid is brought in line with what the batch reports, the recent list is read again, and
 * listeners hear of a changed listing.
 */
#include "Listing/ListingEditorStore.h"

#include "Engine/EngineError.h"
#include "EngineAPI/ChangeBatchAPI.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/ListingAPI.h"
#include "Errors/UserFacingError.h"
#include "Rules/ListingComparison.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

// The editor's batch: staging the edits as one proposal, applying, undoing and cancelling its steps,
// and the recent batches.
namespace Orvane {

namespace {

const QString engineMissing = QStringLiteral("The Orvane engine isn't running.");
const QString proposeOperation = QStringLiteral("propose");

// Statuses after which App Store Connect holds other text than before.
bool changesListing(const QString &status)
{
    return status == QStringLiteral("applied") || status == QStringLiteral("partial") ||
           status == QStringLiteral("reverted");
}

} // namespace

// MARK: Batch state

void ListingEditorStore::setReviewing(bool reviewing)
{
    // An unchanged value returns early, so a view that writes its state back doesn't set off
    // another notification.
    if (m_reviewing == reviewing)
        return;
    m_reviewing = reviewing;
    notify();
}

void ListingEditorStore::setReason(QString reason)
{
    if (m_reason == reason)
        return;
    m_reason = std::move(reason);
    notify();
}

std::optional<ScreenError> ListingEditorStore::error() const
{
    const std::optional<ScreenError> &load = m_loadError;
    // Two sources can hold an error at once, and the later one is shown. With occurrence 7 here
    // and 5 on the load error, the editor's own error wins; on a tie the load error does.
    if (m_error && (!load || m_error->occurrence > load->occurrence))
        return m_error;
    return load;
}

void ListingEditorStore::clearError()
{
    // Both are cleared together, otherwise dismissing the newer error would bring the older one
    // back up.
    m_error.reset();
    m_loadError.reset();
    notify();
}

void ListingEditorStore::fail(const std::exception_ptr &failure)
{
    // Each failure takes a fresh occurrence number, so the same text failing twice still counts as
    // a new error and error() can order it.
    m_error = ScreenError{UserFacingError::describe(failure), nextScreenErrorOccurrence()};
    notify();
}

void ListingEditorStore::setBatch(std::optional<BulkEdit::Batch> batch)
{
    m_batch = std::move(batch);
    notify();
}

// MARK: Batch operations

namespace {

// A step's answer: the batch it left, and what failed on the way (the step, then the read of
// what it really wrote).
struct Stepped {
    std::optional<BulkEdit::Batch> batch;
    std::exception_ptr failure;
    // True once the second read succeeded. It tells an empty batch that was really read from one
    // that is empty because nothing came back.
    bool reread = false;
    std::exception_ptr readFailure;
};

// Turns an exception into a field of the answer, so that the caller's handler runs after a failure
// too and can clear the running state.
QCoro::Task<Stepped> proposed(EngineRequests::SenderRef engine, ChangeBatchAPI::ProposeRequest request)
{
    Stepped stepped;
    try {
        QCoro::Task<std::optional<BulkEdit::Batch>> proposing = engine.write(ChangeBatchAPI::propose, request);
        stepped.batch = co_await proposing;
    } catch (...) {
        stepped.failure = std::current_exception();
    }
    co_return stepped;
}

} // namespace

Completion<> ListingEditorStore::propose(QString summary)
{
    // A missing engine is reported to the user, whereas a busy runner below is passed over
    // silently because an operation is already showing.
    if (!m_engine) {
        m_error = ScreenError{engineMissing, nextScreenErrorOccurrence()};
        notify();
        return Completion<>::done();
    }
    if (m_steps.busy())
        return Completion<>::done();
    m_running = proposeOperation;
    m_error.reset();
    notify();
    // The items are taken from the grid now, so edits made while the request is under way are not
    // part of this proposal.
    ChangeBatchAPI::ProposeRequest request{m_grid.proposalItems(),
                                           summary.isEmpty() ? std::nullopt : std::optional(summary)};
    return m_steps.run(
        [engine = m_engine->ref(), request](CancellationToken) { return proposed(engine, request); },
        [this](Stepped stepped) {
            // On failure the previous batch and the review state stay as they were.
            if (stepped.failure) {
                fail(stepped.failure);
            } else {
                // The review opens when the engine returned a batch and closes when it had nothing
                // to propose. It is set before setBatch() so that one notification shows both.
                m_reviewing = stepped.batch.has_value();
                setBatch(std::move(stepped.batch));
            }
            m_running.reset();
            notify();
        });
}

Completion<> ListingEditorStore::apply()
{
    return Async::completionOf(applying());
}

QCoro::Task<> ListingEditorStore::applying()
{
    if (!m_batch)
        co_return;
    QPointer<ListingEditorStore> self(this);
    // Surrounding spaces don't count: " Spring " against a summary of "Spring" applies the batch
    // as it is. A batch without a summary compares as empty text, so an empty reason matches it.
    if (m_reason.trimmed() != m_batch->summary.value_or(QString())) {
        // The reason travels with the batch: the same edits are staged again under the new
        // reason, and that batch is applied.
        QCoro::Task<bool> replanning = proposingAgain(m_reason);
        const bool replanned = co_await replanning;
        // The store may be gone after the wait, so self is tested first. Without a new batch there
        // is nothing to apply, and proposingAgain() has already reported any failure.
        if (!self || !replanned)
            co_return;
    }
    // run() reads the batch from the member, so after a new proposal it applies the new batch and
    // not the one this method started with.
    QCoro::Task<> running = run(int(ChangeBatchAPI::Step::Apply));
    co_await running;
}

Completion<bool> ListingEditorStore::replan(QString summary)
{
    return Async::completionOf(proposingAgain(std::move(summary)));
}

QCoro::Task<bool> ListingEditorStore::proposingAgain(QString summary)
{
    if (!m_engine || !m_batch || m_steps.busy())
        co_return false;
    m_running = proposeOperation;
    m_error.reset();
    notify();
    const QString trimmed = summary.trimmed();
    ChangeBatchAPI::ProposeRequest request{m_grid.proposalItems(),
                                           trimmed.isEmpty() ? std::nullopt : std::optional(trimmed)};
    // Shared between this coroutine and the handler below. After the wait only this flag is read,
    // so the end of the method doesn't depend on the store still existing.
    auto replanned = std::make_shared<bool>(false);
    const Completion<> ended = m_steps.run(
        [engine = m_engine->ref(), request, batchID = m_batch->id](CancellationToken) -> QCoro::Task<Stepped> {
            Stepped stepped;
            try {
                // The old batch is discarded before the new proposal, so the same edits don't sit
                // in two pending batches.
                ChangeBatchAPI::DiscardRequest discarding{batchID};
                QCoro::Task<std::optional<BulkEdit::Batch>> dropping =
                    engine.write(ChangeBatchAPI::discard, discarding);
                co_await dropping;
            } catch (...) {
                // Marked as the discard's failure: nothing was proposed.
                stepped.readFailure = std::current_exception();
                co_return stepped;
            }
            // Reached once the discard went through. A failure from here on lands in the failure
            // field, not in readFailure.
            QCoro::Task<Stepped> proposing = proposed(engine, request);
            co_return co_await proposing;
        },
        [this, replanned](Stepped stepped) {
            // At most one of the two is set here, because a failed discard returns before anything
            // is proposed.
            if (const std::exception_ptr failure = stepped.readFailure ? stepped.readFailure : stepped.failure) {
                // The review closes: a failed discard leaves the batch pending in the engine,
                // reachable from the recent changes; after a failed proposal the old batch is
                // discarded already and nothing is left to review.
                fail(failure);
                m_reviewing = false;
                setBatch(std::nullopt);
            } else {
                *replanned = stepped.batch.has_value();
                setBatch(std::move(stepped.batch));
            }
            m_running.reset();
            notify();
        });
    co_await ended;
    // Stays false when the discard or the proposal failed, and also when the engine returned no
    // batch.
    co_return *replanned;
}

Completion<> ListingEditorStore::retry()
{
    return Async::completionOf(run(int(ChangeBatchAPI::Step::Retry)));
}

Completion<> ListingEditorStore::undo()
{
    return Async::completionOf(run(int(ChangeBatchAPI::Step::Undo)));
}

// The shared path of apply, retry and undo. It marks the step as running, sends it, takes over the
// batch it left, and clears the running state once the recent list has been read again.
QCoro::Task<> ListingEditorStore::run(int stepValue)
{
    if (!m_engine || !m_batch || m_steps.busy())
        co_return;
    const auto step = ChangeBatchAPI::Step(stepValue);
    QPointer<ListingEditorStore> self(this);
    const EngineRequests::SenderRef engine = m_engine->ref();
    // Copied because m_batch can be replaced while the step is under way.
    const QString batchID = m_batch->id;
    const QString verb = step == ChangeBatchAPI::Step::Apply   ? QStringLiteral("Applying")
                         : step == ChangeBatchAPI::Step::Retry ? QStringLiteral("Retrying")
                                                               : QStringLiteral("Undoing");
    // The id is made here and not by the engine, so cancel() can name this step while its answer
    // is still awaited.
    const QString stepID = ChangeBatchAPI::newStepID(batchID);
    m_runID = stepID;
    m_running = ChangeBatchAPI::toolName(step);
    m_error.reset();
    m_reviewing = false;
    // The total is at least 1, so a batch without changes starts as 0 of 1 and a progress fraction
    // has no zero divisor.
    m_progress = Progress{0, std::max<qint64>(qint64(m_batch->changes.size()), 1),
                          verb + QStringLiteral("…")};
    notify();

    // The revisions expected for the batch travel with the request, taken from the batch as it is
    // at this moment.
    ChangeBatchAPI::StepRequest request{step, batchID, stepID,
                                        ChangeBatchAPI::expectedRevisions(*m_batch)};
    const Completion<> ended = m_steps.runWithProgress<Progress>(
        [engine, request](CancellationToken, ActionProgress<Progress> progress) -> QCoro::Task<Stepped> {
            // Reports come from the engine client while the step runs.
            EngineCall::Progress onProgress = [progress](qint64 done, qint64 total, const QString &message) {
                progress(Progress{done, total, message});
            };
            Stepped stepped;
            try {
                QCoro::Task<std::optional<BulkEdit::Batch>> stepping =
                    engine.write(ChangeBatchAPI::runStep, request, onProgress);
                stepped.batch = co_await stepping;
                // A step that answered needs no second read. The code after the catch runs for
                // failed steps.
                co_return stepped;
            } catch (...) {
                stepped.failure = std::current_exception();
            }
            // What was really written, whatever the step's own answer said.
            try {
                // A step can fail after some of its changes were written, so the batch is read
                // again to show its real state.
                ChangeBatchAPI::GetRequest reading{request.changeBatchID};
                QCoro::Task<std::optional<BulkEdit::Batch>> rereading =
                    engine.call(ChangeBatchAPI::getChangeBatch, reading);
                stepped.batch = co_await rereading;
                stepped.reread = true;
            } catch (...) {
                stepped.readFailure = std::current_exception();
            }
            co_return stepped;
        },
        [this](Progress progress) {
            m_progress = std::move(progress);
            notify();
        },
        [this](Stepped stepped) {
            // The order matters because there is one error slot: the step's failure goes in first,
            // and a failed read after it replaces it as the newer one.
            if (stepped.failure)
                fail(stepped.failure);
            // When both the step and the read failed there is no batch to take over, and the old
            // one stays instead of being overwritten with nothing.
            if (!stepped.failure || stepped.reread)
                setBatch(std::move(stepped.batch));
            if (stepped.readFailure)
                fail(stepped.readFailure);
            // Comes after setBatch(), since it works from m_batch.
            reconcileResults();
        });
    co_await ended;
    // The store can be destroyed during either wait in this method, so self is checked again after
    // each before a member is touched.
    if (!self)
        co_return;
    // The operation still shows as running while the recent list loads, so the view changes from
    // running to finished with the list up to date.
    const Completion<> listing = loadRecent();
    co_await listing;
    if (!self)
        co_return;
    m_running.reset();
    m_runID.reset();
    m_progress.reset();
    notify();
    // Decided by the batch status, not by whether the step failed: a failed step whose second read
    // says "partial" still announces a change.
    if (m_batch && changesListing(m_batch->status))
        emit listingChanged();
}

Completion<> ListingEditorStore::discard()
{
    if (!m_engine || !m_batch || m_steps.busy())
        return Completion<>::done();
    ChangeBatchAPI::DiscardRequest request{m_batch->id};
    // Uses the same runner as the steps, so a batch can't be discarded from here while it is being
    // applied.
    return m_steps.run(
        [engine = m_engine->ref(), request](CancellationToken) -> QCoro::Task<Stepped> {
            Stepped stepped;
            try {
                QCoro::Task<std::optional<BulkEdit::Batch>> discarding =
                    engine.write(ChangeBatchAPI::discard, request);
                stepped.batch = co_await discarding;
            } catch (...) {
                stepped.failure = std::current_exception();
            }
            co_return stepped;
        },
        [this](Stepped stepped) {
            // The review closes whether or not the discard succeeds.
            m_reviewing = false;
            if (stepped.failure) {
                // The batch stays as it was, still pending in the engine.
                fail(stepped.failure);
                notify();
            } else {
                setBatch(std::move(stepped.batch));
            }
        });
}

namespace {

// Takes its arguments by value because it runs detached, and the store's step id may be reset
// before it finishes.
QCoro::Task<> cancelQuietly(EngineRequests::SenderRef engine, QString stepID)
{
    try {
        QCoro::Task<> cancelling = engine.write(ChangeBatchAPI::cancelStep, std::move(stepID));
        co_await cancelling;
    } catch (...) {
        // The step's own answer tells how it ended.
    }
}

} // namespace

void ListingEditorStore::cancel()
{
    // The step id is set while a step runs and reset afterwards, so a late cancel does nothing.
    if (!m_engine || !m_runID)
        return;
    // Sent beside the running step without waiting. Progress and running state are left alone
    // here; run() clears them when the step itself ends.
    Async::detach(cancelQuietly(m_engine->ref(), *m_runID));
}

Completion<> ListingEditorStore::loadRecent()
{
    if (!m_engine)
        return Completion<>::done();
    return m_recentReads.run(
        RecentKey{},
        [engine = m_engine->ref()](RecentKey, CancellationToken) -> QCoro::Task<std::optional<std::vector<BulkEdit::Batch>>> {
            // A failure keeps what the list showed.
            try {
                QCoro::Task<std::vector<BulkEdit::Batch>> listing =
                    engine.call(ChangeBatchAPI::listChangeBatches, ChangeBatchAPI::ListRequest{});
                co_return co_await listing;
            } catch (...) {
            }
            // An empty optional means the read failed, which differs from an empty list: a
            // successful read of no batches does clear the list.
            co_return std::nullopt;
        },
        [this](std::optional<std::vector<BulkEdit::Batch>> recent) {
            if (!recent)
                return;
            m_recent = std::move(*recent);
            notify();
        });
}

Completion<> ListingEditorStore::open(QString id)
{
    if (!m_engine)
        return Completion<>::done();
    // Unlike the recent list, a failed read isn't caught in the task, and the error handler at the
    // end shows its text.
    return m_batchReads.run(
        id,
        [engine = m_engine->ref()](QString id, CancellationToken) -> QCoro::Task<std::optional<BulkEdit::Batch>> {
            const ChangeBatchAPI::GetRequest request{id};
            QCoro::Task<std::optional<BulkEdit::Batch>> reading =
                engine.call(ChangeBatchAPI::getChangeBatch, request);
            co_return co_await reading;
        },
        [this](std::optional<BulkEdit::Batch> batch) {
            // Just a pending batch opens in review; one in any other status is shown without it.
            m_reviewing = batch && batch->status == QStringLiteral("pending");
            setBatch(std::move(batch));
        },
        [this](const QString &text) { setError(text); });
}

// Brings the grid in line with the field statuses of the batch: the current text becomes what the
// store page now holds, and edits that are thereby settled go away.
void ListingEditorStore::reconcileResults()
{
    if (!m_batch)
        return;
    // Works on a copy, so the grid is replaced at most once however many fields changed.
    BulkEdit::Grid grid = m_grid;
    for (const BulkEdit::Child &child : m_batch->changes) {
        // A change without a locale matches no grid row.
        if (!child.locale)
            continue;
        const auto row = std::find_if(grid.rows.begin(), grid.rows.end(), [&](const BulkEdit::Row &row) {
            return row.appID == child.appID && row.locale == *child.locale;
        });
        if (row == grid.rows.end())
            continue;
        for (const BulkEdit::ChangeRow &change : child.rows) {
            const QString status = child.statusOf(change.field);
            const bool applied = status == QStringLiteral("applied");
            // Fields in any other state, such as failed ones, keep both their current text and
            // their edit.
            if (!applied && status != QStringLiteral("reverted"))
                continue;
            const QString after = change.after.value_or(QString());
            // For a change from "Old" to "New", applied makes the current text "New" and reverted
            // makes it "Old". A missing text counts as empty.
            const QString value = applied ? after : change.before.value_or(QString());
            row->current.insert_or_assign(change.field, value);
            const auto edit = row->edits.find(change.field);
            // With "New" applied, an edit of "New" is done and is dropped, while "Newer", typed in
            // the meantime, stays. After a revert, an edit equal to either the old or the new text
            // is dropped.
            if (edit != row->edits.end() && (edit->second == after || edit->second == value))
                row->edits.erase(edit);
        }
    }
    // An unchanged grid is not set again, which avoids whatever setGrid() sets off.
    if (!(grid == m_grid))
        setGrid(std::move(grid));
}

} // namespace Orvane
