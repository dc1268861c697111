/*
 * Draws the two stages of a bulk listing edit, the review of a staged batch before it is applied
 * and the table of what happened to it afterwards. The sheet and the results panel read the batch,
 * the running operation and the reason from one ListingEditorStore, send user actions back to it
 * and hold it by reference, so it must outlive them. The sheet redraws on the store's changed
 * signal, while the panel redraws when its render is called. Both keep a copy of the last batch
 * shown and rebuild their lists only when the store's batch differs from it. The widgets below
 * them take a plain batch and know nothing of the store.
 */
#include "Listing/ListingBatchViews.h"

#include "AppWidgets/ViewParts.h"
#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Exporter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Panel.h"
#include "Kit/SourceTag.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingViews.h"
#include "Rules/BulkEdit.h"
#include "Support/TextCase.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace Orvane {

namespace {

const ThemeMetrics &metrics() { return Theme::metrics(); }

// A rounded box filled with a colour, behind a column of widgets.
class Card final : public QFrame {
public:
    // Keeps the colour pair, not a resolved colour, so the fill can follow a theme change without
    // the card being rebuilt.
    Card(ColorPair fill, qreal opacity, QWidget *parent) : QFrame(parent), m_fill(fill), m_opacity(opacity)
    {
        // The colour is looked up again at each paint, so a repaint is enough after a theme
        // change. QWidget::update has several overloads, and qOverload<> picks the one without
        // arguments.
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = Theme::shared().color(m_fill);
        // Scales the alpha the theme colour already has and does not replace it: an opaque colour
        // with opacity 0.07 becomes a faint tint, and 1.0 leaves the colour as it is.
        color.setAlphaF(color.alphaF() * m_opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.card, Theme::metrics().radius.card);
    }

private:
    ColorPair m_fill;
    // A factor on the fill's own alpha, in the range 0 to 1.
    qreal m_opacity;
};

} // namespace

// MARK: StatusCapsule

StatusCapsule::StatusCapsule(QString text, ColorPair color, bool filled, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_color(color), m_filled(filled)
{
    // A fixed policy holds the capsule at its sizeHint, so a layout with spare room can't stretch
    // the rounded shape.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// A status that is not in the map, such as "skipped" or "reverted", gets the muted colour, so a
// new status still draws without an entry here.
ColorPair StatusCapsule::statusColor(const QString &status)
{
    // Static, so the map is built on the first call and shared by all capsules. It holds colour
    // pairs, which stay valid across theme changes.
    static const std::map<QString, ColorPair> colors{
        {QStringLiteral("applied"), Theme::success},    {QStringLiteral("failed"), Theme::danger},
        {QStringLiteral("conflict"), Theme::warning},   {QStringLiteral("unverified"), Theme::warning},
        {QStringLiteral("partial"), Theme::warning},    {QStringLiteral("cancelled"), Theme::warning},
        {QStringLiteral("pending"), Theme::accent},     {QStringLiteral("applying"), Theme::accent},
        {QStringLiteral("reverting"), Theme::accent},
    };
    const auto found = colors.find(status);
    return found == colors.end() ? Theme::muted : found->second;
}

// Takes the raw status word, not a label, because both the label and the colour are looked up from
// it. The caller passes a parent to hand over ownership of the new widget.
StatusCapsule *StatusCapsule::forStatus(const QString &status, QWidget *parent)
{
    QString text = BulkEdit::statusLabel(status);
    // Getting the same word back means there was no separate label for it, so the raw status is
    // capitalised for display.
    if (text == status)
        text = TextCase::capitalisedWords(status);
    return new StatusCapsule(text, statusColor(status), true, parent);
}

// Must measure with the same font and weight that paintEvent uses, or the text would be clipped or
// sit in too much space. The additions leave 7 points at each side and 3 above and below: text of
// 40 by 13 gives a capsule of 54 by 19.
QSize StatusCapsule::sizeHint() const
{
    const QSize text = Fonts::textSize(Fonts::system(metrics().font.badge, QFont::DemiBold), m_text);
    return {text.width() + 14, text.height() + 6};
}

void StatusCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::shared().color(m_color);
    // The half-point inset keeps the whole 1-point outline inside the widget, where half of it
    // would otherwise be cut off at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius makes the ends full semicircles: a widget 19 high has a box 18
    // high and a radius of 9.
    const qreal radius = box.height() / 2;
    if (m_filled) {
        QColor fill = color;
        // The fill is a light tint of the colour that the text then uses at full strength, so the
        // word stays readable on it.
        fill.setAlphaF(0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
    } else {
        painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(box, radius, radius);
    // The pen has to be set again here: the filled branch left it at NoPen, which would draw no
    // text, and the other branch left it in the border colour.
    painter.setPen(color);
    painter.setFont(Fonts::system(metrics().font.badge, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

// MARK: BatchResultsTable

QString BatchResultsTable::countLine(const BulkEdit::Batch &batch)
{
    // This list fixes both the order and the choice of statuses. A count under another key, such
    // as "pending", does not show in the line until its key is added here.
    static const QStringList order{QStringLiteral("applied"),  QStringLiteral("unverified"),
                                   QStringLiteral("failed"),   QStringLiteral("conflict"),
                                   QStringLiteral("skipped"),  QStringLiteral("reverted")};
    QStringList parts;
    for (const QString &status : order) {
        const auto found = batch.fieldCounts.find(status);
        // Only a status without an entry is left out; an entry that holds 0 would still be written
        // as "0 applied".
        if (found == batch.fieldCounts.end())
            continue;
        parts.append(QString::number(found->second) + u' ' + BulkEdit::statusLabel(status).toLower());
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// An error wins over the new value, so a field that has both shows its reason. The "(cleared)"
// text stands for a missing new value, not for one that is present but empty.
QString BatchResultsTable::valueOrReason(const BulkEdit::Child &child, const BulkEdit::ChangeRow &row)
{
    if (const std::optional<QString> error = child.errorOf(row.field))
        return UserFacingError::fromRaw(*error).message();
    return row.after.value_or(QStringLiteral("(cleared)"));
}

// Builds the table once from the batch and keeps no reference to it. A changed batch needs a new
// table, which is how BatchResultsPanel::render uses it.
BatchResultsTable::BatchResultsTable(const BulkEdit::Batch &batch, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics().spacing.m);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(metrics().spacing.m);
    summary->addWidget(StatusCapsule::forStatus(batch.status, this));
    auto *counts = textLabel(countLine(batch), TextRole::footnote, Theme::secondary, this);
    counts->setObjectName(QStringLiteral("countLine"));
    summary->addWidget(counts);
    summary->addStretch(1);
    column->addLayout(summary);
    if (!batch.nextStep.isEmpty()) {
        auto *next = textLabel(batch.nextStep, TextRole::caption, Theme::muted, this);
        next->setWordWrap(true);
        column->addWidget(next);
    }

    auto *table = new Card(Theme::surfaceSecondary, 0.0, this);
    table->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(metrics().spacing.ml, metrics().spacing.s, metrics().spacing.ml, metrics().spacing.s);
    grid->setHorizontalSpacing(metrics().spacing.m);
    grid->setVerticalSpacing(metrics().spacing.s);
    const QStringList headers{QStringLiteral("App"), QStringLiteral("Language"), QStringLiteral("Field"),
                              QStringLiteral("Status"), QStringLiteral("Value / reason")};
    // Widths of the header cells by column, where 0 leaves the column free to take the remaining
    // space. The rows below repeat 150, 70 and 130 for their first three cells, so a change here
    // has to be made there as well.
    const int widths[] = {150, 70, 130, 90, 0};
    for (int index = 0; index < headers.size(); ++index) {
        auto *header = textLabel(headers[index], TextRole::caption, Theme::secondary, table, QFont::DemiBold);
        if (widths[index] > 0)
            header->setFixedWidth(widths[index]);
        grid->addWidget(header, 0, index);
    }
    // Grid row 0 holds the headers. The counter runs on across all children, so two children with
    // 3 and 2 fields fill rows 1 to 5.
    int line = 1;
    for (const BulkEdit::Child &child : batch.changes) {
        for (const BulkEdit::ChangeRow &row : child.rows) {
            // The app's name and language are repeated on every field row, so each row can be read
            // alone. Without a name the app's ID stands in.
            auto *app = textLabel(child.appName.value_or(child.appID), TextRole::footnote, Theme::foreground, table,
                                  QFont::Medium);
            app->setFixedWidth(150);
            grid->addWidget(app, line, 0);
            auto *locale = new ThemedLabel(child.locale.value_or(QString()), Fonts::monospace(metrics().font.caption),
                                           Theme::secondary, table);
            locale->setFixedWidth(70);
            grid->addWidget(locale, line, 1);
            auto *field = textLabel(row.label, TextRole::footnote, Theme::foreground, table);
            field->setFixedWidth(130);
            grid->addWidget(field, line, 2);
            // The status is asked for per field, since fields of one child can end differently and
            // the batch status in the summary covers them all.
            const QString status = child.statusOf(row.field);
            auto *chip = StatusCapsule::forStatus(status, table);
            chip->setObjectName(QStringLiteral("rowStatus"));
            grid->addWidget(chip, line, 3, Qt::AlignLeft);
            const bool failedError = child.errorOf(row.field).has_value();
            // Only a field with an error leaves the secondary colour: danger when its status is
            // "failed", warning for an error under another status. The colour therefore matches
            // the text, as valueOrReason shows the reason in exactly these cases.
            const ColorPair color = !failedError ? Theme::secondary
                                    : status == QStringLiteral("failed") ? Theme::danger
                                                                         : Theme::warning;
            auto *value = textLabel(valueOrReason(child, row), TextRole::caption, color, table);
            value->setObjectName(QStringLiteral("rowValue"));
            value->setWordWrap(true);
            value->setMaximumLines(2);
            grid->addWidget(value, line, 4);
            ++line;
        }
    }
    // Gives all spare width to the value column, the only one whose cells wrap.
    grid->setColumnStretch(4, 1);
    column->addWidget(table);
}

// MARK: BatchResultsPanel

BatchResultsPanel::BatchResultsPanel(ListingEditorStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics().spacing.s);
    // The button actions are coroutines that reach the store through the panel, so they hold a
    // guarded pointer and stop at once if the panel is gone. Nothing touches the panel after the
    // await.
    QPointer<BatchResultsPanel> self(this);
    m_retry = new AsyncButton(QStringLiteral("Retry Failed"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> step = self->m_store.retry();
        co_await step;
    }, HButton::Kind::Secondary, buttons);
    m_retry->setSymbol(Icon::ArrowClockwise);
    m_undo = new AsyncButton(QStringLiteral("Undo changes"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> step = self->m_store.undo();
        co_await step;
    }, HButton::Kind::Secondary, buttons);
    m_undo->setSymbol(Icon::ArrowUturnBackwardCircle);
    m_export = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, buttons);
    m_export->setSymbol(Icon::SquareAndArrowUp);
    // The casts give the list one element type, as the two async buttons and the plain one are
    // otherwise different pointer types.
    for (HButton *button : {static_cast<HButton *>(m_retry), static_cast<HButton *>(m_undo), m_export}) {
        button->setControlSize(ControlSize::Small);
        row->addWidget(button);
    }
    // The batch is read at the time of the click, so the export holds the store's current results.
    // Without a batch the click does nothing.
    connect(m_export, &HButton::clicked, this, [this] {
        if (m_store.batch())
            Exporter::saveCSV(m_store.batch()->resultsCSV(), QStringLiteral("bulk-edit-results.csv"), this);
    });

    auto *content = new QWidget(this);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    auto *panel = new Panel(QStringLiteral("Results"), buttons, false, content, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    render();
}

HButton *BatchResultsPanel::retryButton() const { return m_retry; }
HButton *BatchResultsPanel::undoButton() const { return m_undo; }

void BatchResultsPanel::render()
{
    const std::optional<BulkEdit::Batch> &batch = m_store.batch();
    const bool idle = !m_store.running();
    // Button states are set before the early return below, because an operation can start or end
    // while the batch stays equal. Retry and undo both need a batch that allows them and no
    // running operation.
    m_retry->setEnabled(batch && batch->canRetry() && idle);
    m_undo->setEnabled(batch && batch->canUndo() && idle);
    // Skips the rebuild when nothing visible changed. On the first call without a batch both sides
    // are empty, so the body stays empty.
    if (batch == m_shown)
        return;
    // A copy, not a pointer into the store, so a later change to the store's batch can still be
    // told apart from what is on screen.
    m_shown = batch;
    ViewParts::clearLater(m_body);
    if (batch)
        m_body->addWidget(new BatchResultsTable(*batch, m_body->parentWidget()));
}

// MARK: BulkReviewContent

BulkReviewContent::BulkReviewContent(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics().spacing.l);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(metrics().spacing.xxs);
    m_title = textLabel({}, TextRole::title3, Theme::foreground, this, QFont::DemiBold);
    m_summary = textLabel({}, TextRole::footnote, Theme::secondary, this);
    titles->addWidget(m_title);
    titles->addWidget(m_summary);
    header->addLayout(titles, 1);
    header->addWidget(new SourceTag(QStringLiteral("Nothing written yet"), this), 0, Qt::AlignTop);
    column->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *groups = new QWidget(scroll);
    m_groups = new QVBoxLayout(groups);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(metrics().spacing.l);
    scroll->setWidget(groups);
    // Whatever holds the content shows through below the last group.
    scroll->viewport()->setAutoFillBackground(false);
    groups->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

// Replaces the whole list each time: first one box for the refused items, if there are any, then
// one card per review group. The title counts the entries of batch.changes.
void BulkReviewContent::setBatch(const BulkEdit::Batch &batch)
{
    m_title->setText(QStringLiteral("Review ") + QString::number(batch.changes.size()) + QStringLiteral(" changes"));
    m_summary->setText(batch.summary.value_or(QStringLiteral("Bulk listing edit")));
    ViewParts::clearLater(m_groups);
    // The widget inside the scroll area on which m_groups is installed; the new cards need it as
    // parent to scroll with the list.
    QWidget *host = m_groups->parentWidget();
    if (!batch.rejected.empty()) {
        auto *box = new Card(Theme::danger, 0.07, host);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(metrics().spacing.l, metrics().spacing.l, metrics().spacing.l, metrics().spacing.l);
        lines->addWidget(textLabel(QStringLiteral("Resolve these changes before applying"), TextRole::footnote,
                                   Theme::foreground, box, QFont::DemiBold));
        for (const BulkEdit::Rejected &refused : batch.rejected) {
            auto *row = new QHBoxLayout;
            auto *text = textLabel(refused.appID + QStringLiteral(" \u00B7 ") + refused.locale.value_or(QString()) +
                                       QStringLiteral(" \u2014 ") + UserFacingError::fromRaw(refused.error).message(),
                                   TextRole::footnote, Theme::danger, box);
            text->setWordWrap(true);
            row->addWidget(text, 1);
            // Only a refusal that needs a new version gets the button. Its click is passed on as
            // this widget's own signal, as the content has no store to act on.
            if (refused.needsVersion) {
                auto *release = new HButton(QStringLiteral("Create a New Version First"), HButton::Kind::Secondary, box);
                release->setControlSize(ControlSize::Small);
                connect(release, &HButton::clicked, this, &BulkReviewContent::releaseRequested);
                row->addWidget(release, 0, Qt::AlignTop);
            }
            lines->addLayout(row);
        }
        m_groups->addWidget(box);
    }
    for (const BulkEdit::Batch::ReviewGroup &group : batch.reviewGroups()) {
        auto *card = new Card(Theme::surfaceSecondary, 1.0, host);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(metrics().spacing.l, metrics().spacing.l, metrics().spacing.l, metrics().spacing.l);
        lines->setSpacing(metrics().spacing.s);
        auto *head = new QHBoxLayout;
        head->setSpacing(metrics().spacing.m);
        head->addWidget(textLabel(group.app, TextRole::body, Theme::foreground, card, QFont::DemiBold));
        // A copy, because remove edits the string in place and the group is const.
        QString location = group.location;
        location.remove(QStringLiteral(", new language"));
        head->addWidget(textLabel(location, TextRole::footnote, Theme::secondary, card));
        head->addStretch(1);
        head->addWidget(group.goesLiveNow
                            ? new StatusCapsule(QStringLiteral("Goes live now"), Theme::success, true, card)
                            : new StatusCapsule(QStringLiteral("Live after review"), Theme::warning, true, card));
        lines->addLayout(head);
        for (const auto &entry : group.lines) {
            auto *row = new QHBoxLayout;
            row->setSpacing(metrics().spacing.m);
            auto *locale = new ThemedLabel(entry.locale, Fonts::monospace(metrics().font.caption), Theme::secondary, card);
            locale->setFixedWidth(56);
            row->addWidget(locale, 0, Qt::AlignTop);
            auto *field = textLabel(entry.row.label, TextRole::footnote, Theme::foreground, card, QFont::Medium);
            field->setFixedWidth(120);
            row->addWidget(field, 0, Qt::AlignTop);
            auto *before =
                textLabel(entry.row.before.value_or(QStringLiteral("(empty)")), TextRole::footnote, Theme::muted, card);
            // Strikes out only a real old value. The "(empty)" placeholder stays plain, as there
            // was no text to replace.
            if (entry.row.before) {
                QFont struck = before->font();
                struck.setStrikeOut(true);
                before->setFont(struck);
            }
            before->setWordWrap(true);
            before->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(before, 1, Qt::AlignTop);
            row->addWidget(textLabel(QStringLiteral("\u2192"), TextRole::caption, Theme::muted, card), 0, Qt::AlignTop);
            auto *after = textLabel(entry.row.after.value_or(QStringLiteral("(cleared)")), TextRole::footnote,
                                    Theme::foreground, card);
            after->setWordWrap(true);
            after->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(after, 1, Qt::AlignTop);
            lines->addLayout(row);
        }
        m_groups->addWidget(card);
    }
    // Takes the spare height when the cards are shorter than the view, so they stay at the top and
    // don't spread out.
    m_groups->addStretch(1);
}

// MARK: BatchReviewSheet

int BatchReviewSheet::liveNowCount(const BulkEdit::Batch &batch)
{
    int count = 0;
    for (const BulkEdit::Batch::ReviewGroup &group : batch.reviewGroups()) {
        if (group.goesLiveNow)
            count += int(group.lines.size());
    }
    return count;
}

// Counts the fields of children still "pending" and leaves out those in another state: pending
// children with 3 and 2 rows and an applied one with 4 give 5.
int BatchReviewSheet::pendingFieldCount(const BulkEdit::Batch &batch)
{
    int count = 0;
    for (const BulkEdit::Child &child : batch.changes) {
        if (child.status == QStringLiteral("pending"))
            count += int(child.rows.size());
    }
    return count;
}

QString BatchReviewSheet::applyTitle(const BulkEdit::Batch &batch)
{
    QString title = QStringLiteral("Apply ") + QString::number(pendingFieldCount(batch)) + QStringLiteral(" changes");
    // The second part is left out at zero. With 5 pending fields the title is "Apply 5 changes",
    // and with 2 of them live at once it ends in "2 live now".
    if (const int live = liveNowCount(batch); live > 0)
        title += QStringLiteral(" \u00B7 ") + QString::number(live) + QStringLiteral(" live now");
    return title;
}

// Joins two sources: the batch says which app and language were refused, and the grid still holds
// the edited values. Lines come in grid row order, then column order, and a row that was not
// refused or a field that was not changed adds nothing.
QList<BatchReviewSheet::AttentionLine> BatchReviewSheet::attentionLines(const BulkEdit::Grid &grid,
                                                                       const BulkEdit::Batch &batch)
{
    QList<AttentionLine> lines;
    for (const BulkEdit::Row &row : grid.rows) {
        const bool refused = std::any_of(batch.rejected.begin(), batch.rejected.end(), [&](const BulkEdit::Rejected &item) {
            // A refusal without a language can't be tied to one row, so it matches none. The check
            // for an empty language also stops it from pairing with a row whose locale is empty.
            return item.appID == row.appID && item.locale && !item.locale->isEmpty() && *item.locale == row.locale;
        });
        if (!refused)
            continue;
        for (const QString &field : grid.columns) {
            if (!row.isChanged(field))
                continue;
            const auto current = row.current.find(field);
            const std::optional<BulkEdit::Field> rule = BulkEdit::field(field);
            // A field without a rule is headed by its raw key, so its change is still listed.
            lines.append({row.locale + QStringLiteral(" \u2022 ") + (rule ? rule->label : field),
                          QStringLiteral("Current: ") +
                              (current == row.current.end() || current->second.isEmpty() ? QStringLiteral("Empty")
                                                                                         : current->second),
                          QStringLiteral("Proposed: ") + row.value(field)});
        }
    }
    return lines;
}

BatchReviewSheet::BatchReviewSheet(ListingEditorStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("Review changes"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(760, 680);
    toastHost(this);
    // The default question, which setConfirmation can replace, for instance to answer without a
    // dialog. exec blocks until the box closes, and only a click on "Apply Now" gives true; Cancel
    // or Escape gives false.
    m_confirm = [this](int live) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Some changes go live right away"),
                        QString::number(live) +
                            QStringLiteral(" promotional text change(s) show on the App Store immediately, "
                                           "without review."),
                        QMessageBox::NoButton, this);
        box.setWindowModality(Qt::WindowModal);
        QPushButton *now = box.addButton(QStringLiteral("Apply Now"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == now;
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(metrics().spacing.xxxl, metrics().spacing.xxxl, metrics().spacing.xxxl,
                               metrics().spacing.xxxl);
    column->setSpacing(metrics().spacing.l);

    m_content = new BulkReviewContent(this);
    // Ends the review in the store before the signal goes out, so whoever handles it finds the
    // store no longer reviewing.
    connect(m_content, &BulkReviewContent::releaseRequested, this, [this] {
        m_store.setReviewing(false);
        emit releaseRequested();
    });
    column->addWidget(m_content, 1);

    m_reason = new QLineEdit(this);
    m_reason->setPlaceholderText(QStringLiteral("Reason for changes (optional)"));
    m_reason->setAccessibleName(QStringLiteral("Reason for changes"));
    // textEdited fires for the user's typing but not for setText, so the text that render writes
    // into the field does not come back to the store as an edit.
    connect(m_reason, &QLineEdit::textEdited, this, [this](const QString &text) { m_store.setReason(text); });
    column->addWidget(m_reason);

    // Only with refused items, collapsed whenever a new batch opens.
    m_attentionToggle = new HButton(QString(), HButton::Kind::Ghost, this);
    m_attentionToggle->setControlSize(ControlSize::Small);
    column->addWidget(m_attentionToggle, 0, Qt::AlignLeft);
    m_attention = new QScrollArea(this);
    m_attention->setWidgetResizable(true);
    m_attention->setFrameShape(QFrame::NoFrame);
    m_attention->setMaximumHeight(160);
    auto *attention = new QWidget(m_attention);
    m_attentionLines = new QVBoxLayout(attention);
    m_attentionLines->setContentsMargins(0, 0, 0, 0);
    m_attentionLines->setSpacing(metrics().spacing.l);
    m_attention->setWidget(attention);
    m_attention->hide();
    column->addWidget(m_attention);
    // The symbol is chosen after the visibility has changed, so the chevron points down exactly
    // when the list is open.
    connect(m_attentionToggle, &HButton::clicked, this, [this] {
        m_attention->setVisible(!m_attention->isVisible());
        m_attentionToggle->setSymbol(m_attention->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
    });

    column->addWidget(ListingViews::divider(this));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(metrics().spacing.m);
    QPointer<BatchReviewSheet> self(this);
    m_discard = new AsyncButton(QStringLiteral("Discard review"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> step = self->m_store.discard();
        co_await step;
    }, HButton::Kind::Secondary, this);
    m_discard->setLabelColor(Theme::danger);
    actions->addWidget(m_discard);
    actions->addStretch(1);
    m_back = new HButton(QStringLiteral("Back to editing"), HButton::Kind::Secondary, this);
    // Only tells the store that the review is over; unlike reject, it does not close the dialog
    // itself.
    connect(m_back, &HButton::clicked, this, [this] { m_store.setReviewing(false); });
    actions->addWidget(m_back);
    m_apply = new HButton(QString(), HButton::Kind::Primary, this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    connect(m_apply, &HButton::clicked, this, &BatchReviewSheet::requestApply);
    actions->addWidget(m_apply);
    column->addLayout(actions);

    // Connected last, with a first render right after, because render uses the widgets created
    // above.
    connect(&m_store, &ListingEditorStore::changed, this, &BatchReviewSheet::render);
    render();
}

HButton *BatchReviewSheet::applyButton() const { return m_apply; }

// QDialog also comes here when the window is closed by its title bar, so both ways out leave the
// store no longer reviewing.
void BatchReviewSheet::reject()
{
    // Escape goes back to editing; the batch stays staged.
    m_store.setReviewing(false);
    QDialog::reject();
}

// Can be called directly as well as by the button, so it checks again that a batch exists and that
// render has left the button enabled.
void BatchReviewSheet::requestApply()
{
    const std::optional<BulkEdit::Batch> &batch = m_store.batch();
    if (!batch || !m_apply->isEnabled())
        return;
    // The question comes up only when something goes live at once. An empty confirmation function
    // counts as a no, so such changes are never applied unasked.
    if (const int live = liveNowCount(*batch); live > 0 && !(m_confirm && m_confirm(live)))
        return;
    m_store.apply();
}

// Runs on each change of the store. The first part follows the running operation and must run
// every time; the part after the comparison with m_shown rebuilds the lists and runs only for a
// different batch.
void BatchReviewSheet::render()
{
    const std::optional<BulkEdit::Batch> &batch = m_store.batch();
    // setText moves the cursor to the end even when the text is the same, so writing it back
    // unconditionally could disturb someone typing in the middle.
    if (m_reason->text() != m_store.reason())
        m_reason->setText(m_store.reason());
    const bool busy = m_store.running().has_value();
    m_reason->setEnabled(!busy);
    m_discard->setEnabled(batch && !busy);
    // Without a batch only the buttons and the reason field are updated. The last content and
    // m_shown stay, so an equal batch that comes back needs no rebuild.
    if (!batch) {
        m_apply->setEnabled(false);
        return;
    }
    m_apply->setText(applyTitle(*batch));
    // A single refused item is enough to disable apply, even if the other changes could go ahead.
    m_apply->setEnabled(batch->canApply() && batch->rejected.empty() && !busy);
    // Compares an optional with a string: true only while the operation named "propose" runs, and
    // false when nothing is running.
    m_apply->setLoading(m_store.running() == QStringLiteral("propose"));
    // This return also keeps an opened attention list open and the scroll position in place while
    // only the running state or the reason changes.
    if (batch == m_shown)
        return;
    m_shown = batch;
    ViewParts::clearLater(m_attentionLines);
    const QList<AttentionLine> attention = attentionLines(m_store.grid(), *batch);
    m_attentionToggle->setText(QStringLiteral("Changes needing attention (not included in apply)"));
    m_attentionToggle->setSymbol(Icon::ChevronRight);
    // Depends on the refused items, not on the lines found for them, so the toggle also shows when
    // no grid row matched.
    m_attentionToggle->setVisible(!batch->rejected.empty());
    // Collapses the list to match the right-pointing chevron set above.
    m_attention->hide();
    for (const AttentionLine &line : attention) {
        auto *entry = new QVBoxLayout;
        entry->setSpacing(metrics().spacing.xs);
        QWidget *list = m_attentionLines->parentWidget();
        // Each pair holds its own copy of the text and the same weight type, which lets one loop
        // build the bold heading and the two plain lines below it.
        for (const auto &[text, weight] : {std::pair{line.heading, QFont::DemiBold}, std::pair{line.current, QFont::Normal},
                                           std::pair{line.proposed, QFont::Normal}}) {
            QLabel *part = textLabel(text, TextRole::caption, Theme::foreground, list, weight);
            part->setWordWrap(true);
            part->setTextInteractionFlags(Qt::TextSelectableByMouse);
            entry->addWidget(part);
        }
        m_attentionLines->addLayout(entry);
    }
    m_attentionLines->addStretch(1);

    m_content->setBatch(*batch);
}

} // namespace Orvane
