/*
 * Draws one staged change as a card on which the user picks rows, edits their texts, applies them
 * and acts on the outcome. The static functions derive labels, notes and the values to send from a
 * change plus the picks and edits, and touch no widget. The card keeps picks and edits in members,
 * saves them to the ChangeStore and reads the change itself back from there. Changed picks or
 * edits and the store's signals lead to render(), which rebuilds the header, notes, footer and
 * directions only when what they show differs. Applying goes from requestApply(), through a dialog
 * where one is needed, to apply() and the store.
 */
#include "Changes/ChangeCard.h"

#include "Changes/ChangeRowView.h"
#include "Changes/ChangeStore.h"
#include "Changes/StatusPill.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Panel.h"
#include "Kit/Spinner.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/DraftLintStrip.h"
#include "Rules/BulkEdit.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QPainter>
#include <QPainterPath>

namespace Orvane {

namespace {

// Replies get their own title, mascot, button label and confirmation text, and no lint strip.
bool isReply(const StagedChange &change) { return change.kind == QLatin1String("review_reply"); }

ThemedLabel *smallText(const QString &text, ColorPair color, QWidget *parent, bool wrap = true)
{
    auto *label =
        new ThemedLabel(text, Fonts::system(Theme::metrics().font.caption), color, parent);
    label->setWordWrap(wrap);
    return label;
}

// The review a reply answers, on the secondary surface.
class ReviewQuote final : public QWidget {
public:
    ReviewQuote(const StagedChange::Review &review, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Theme::metrics().spacing.ml, Theme::metrics().spacing.m,
                                   Theme::metrics().spacing.ml, Theme::metrics().spacing.m);
        column->setSpacing(Theme::metrics().spacing.xs);
        auto *first = new QHBoxLayout;
        first->setSpacing(Theme::metrics().spacing.s);
        // Rating, title, author and body are each optional, and an absent one adds no label. The
        // stretch after them keeps those present at the left.
        if (review.rating)
            first->addWidget(new ThemedLabel(ChangeCard::stars(*review.rating),
                                             Fonts::system(Theme::metrics().font.footnote),
                                             Theme::yellow, this));
        if (review.title)
            first->addWidget(new ThemedLabel(
                *review.title, Fonts::system(Theme::metrics().font.footnote, QFont::DemiBold),
                Theme::foreground, this));
        if (review.author)
            first->addWidget(new ThemedLabel(QStringLiteral("· ") + *review.author,
                                             Fonts::system(Theme::metrics().font.footnote),
                                             Theme::muted, this));
        first->addStretch(1);
        column->addLayout(first);
        if (review.body) {
            auto *body =
                new ThemedLabel(*review.body, Fonts::system(Theme::metrics().font.footnote),
                                Theme::secondary, this);
            body->setMaximumLines(5);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(body);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at each paint, so a repaint after a theme change picks up the
        // new one.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::metrics().radius.tile, Theme::metrics().radius.tile);
        painter.fillPath(path, Theme::shared().color(Theme::surfaceSecondary));
    }
};

// A symbol beside a wrapping text.
QWidget *labelled(Icon symbol, ColorPair color, const QString &text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.s);
    auto *icon = new QLabel(line);
    // The parent's pixel ratio is used so that the icon comes out sharp on a scaled display.
    icon->setPixmap(Icons::pixmap(symbol, 12, Theme::shared().color(color), Icons::Weight::Semibold,
                                  parent->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(smallText(text, Theme::secondary, line), 1);
    return line;
}

// Puts `next` (none: nothing) in the place of the part `current` held in `box`.
void replacePart(QPointer<QWidget> &current, QWidget *next, QWidget *box)
{
    // The old part is deleted at once, not later, so any raw pointer to one of its children must
    // be dropped before this call. Deleting a null pointer does nothing, which covers the first
    // use. The box must already have a layout.
    delete current.data();
    current = next;
    if (next)
        box->layout()->addWidget(next);
}

// A part whose children stand one under another at the box's spacing.
QWidget *stackedPart(QWidget *box)
{
    // The part is only parented to the box here. It joins the box's layout when replacePart() puts
    // it in, after its children have been added.
    auto *part = new QWidget(box);
    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(box->layout()->spacing());
    return part;
}

} // namespace

// MARK: Derived values

QString ChangeCard::subtitle(const StagedChange &change)
{
    QStringList parts;
    if (change.appName)
        parts.append(*change.appName);
    if (change.locale)
        parts.append(*change.locale);
    // An app name "Notes" with locale "en-US" gives "Notes · en-US". One of them alone stands
    // without a separator, and with neither the service's name fills the line.
    return parts.isEmpty() ? QStringLiteral("App Store Connect") : parts.join(QStringLiteral(" · "));
}

QString ChangeCard::stars(std::int64_t rating)
{
    // A rating of 3 gives three filled and two hollow stars, and 7 gives five filled. Clamping
    // before the cast keeps both repeat counts within 0 to 5 for any input.
    const int filled = int(std::clamp<std::int64_t>(rating, 0, 5));
    return QString(filled, QChar(0x2605)) + QString(5 - filled, QChar(0x2606));
}

std::vector<StagedChange::Row> ChangeCard::selectedRows(const StagedChange &change,
                                                        const QSet<QString> &chosen)
{
    // The result follows the order of the change's rows, not of the set. Chosen names that match
    // no row drop out, so a stored selection may name fields the change no longer has.
    std::vector<StagedChange::Row> rows;
    for (const StagedChange::Row &row : change.rows) {
        if (chosen.contains(row.field))
            rows.push_back(row);
    }
    return rows;
}

QString ChangeCard::applyLabel(const StagedChange &change, const QSet<QString> &chosen)
{
    if (isReply(change))
        return QStringLiteral("Send Reply");
    const std::vector<StagedChange::Row> rows = selectedRows(change, chosen);
    // One row gives "Apply 1 Change", two give "Apply 2 Changes", and none gives "Apply 0
    // Changes", which renderFooter() shows on a disabled button. A single row that goes live now
    // is enough for the suffix.
    QString label = rows.size() == 1 ? QStringLiteral("Apply 1 Change")
                                     : QStringLiteral("Apply %1 Changes").arg(rows.size());
    if (std::any_of(rows.begin(), rows.end(),
                    [](const auto &row) { return row.goesLive == QLatin1String("now"); }))
        label += QStringLiteral(" · Goes Live Now");
    return label;
}

bool ChangeCard::hasInvalidEdit(const StagedChange &change, const QSet<QString> &chosen,
                                const Texts &edits)
{
    for (const StagedChange::Row &row : selectedRows(change, chosen)) {
        const auto edit = edits.find(row.field);
        // Only picked rows with an edit and a limit are tested. With a limit of 30 a measure of 30
        // passes and 31 blocks the apply button. A proposed text the user has not edited is not
        // measured here.
        if (edit != edits.end() && row.max && BulkEdit::measure(row.field, edit->second) > *row.max)
            return true;
    }
    return false;
}

bool ChangeCard::needsConfirmation(const StagedChange &change, const QSet<QString> &chosen)
{
    const std::vector<StagedChange::Row> rows = selectedRows(change, chosen);
    // Anything other than "after_review" asks first, so a value this code does not know is treated
    // like one that goes live at once. With no rows picked the test holds trivially and no
    // confirmation is asked.
    return !std::all_of(rows.begin(), rows.end(),
                        [](const auto &row) { return row.goesLive == QLatin1String("after_review"); });
}

std::optional<QStringList> ChangeCard::fieldsToSend(const StagedChange &change,
                                                    const QSet<QString> &chosen)
{
    const std::vector<StagedChange::Row> rows = selectedRows(change, chosen);
    // No list stands for the whole change, while an empty list means that nothing was picked.
    // Comparing sizes is enough, because the selected rows are taken from these same rows.
    if (rows.size() == change.rows.size())
        return std::nullopt;
    QStringList fields;
    for (const auto &row : rows)
        fields.append(row.field);
    return fields;
}

ChangeCard::Texts ChangeCard::overridesToSend(const StagedChange &change, const QSet<QString> &chosen,
                                              const Texts &edits)
{
    Texts overrides;
    for (const StagedChange::Row &row : selectedRows(change, chosen)) {
        const auto edit = edits.find(row.field);
        // An edit that equals the proposed text is not an override, and a missing proposal counts
        // as empty. If "Fast notes" was proposed, an edit to "Quick notes" is sent, and one typed
        // back to "Fast notes" is not. Edits of rows that are not picked stay behind too.
        if (edit != edits.end() && edit->second != row.after.value_or(QString()))
            overrides.insert_or_assign(row.field, edit->second);
    }
    return overrides;
}

std::vector<ChangeCard::Note> ChangeCard::notes(const StagedChange &change)
{
    std::vector<Note> notes;
    // Warnings are shown whatever the status. The notes after them need a result, so a change
    // without one stops at the warnings.
    for (const QString &warning : change.warnings)
        notes.push_back({Icon::ExclamationmarkTriangleFill, warning, Theme::warning});
    if (!change.result)
        return notes;
    const StagedChange::Outcome &result = *change.result;
    const QString &status = change.status;
    // Each conflicting field is named by its label, or by its field name when it has none, so two
    // of them read like "Subtitle, keywords changed in App Store Connect…".
    if (status == QLatin1String("conflict") && result.conflicts && !result.conflicts->empty()) {
        QStringList labels;
        for (const auto &conflict : *result.conflicts)
            labels.append(conflict.label.value_or(conflict.field));
        notes.push_back({Icon::ArrowTriangle2Circlepath,
                         labels.join(QStringLiteral(", ")) +
                             QStringLiteral(" changed in App Store Connect since this was proposed, so "
                                            "nothing was applied. Refresh to compare against the "
                                            "current values."),
                         Theme::warning});
    }
    if (result.error && (status == QLatin1String("failed") || status == QLatin1String("partial")))
        notes.push_back({Icon::XmarkOctagonFill, *result.error, Theme::danger});
    // Unlike the error above, a failed undo is shown under every status.
    if (result.undoError)
        notes.push_back({Icon::XmarkOctagonFill, *result.undoError, Theme::danger});
    if (status == QLatin1String("applied") && result.verified == false)
        notes.push_back({Icon::ExclamationmarkTriangleFill,
                         QStringLiteral("Saved, but App Store Connect shows a different value when "
                                        "read back. Check it there."),
                         Theme::warning});
    return notes;
}

ChangeCard::Texts ChangeCard::lintFields(const StagedChange &change, const Texts &context,
                                         const Texts &edits)
{
    // The surrounding texts come first and the change's rows replace them, so lint sees the
    // listing as it would be after applying. Every row counts here, picked or not. Its text is the
    // edit if there is one, else the proposal, else empty.
    Texts fields = context;
    QSet<QString> seen;
    for (const StagedChange::Row &row : change.rows) {
        // Of several rows for one field the first counts. Without this check insert_or_assign
        // would let the last one win.
        if (seen.contains(row.field))
            continue;
        seen.insert(row.field);
        const auto edit = edits.find(row.field);
        fields.insert_or_assign(row.field, edit != edits.end() ? edit->second
                                                                : row.after.value_or(QString()));
    }
    return fields;
}

// MARK: The card

ChangeCard::ChangeCard(StagedChange initial, Texts lintContext, AppState *state, ChangeStore *store,
                       QWidget *parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), m_initial(std::move(initial)), m_lintContext(std::move(lintContext)),
      m_state(state), m_store(store)
{
    // Both pointers are required. The assertion guards this in debug builds only, and the
    // connections below use the store directly.
    Q_ASSERT(state && store);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.ml);

    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.ml);
    m_mascot = new BotView(isReply(m_initial) ? Bot::Echo : Bot::Tune, 28, content);
    header->addWidget(m_mascot, 0, Qt::AlignVCenter);
    m_titleBox = new QWidget(content);
    new QVBoxLayout(m_titleBox);
    m_titleBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_titleBox->layout()->setSpacing(Theme::metrics().spacing.hair);
    header->addWidget(m_titleBox, 1);
    m_status = new StatusPill(content);
    header->addWidget(m_status, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Each box joins the column as it is made, so the order of these calls is the order on the
    // card. Their layouts are all QVBoxLayouts, which the static casts below depend on.
    const auto box = [content, column](int spacing) {
        auto *widget = new QWidget(content);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        column->addWidget(widget);
        return widget;
    };
    m_summaryBox = box(8);
    m_rowsBox = box(8);
    // The callbacks capture the field name and not a row, since rows are replaced whenever the
    // change is refreshed. The values a view shows reach it later, through setInputs() in
    // renderRows().
    m_rowParts = std::make_unique<RowStack<QString>>(
        static_cast<QVBoxLayout *>(m_rowsBox->layout()), [this](const QString &field, QWidget *parent) {
            ChangeRowView::Actions actions;
            actions.toggle = [this, field] { toggle(field); };
            actions.startEdit = [this, field] { startEdit(field); };
            actions.endEdit = [this] { endEdit(); };
            actions.resetEdit = [this, field] { resetEdit(field); };
            actions.editText = [this, field](const QString &text) { setEditText(field, text); };
            return new ChangeRowView(std::move(actions), parent);
        });
    m_lint = new DraftLintStrip(state, std::move(clock), content);
    column->addWidget(m_lint);
    m_notesBox = box(6);
    m_noteParts = std::make_unique<RowStack<Note>>(
        static_cast<QVBoxLayout *>(m_notesBox->layout()), [](const Note &note, QWidget *parent) {
            return labelled(note.symbol, note.color, note.text, parent);
        });
    m_footerBox = box(0);
    m_directionsBox = box(0);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(std::nullopt, nullptr, false, content, this));

    connect(store, &ChangeStore::changed, this, &ChangeCard::render);
    // The kept edits of an applied change go with it.
    connect(store, &ChangeStore::editsCleared, this, [this](const QString &id) {
        // The signal is for the whole store, so each card picks out its own change by id.
        if (id != m_initial.id)
            return;
        m_edits.clear();
        render();
    });
    render();
}

StagedChange ChangeCard::change() const
{
    // The store's version wins, because it carries the current status and result. The initial one
    // serves while the store does not hold this id, or when the store is gone. The caller gets a
    // copy, which stays unchanged while the store moves on.
    if (m_store) {
        if (auto held = m_store->change(m_initial.id))
            return *held;
    }
    return m_initial;
}

bool ChangeCard::isWorking() const { return m_store && m_store->isWorking(m_initial.id); }

QSet<QString> ChangeCard::chosen() const
{
    // No selection yet means every row, which is not the same as an empty set, where the user has
    // unticked them all. Until the first toggle, rows that a refresh adds are therefore picked as
    // well.
    if (m_selected)
        return *m_selected;
    QSet<QString> all;
    for (const auto &row : change().rows)
        all.insert(row.field);
    return all;
}

void ChangeCard::toggle(const QString &field)
{
    // The first toggle starts from the full set: with rows a, b and c, unticking b stores a and c.
    // From then on the selection is explicit.
    QSet<QString> next = chosen();
    if (next.contains(field))
        next.remove(field);
    else
        next.insert(field);
    m_selected = std::move(next);
    persistSelection();
    render();
}

void ChangeCard::startEdit(const QString &field)
{
    // The proposed text is copied in only when no edit exists, so opening the editor again shows
    // what was typed before.
    if (!m_edits.contains(field)) {
        const StagedChange current = change();
        // row() gives a pointer, so the copy from change() has to be kept in a local for as long
        // as the pointer is used.
        const StagedChange::Row *row = current.row(field);
        m_edits.insert_or_assign(field, row ? row->after.value_or(QString()) : QString());
        persistEdits();
    }
    m_editing = field;
    render();
}

void ChangeCard::endEdit()
{
    // Closing the editor keeps the text in m_edits. Only resetEdit() and the store's editsCleared
    // signal drop it.
    m_editing.reset();
    render();
}

void ChangeCard::resetEdit(const QString &field)
{
    m_edits.erase(field);
    m_editing.reset();
    // The store has to hear of the removal too, or loadChoices() would bring the old edit back the
    // next time the card is shown.
    persistEdits();
    render();
}

void ChangeCard::setEditText(const QString &field, const QString &text)
{
    const auto found = m_edits.find(field);
    // An unchanged text is neither saved nor rendered again. This also ends any echo from an
    // editor that reports a text it has just been given by render().
    if (found != m_edits.end() && found->second == text)
        return;
    m_edits.insert_or_assign(field, text);
    persistEdits();
    render();
}

void ChangeCard::requestApply()
{
    const StagedChange current = change();
    // When all picked rows wait for review, the click applies at once without a dialog.
    if (!needsConfirmation(current, chosen())) {
        apply();
        return;
    }
    // A second click while the dialog is held opens no other one.
    if (m_confirm)
        return;
    const bool reply = isReply(current);
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(reply ? QStringLiteral("Send this reply?") : QStringLiteral("Make this live now?"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(Theme::metrics().spacing.xxl, Theme::metrics().spacing.group,
                               Theme::metrics().spacing.xxl, Theme::metrics().spacing.xl);
    column->setSpacing(Theme::metrics().spacing.ml);
    column->addWidget(new ThemedLabel(dialog->windowTitle(),
                                      Fonts::system(Theme::metrics().font.callout, QFont::DemiBold),
                                      Theme::foreground, dialog));
    auto *message = new ThemedLabel(
        reply
            ? QStringLiteral("Your reply will be public on the App Store after Apple processes it.")
            : QStringLiteral("Promotional text shows on the App Store right away, without review."),
        Fonts::system(Theme::metrics().font.footnote), Theme::secondary, dialog);
    message->setWordWrap(true);
    column->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, dialog);
    connect(cancel, &HButton::clicked, dialog, &QDialog::reject);
    // The card or the dialog may be destroyed while the button's task is waiting, so both are held
    // weakly and tested before use.
    QPointer<ChangeCard> self(this);
    QPointer<QDialog> held(dialog);
    auto *confirm = new AsyncButton(
        reply ? QStringLiteral("Send Reply") : QStringLiteral("Apply Now"),
        [self, held]() -> QCoro::Task<> {
            if (!self)
                co_return;
            // apply() reads the change, picks and edits at this moment, so what goes out is their
            // state at the confirming click and not when the dialog opened.
            const Completion<> applying = self->apply();
            co_await applying;
            if (held)
                held->accept();
        },
        HButton::Kind::Primary, dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    m_confirm = dialog;
    dialog->open();
}

Completion<> ChangeCard::apply()
{
    if (!m_store)
        return Completion<>::done();
    // The change and the picks are read once, so the field list and the overrides describe the
    // same rows.
    const StagedChange current = change();
    const QSet<QString> picked = chosen();
    return m_store->applyChosen(m_state, current.id, fieldsToSend(current, picked),
                                overridesToSend(current, picked, m_edits));
}

void ChangeCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The store is seeded before the choices are loaded and drawn, so that it knows this change
    // first. This runs on every show and so also takes up choices saved since the last one.
    if (m_store)
        m_store->seed(m_initial);
    loadChoices();
    render();
}

void ChangeCard::loadChoices()
{
    if (!m_store)
        return;
    ChangeStore::Choices stored = m_store->choices(m_state, m_initial.id);
    // Only what the store has is taken over. Where it holds nothing, the card's own edits or
    // selection stay.
    if (stored.edits)
        m_edits = std::move(*stored.edits);
    if (stored.selected)
        m_selected = std::move(stored.selected);
}

void ChangeCard::persistEdits() const
{
    if (m_store)
        m_store->saveEdits(m_state, m_initial.id, m_edits);
}

void ChangeCard::persistSelection() const
{
    // While nothing has been toggled no selection is saved, so the default of all rows is not
    // frozen into a fixed list.
    if (m_store && m_selected)
        m_store->saveSelection(m_state, m_initial.id, *m_selected);
}

// MARK: Drawing

void ChangeCard::render()
{
    // One copy of the change serves the whole pass, so header, rows, notes and footer agree with
    // each other.
    const StagedChange current = change();
    const bool working = isWorking();
    renderHeader(current);
    m_status->setStatus(current.status, working);
    renderRows(current);

    // The strip checks drafts, so it shows only while a listing change can still be edited, and
    // gets no new draft otherwise.
    const bool lint = !isReply(current) && current.status == QLatin1String("pending");
    m_lint->setVisible(lint);
    if (lint)
        m_lint->setDraft(current.locale.value_or(QStringLiteral("en-US")),
                         lintFields(current, m_lintContext, m_edits), current.appId);

    const std::vector<Note> notes = ChangeCard::notes(current);
    // The note widgets are made again only when the list differs, since render() also runs on each
    // keystroke in an editor.
    if (notes != m_notes) {
        m_notes = notes;
        m_noteParts->set(QList<Note>(m_notes.begin(), m_notes.end()));
    }
    m_notesBox->setVisible(!m_notes.empty());

    renderFooter(current);

    std::optional<QString> directions;
    // The directions belong to changes that have at least partly reached App Store Connect. Under
    // any other status they are cleared and their box is hidden.
    if (current.status == QLatin1String("applied") || current.status == QLatin1String("partial"))
        directions = current.ascDirections();
    if (directions != m_directions) {
        m_directions = directions;
        replacePart(m_directionsPart,
                    m_directions ? labelled(Icon::Map, Theme::muted, *m_directions, m_directionsBox) : nullptr,
                    m_directionsBox);
    }
    m_directionsBox->setVisible(m_directions.has_value());
}

void ChangeCard::renderHeader(const StagedChange &current)
{
    // The key has to contain every value drawn below, because one left out would keep its old text
    // on screen. It always holds its separators and so is never empty, which makes the first call
    // build the header.
    QString key = current.kind + u'\x1f' + subtitle(current) + u'\x1f' +
                  current.summary.value_or(QString()) + u'\x1f';
    if (current.review)
        key += current.review->id + current.review->title.value_or(QString()) +
               current.review->body.value_or(QString()) + current.review->author.value_or(QString()) +
               QString::number(current.review->rating.value_or(-1));
    if (key == m_headerKey)
        return;
    m_headerKey = key;
    m_mascot->setBot(isReply(current) ? Bot::Echo : Bot::Tune);

    auto *title = stackedPart(m_titleBox);
    title->layout()->addWidget(new ThemedLabel(
        isReply(current) ? QStringLiteral("Reply to a review")
                         : QStringLiteral("Change to your App Store listing"),
        Fonts::system(Theme::metrics().font.body, QFont::DemiBold), Theme::foreground, title));
    title->layout()->addWidget(smallText(subtitle(current), Theme::muted, title, false));
    replacePart(m_titlePart, title, m_titleBox);

    QWidget *summaryPart = nullptr;
    // The part is made when there is a non-empty summary or a review, the same conditions under
    // which the code below adds to it. With neither it stays null and the box is hidden, leaving
    // no gap.
    if ((current.summary && !current.summary->isEmpty()) || current.review)
        summaryPart = stackedPart(m_summaryBox);
    if (current.summary && !current.summary->isEmpty()) {
        auto *summary =
            new ThemedLabel(*current.summary, Fonts::system(Theme::metrics().font.footnote),
                            Theme::secondary, summaryPart);
        summary->setWordWrap(true);
        summaryPart->layout()->addWidget(summary);
    }
    if (current.review)
        summaryPart->layout()->addWidget(new ReviewQuote(*current.review, summaryPart));
    replacePart(m_summaryPart, summaryPart, m_summaryBox);
    m_summaryBox->setVisible(summaryPart != nullptr);
}

void ChangeCard::renderRows(const StagedChange &current)
{
    QStringList order;
    for (const auto &row : current.rows)
        order.append(row.field);
    // Each view keeps its field for its life.
    m_rowParts->set(order);
    // Setting the order may create or destroy views, so the map of raw pointers is filled again
    // each time. The cast holds because the factory given to the stack makes nothing but
    // ChangeRowView.
    m_rowViews.clear();
    const QList<QWidget *> views = m_rowParts->widgets();
    for (int i = 0; i < order.size(); ++i)
        m_rowViews.emplace(order[i], static_cast<ChangeRowView *>(views[i]));
    // Rows stop counting as pending while the store works on the change, even though its status
    // has not moved yet.
    const bool pending = current.status == QLatin1String("pending") && !isWorking();
    const QSet<QString> picked = chosen();
    for (const auto &row : current.rows) {
        // The inputs are rebuilt from the change, picks and edits on every pass, so the views hold
        // no state that the card has to read back.
        ChangeRowView::Inputs inputs;
        inputs.row = row;
        inputs.pending = pending;
        inputs.multi = current.rows.size() > 1;
        inputs.checked = picked.contains(row.field);
        if (const auto edit = m_edits.find(row.field); edit != m_edits.end())
            inputs.edit = edit->second;
        inputs.isEditing = m_editing == row.field;
        m_rowViews.at(row.field)->setInputs(std::move(inputs));
    }
}

HButton *ChangeCard::actionButton(const QString &title, ChangeStore::Action action, bool primary)
{
    // The handler holds the store weakly and the id by value, and does not refer to the card. It
    // uses neither after the await, by which time a render may have replaced the footer.
    QPointer<ChangeStore> store = m_store;
    const QString id = m_initial.id;
    auto *button = new AsyncButton(
        title,
        [store, id, action]() -> QCoro::Task<> {
            if (!store)
                co_return;
            const Completion<> acting = store->act(id, action);
            co_await std::move(acting);
        },
        primary ? HButton::Kind::Primary : HButton::Kind::Secondary, m_footerBox);
    button->setControlSize(ControlSize::Small);
    button->setEnabled(!isWorking());
    m_footerButtons.emplace(title, button);
    return button;
}

void ChangeCard::renderFooter(const StagedChange &current)
{
    const bool working = isWorking();
    const QSet<QString> picked = chosen();
    const QString label = applyLabel(current, picked);
    // The second test on the picks is not redundant: a selection naming only fields that a refresh
    // removed is not empty but matches no row. An open editor blocks applying too, until it is
    // closed or reset.
    const bool applyEnabled = !working && !picked.isEmpty() && !selectedRows(current, picked).empty() &&
                              !m_editing && !hasInvalidEdit(current, picked, m_edits);
    // Opening an editor on a change ready to apply turns the last digit from 1 to 0 and rebuilds
    // the footer once. Further keystrokes leave the key as it is, so the buttons are not made
    // again for each letter.
    const QString key = current.status + u'\x1f' + current.kind + u'\x1f' + current.nextStep + u'\x1f' +
                        label + u'\x1f' + QString::number(working) + QString::number(applyEnabled);
    if (key == m_footerKey)
        return;
    m_footerKey = key;
    // These hold raw pointers into the old line and are cleared before replacePart() deletes it.
    m_footerButtons.clear();
    m_apply = nullptr;
    m_footerText.clear();

    auto *line = new QWidget(m_footerBox);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    replacePart(m_footerLine, line, m_footerBox);
    const QString &status = current.status;
    const bool listing = current.kind == QLatin1String("listing");
    // A trailing text wraps, sits at the right and is limited in width. Other texts stay on one
    // line. The words are also kept in m_footerText.
    const auto text = [&](const QString &words, ColorPair color, bool trailing) {
        auto *label = smallText(words, color, line, trailing);
        if (trailing) {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setMaximumWidth(360);
        }
        m_footerText = words;
        return label;
    };
    const auto link = [&] {
        if (!listing)
            return;
        auto *open = new HButton(QStringLiteral("Open App Store Connect"), HButton::Kind::Ghost, line);
        open->setSymbol(Icon::Link);
        open->setControlSize(ControlSize::Small);
        // The address is captured by value because the click comes long after this call has
        // returned. An invalid one disables the button, and the handler opens nothing but https.
        const QUrl url = current.ascURL();
        open->setEnabled(url.isValid());
        connect(open, &HButton::clicked, this, [url] {
            if (url.scheme() == QLatin1String("https"))
                QDesktopServices::openUrl(url);
        });
        m_footerButtons.emplace(open->text(), open);
        row->addWidget(open);
    };
    // A spinner goes at the end of the line while the store is working, whichever branch has
    // filled it.
    bool spins = working;

    if (status == QLatin1String("pending")) {
        m_apply = new HButton(label, HButton::Kind::Primary, line);
        m_apply->setControlSize(ControlSize::Small);
        m_apply->setEnabled(applyEnabled);
        connect(m_apply, &HButton::clicked, this, &ChangeCard::requestApply);
        m_footerButtons.emplace(label, m_apply);
        row->addWidget(m_apply);
        row->addWidget(actionButton(QStringLiteral("Discard"), ChangeStore::Action::Discard, false));
        row->addStretch(1);
        row->addWidget(text(QStringLiteral("Nothing changes until you apply."), Theme::muted, false));
    } else if (status == QLatin1String("failed")) {
        row->addWidget(actionButton(QStringLiteral("Retry Failed"), ChangeStore::Action::Retry, true));
        row->addWidget(actionButton(QStringLiteral("Refresh Values"), ChangeStore::Action::Refresh, false));
        row->addStretch(1);
    } else if (status == QLatin1String("conflict")) {
        row->addWidget(actionButton(QStringLiteral("Refresh Values"), ChangeStore::Action::Refresh, true));
        row->addWidget(actionButton(QStringLiteral("Discard"), ChangeStore::Action::Discard, false));
        row->addStretch(1);
    } else if (status == QLatin1String("partial") || status == QLatin1String("applied")) {
        // Both statuses offer Undo, since something has been applied in either case. Only a
        // partial change also has something left to retry.
        if (status == QLatin1String("partial"))
            row->addWidget(actionButton(QStringLiteral("Check / Retry Failed"), ChangeStore::Action::Retry, true));
        row->addWidget(actionButton(QStringLiteral("Undo"), ChangeStore::Action::Undo, false));
        link();
        row->addStretch(1);
        row->addWidget(text(current.nextStep, Theme::muted, true));
    } else if (status == QLatin1String("applying") || status == QLatin1String("reverting")) {
        row->addWidget(new Spinner(line));
        row->addWidget(actionButton(QStringLiteral("Check Recovery"), ChangeStore::Action::Recover, false));
        row->addWidget(text(status == QLatin1String("applying") ? QStringLiteral("Applying…")
                                                                : QStringLiteral("Undoing…"),
                            Theme::secondary, false));
        row->addStretch(1);
        // This branch has put its own spinner first, so the one at the end would be a second.
        spins = false;
    } else {
        // Any status not named above offers no action and shows just its next step.
        row->addWidget(text(current.nextStep, Theme::muted, false), 1);
        row->addStretch(1);
    }
    if (spins)
        row->addWidget(new Spinner(line));
}

} // namespace Orvane
