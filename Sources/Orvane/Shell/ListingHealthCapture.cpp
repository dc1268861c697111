/*
 * Renders three listing check views, filled from three JSON files, into one PNG per appearance.
 * All files are read and decoded before any widget exists; then each appearance is applied, a
 * fresh set of views is built under it, laid out in two columns and written next to the input
 * files. The demo state is shared by all passes and outlives the views that point to it.
 */
#include "Shell/ListingHealthCapture.h"

#include "Kit/Fonts.h"
#include "Kit/Panel.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Listing/DraftLintStrip.h"
#include "Listing/ListingHealthCard.h"
#include "Listing/ListingLintPanel.h"
#include "Shell/CaptureRender.h"
#include "TourDemo/TourDemo.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace Orvane::ListingHealthCapture {

namespace {

using namespace CaptureRender;

ThemedLabel *caption(const QString &text)
{
    return new ThemedLabel(text, textFont(TextRole::footnote, QFont::DemiBold), Theme::muted);
}

// Stacks the parts from top to bottom at a fixed width. The layout makes the holder their parent,
// so deleting the holder deletes them too. The closing stretch takes the spare height, which would
// otherwise be spread over the parts.
QWidget *column(std::vector<QWidget *> parts, int width)
{
    auto *holder = new QWidget;
    holder->setFixedWidth(width);
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Theme::metrics().spacing.xl);
    for (QWidget *part : parts)
        stack->addWidget(part);
    stack->addStretch(1);
    return holder;
}

} // namespace

SavedApp savedApp(const JSONValue &check)
{
    const JSONValue app = check["app"];
    SavedApp saved;
    bool whole = false;
    // A missing id is read as "0". Text that is no whole number, such as "12a", leaves `whole`
    // false and ends as 0 as well, so 0 stands for no usable id.
    const qlonglong id = app["id"].string().value_or(QStringLiteral("0")).toLongLong(&whole);
    saved.id = whole ? id : 0;
    saved.name = app["name"].string().value_or(QStringLiteral("App"));
    saved.developer = app["developer"].string().value_or(QString());
    return saved;
}

void capture(const QString &value)
{
    const QDir folder(QFileInfo(value).absoluteFilePath());
    const JSONValue overviewFile = readFixture(folder.filePath(QStringLiteral("overview.json")));
    const JSONValue optimizeFile = readFixture(folder.filePath(QStringLiteral("optimize.json")));
    const JSONValue draftFile = readFixture(folder.filePath(QStringLiteral("draft.json")));
    const std::optional<ListingLint> overview = ListingLint::decode(overviewFile);
    const std::optional<ListingLint> optimize = ListingLint::decode(optimizeFile);
    const std::optional<ListingLint> draft = ListingLint::decode(draftFile);
    // One undecodable file stops the run here, before anything is drawn, so no pass writes an
    // image from a partial set.
    if (!overview || !optimize || !draft)
        throw OrvaneError(QStringLiteral("render"));

    // The demo state: no engine, its own suites in the run's sandbox; the chat a finding's
    // "Fix with AI" would open is the state's own.
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    startChat(*state);
    for (const CaptureAppearance &appearance : appearances()) {
        // Comes before the widgets are made, so that they are constructed under this appearance.
        apply(appearance);
        auto *card = new ListingHealthCard(state.get(), savedApp(overviewFile), *overview);
        auto *strip = new DraftLintStrip(state.get());
        // The preset goes in before the draft, so the file's result is already there when
        // setDraft() runs. The draft takes its locale from the same check, which keeps the two in
        // agreement.
        strip->check().setPreset(*draft);
        strip->setDraft(draft->locale, {}, std::nullopt);
        auto *lint = new ListingLintPanel(state.get(), savedApp(optimizeFile), *optimize);

        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(Theme::metrics().spacing.xl);
        rowLayout->addWidget(column({caption(QStringLiteral("Overview")), card,
                                     caption("Localize grid · live draft check (" + draft->locale + ")"),
                                     new Panel(std::nullopt, nullptr, false, strip)},
                                    520),
                             0, Qt::AlignTop);
        // The columns take 520 + 680 = 1200 of the 1280 wide window, which leaves 80 for the gap
        // between them and the room around the row. Widening one means checking this sum.
        rowLayout->addWidget(column({caption(QStringLiteral("Keywords & ASO → Optimize")), lint}, 680), 0,
                             Qt::AlignTop);
        rowLayout->addStretch(1);
        // Owns the page for this pass only: it goes at the end of the loop body, before the next
        // appearance is applied.
        const std::unique_ptr<QWidget> view(page({row}, 1280, 0));
        writePNG(window(*view, QStringLiteral("Orvane — Listing health"), QSize(1280, 980), 800),
                 folder.filePath("listing-health-" + appearance.label + ".png"));
    }
}

} // namespace Orvane::ListingHealthCapture
