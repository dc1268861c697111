/*
 * Condenses the localization store into the values and status lines shown for the three steps. One
 * pass gathers the languages from targets, rows and the run; later passes judge the rows and
 * staged changes, and the status texts are built last because they read those counts. Nothing is
 * cached or written back, so a caller needs a new summary after the store changes.
 */
#include "Localize/LocalizeSummary.h"

#include "Changes/ChangeStore.h"
#include "Chat/ChatStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/GlossaryEditor.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeViewParts.h"
#include "Localize/MarketsStep.h"
#include "Localize/SendStep.h"
#include "Localize/TranslateStep.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
using namespace LocalizeViewParts;

namespace {

// A row passes only when its issue list is empty for every field in allFields(); the first field
// with an issue settles the answer.
bool noIssues(const LocDraftRow &row)
{
    for (LocalizationRules::Field field : LocalizationRules::allFields())
        if (!row.issues(field).isEmpty())
            return false;
    return true;
}

} // namespace

QString LocalizeSummary::names(const LocalizationStore &store, const QStringList &codes)
{
    // mid() clamps, so shorter lists are fine and an empty one yields an empty text. Five codes
    // give three names followed by " +2 more".
    QStringList shown;
    for (const QString &code : codes.mid(0, 3))
        shown.append(store.name(code));
    QString text = shown.join(QStringLiteral(", "));
    if (codes.size() >= 4)
        text += QStringLiteral(" +%1 more").arg(codes.size() - 3);
    return text;
}

LocalizeSummary LocalizeSummary::of(const LocalizationStore &store, const ChangeStore *changes)
{
    LocalizeSummary out;
    // Keeps first-seen order and drops duplicates: targets come first, then languages known only
    // from rows, then those known only from the run.
    const auto add = [&](const QString &code) {
        if (!out.languageCodes.contains(code))
            out.languageCodes.append(code);
    };
    for (const QString &code : store.targets())
        add(code);
    for (const LocDraftRow &row : store.rows())
        add(row.locale);
    for (const auto &[code, state] : store.run())
        add(code);

    for (const LocDraftRow &row : store.rows()) {
        const bool clean = noIssues(row);
        if (row.status == QLatin1String("draft") && clean)
            out.readyToSend.append(row.locale);
        // Staged rows still count as ready here but are left out of readyToSend, so a language
        // that was already prepared is not offered again.
        if (statusIn(row.status, {"draft", "staged"}) && clean)
            ++out.readyCount;
    }
    // Starts false when nothing is staged, so an empty list never reads as "All sent".
    bool allApplied = !store.staged().empty();
    for (const StagedChange &held : store.staged()) {
        // The change store's version wins over the held copy, whose status is used when there is
        // no change store or it lacks that id.
        std::optional<StagedChange> current = changes ? changes->change(held.id) : std::nullopt;
        const QString &status = current ? current->status : held.status;
        if (status == QLatin1String("pending"))
            ++out.waitingApproval;
        if (status != QLatin1String("applied"))
            allApplied = false;
    }
    out.allStagedApplied = allApplied;
    // all_of is true for an empty range, hence the separate check that at least one language
    // exists.
    out.stepTwoDone = !out.languageCodes.isEmpty() &&
                      std::all_of(out.languageCodes.begin(), out.languageCodes.end(), [&](const QString &code) {
                          return std::any_of(store.rows().begin(), store.rows().end(), [&](const LocDraftRow &row) {
                              return row.locale == code && statusIn(row.status, {"draft", "staged"}) && noIssues(row);
                          });
                      });

    out.marketsStatus = store.targets().isEmpty()
                            ? QStringLiteral("Not started")
                            : QStringLiteral("%1 picked: ").arg(store.targets().size()) + names(store, store.targets());
    if (store.running()) {
        // Everything except working and queued counts as settled. With four entries, one working
        // and one queued, the text says 2 of 4 done.
        int settled = 0;
        for (const auto &[code, state] : store.run())
            if (state.kind != LocRunState::Kind::Working && state.kind != LocRunState::Kind::Queued)
                ++settled;
        out.translateStatus = QStringLiteral("Translating… %1 of %2 done").arg(settled).arg(store.run().size());
    } else if (out.languageCodes.isEmpty()) {
        out.translateStatus = QStringLiteral("Pick languages first");
    } else {
        out.translateStatus =
            QStringLiteral("%1 of %2 checked and ready").arg(out.readyCount).arg(out.languageCodes.size());
    }
    // The order sets the priority: a pending approval hides drafts that are ready, and "Needs
    // attention" remains for staged changes that are neither pending nor all applied.
    if (out.waitingApproval >= 1)
        out.sendStatus = QStringLiteral("%1 waiting for your approval").arg(out.waitingApproval);
    else if (!out.readyToSend.isEmpty())
        out.sendStatus = QStringLiteral("%1 ready to send").arg(out.readyToSend.size());
    else if (out.allStagedApplied)
        out.sendStatus = QStringLiteral("All sent");
    else if (!store.staged().empty())
        out.sendStatus = QStringLiteral("Needs attention");
    else
        out.sendStatus = QStringLiteral("Nothing to send yet");
    return out;
}

} // namespace Orvane
