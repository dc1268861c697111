#pragma once

#include "Listing/ListingHistoryStore.h"
#include "Rules/BulkEditBatch.h"
#include "Rules/BulkEditGrid.h"
#include "Support/JSONValue.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <set>

namespace Orvane {

// The developer capture modes that write PNGs of screens from fixture files, light then dark,
// and end the application. Nothing here touches the engine or the user's data.
namespace ScreenCaptures {

// The variables that switch the captures on, one per capture.
QStringList variables();
// Runs the capture that `variable` (one of `variables()`) switches on; its failures go to
// standard error.
void run(const QString &variable, const QProcessEnvironment &environment);

// The listing editor capture's inputs: a grid of the fixture's own form and two change-batch
// results. Throws "fixture" when "grid", "review" or "results" is missing or a batch is not one.
struct BulkEditInputs {
    BulkEdit::Grid grid;
    std::set<QString> selection;
    BulkEdit::Batch review;
    BulkEdit::Batch results;
};
BulkEditInputs bulkEditInputs(const JSONValue &fixture);

// The listing history capture's inputs: the versions, the comparison and the ids it compares,
// and the app's name ("Your app" without one).
struct ListingHistoryInputs {
    ListingHistoryStore::Content content;
    QString appName;
};
ListingHistoryInputs listingHistoryInputs(const JSONValue &fixture);

} // namespace ScreenCaptures

} // namespace Orvane
