/*
 * Shows and edits one listing field in the language the store has on screen. The constructor
 * builds the widgets once, and render() fills them from the store's row, so it has to run again
 * after the store changes. Typing and the restore button write to the store first and then call
 * render() themselves. A guard flag keeps text set by code from being taken as typing, and the
 * tags and messages last shown are remembered so that their widgets are rebuilt only when the
 * texts differ.
 */
#include "Listing/FieldCard.h"

#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/PageScroll.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LengthBar.h"
#include "Listing/ListingBatchViews.h"
#include "Listing/ListingEditorParts.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingViews.h"
#include "State/AppState.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace Orvane {

using namespace ListingEditorParts;

namespace {

// The height also marks a field as one line: the constructor and the typing handler compare it
// with 32 to turn off wrapping and to refuse line breaks. If the last value changes, those
// comparisons must change with it, and a field that allows line breaks must not get 32.
int editorHeight(const BulkEdit::Field &field)
{
    if (field.key == QStringLiteral("description"))
        return 150;
    if (field.key == QStringLiteral("whats_new"))
        return 110;
    if (field.multiline() || field.key == QStringLiteral("promotional_text"))
        return 72;
    return 32;
}

} // namespace

QString FieldCard::counter(const BulkEdit::Field &field, qsizetype count)
{
    return QString::number(count) + QStringLiteral(" / ") + QString::number(field.max);
}

// The body reads m_field because the parameter has been moved from. The store is held by reference
// and must outlive the card.
FieldCard::FieldCard(ListingEditorStore &store, BulkEdit::Field field, QWidget *parent)
    : QWidget(parent), m_store(store), m_field(std::move(field))
{
    setObjectName(QStringLiteral("fieldCard-") + m_field.key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(metrics().spacing.xl, metrics().spacing.xl, metrics().spacing.xl, metrics().spacing.xl);
    row->setSpacing(metrics().spacing.xl);

    auto *left = new QWidget(this);
    left->setFixedWidth(200);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(metrics().spacing.m);
    m_label = textLabel(m_field.label, TextRole::callout, Theme::foreground, left, QFont::DemiBold);
    leftColumn->addWidget(m_label);
    m_tags = new QWidget(left);
    auto *tags = new QVBoxLayout(m_tags);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->setSpacing(metrics().spacing.xs);
    leftColumn->addWidget(m_tags);
    leftColumn->addStretch(1);
    row->addWidget(left);

    // The preview and the full editor share this column, and render() shows exactly one of them.
    auto *side = new QVBoxLayout;
    side->setSpacing(0);
    m_preview = new QWidget(this);
    auto *previewRow = new QHBoxLayout(m_preview);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewRow->setSpacing(metrics().spacing.l);
    m_previewText = textLabel({}, TextRole::body, Theme::secondary, m_preview);
    m_previewText->setObjectName(QStringLiteral("previewText"));
    // The label's own width is ignored, so a long description takes the room the stretch gives it
    // instead of widening the card.
    m_previewText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // One line, cut at the card's width.
    m_previewText->setWordWrap(true);
    m_previewText->setMaximumLines(1);
    previewRow->addWidget(m_previewText, 1);
    m_show = new HButton(QStringLiteral("Show"), HButton::Kind::Ghost, m_preview);
    m_show->setControlSize(ControlSize::Small);
    m_show->setAccessibleName(QStringLiteral("Show ") + m_field.label);
    // The handler only tells the store that the field is open; the swap to the editor is made by
    // render().
    connect(m_show, &HButton::clicked, this, [this] { m_store.expand(m_field.key); });
    previewRow->addWidget(m_show);
    side->addWidget(m_preview);
    m_full = new QWidget(this);
    auto *right = new QVBoxLayout(m_full);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(metrics().spacing.m);
    side->addWidget(m_full);
    m_editor = new QPlainTextEdit(m_full);
    m_editor->setObjectName(QStringLiteral("fieldEditor"));
    m_editor->setAccessibleName(m_field.label);
    m_editor->setFixedHeight(editorHeight(m_field));
    m_editor->setFont(Fonts::system(metrics().font.body));
    m_editor->setPlaceholderText(m_field.key == QStringLiteral("promotional_text")
                                     ? QStringLiteral("Empty — add a current offer or new feature (optional)")
                                     : m_field.label);
    // Tab moves to the next widget instead of putting a tab character into the listing text.
    m_editor->setTabChangesFocus(true);
    if (editorHeight(m_field) == 32) {
        m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText() emits textChanged too. Without this check, a render would come back here
        // as typing and write to the store.
        if (m_rendering)
            return;
        QString text = m_editor->toPlainText();
        // A one-line field takes no line breaks, also not from a paste.
        if (editorHeight(m_field) == 32 && text.contains(u'\n')) {
            // Two pasted lines "Fast" and "Simple" become "Fast Simple". Setting the text puts the
            // cursor back at the start, so it is moved to the end afterwards.
            text.replace(u'\n', u' ');
            m_rendering = true;
            m_editor->setPlainText(text);
            m_editor->moveCursor(QTextCursor::End);
            m_rendering = false;
        }
        // The draft may drop an edit that equals the current value once trimmed (a space
        // typed at the end); the field keeps what was typed and where the cursor is.
        m_typedLocale = m_store.locale();
        m_typed = text;
        // Language and text are noted before the edit, so a render() that follows can recognise
        // the user's own typing.
        m_store.edit(m_store.locale(), m_field.key, text);
        render();
    });
    right->addWidget(m_editor);

    auto *meter = new QHBoxLayout;
    meter->setSpacing(metrics().spacing.m);
    // The bar, counter, hint and messages are created with the card as parent, but joining the
    // layout of m_full moves them into that widget, so they hide together with it.
    m_bar = new LengthBar(this);
    meter->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_counter = textLabel({}, TextRole::caption, Theme::secondary, this);
    m_counter->setObjectName(QStringLiteral("counter"));
    meter->addWidget(m_counter);
    right->addLayout(meter);
    m_hint = textLabel(m_field.hint(), TextRole::caption, Theme::muted, this);
    m_hint->setWordWrap(true);
    right->addWidget(m_hint);
    m_messages = new QVBoxLayout;
    m_messages->setSpacing(metrics().spacing.xxs);
    right->addLayout(m_messages);
    m_restore = new HButton(QStringLiteral("Restore current value"), HButton::Kind::Ghost, this);
    m_restore->setControlSize(ControlSize::Small);
    connect(m_restore, &HButton::clicked, this, [this] {
        m_store.restore(m_store.locale(), m_field.key);
        render();
    });
    right->addWidget(m_restore, 0, Qt::AlignLeft);
    row->addLayout(side, 1);
    // The style sheet holds fixed colour names, so it has to be built again when the theme
    // changes. The update() is for the card's frame, which reads the theme while painting.
    const auto styleEditor = [this] {
        const Theme &theme = Theme::shared();
        m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                               "border-radius: 9px; padding: 2px 4px; }")
                                    .arg(theme.color(Theme::surfaceSecondary).name(),
                                         theme.color(Theme::foreground).name(),
                                         theme.color(Theme::controlBorder).name()));
        update();
    };
    styleEditor();
    connect(&Theme::shared(), &Theme::changed, this, styleEditor);
    // The first render also fills m_shownTags, which tags() and accessHelp() read.
    render();
}

// With a keywords limit of 100, a count of 88 gives "12 bytes unused", 103 gives "Too long", and 0
// or exactly 100 gives neither.
QStringList FieldCard::statusTags(const BulkEdit::Field &field, const BulkEdit::Row &row, bool loaded)
{
    QStringList tags;
    const QString value = row.value(field.key);
    const qsizetype count = BulkEdit::measure(field.key, value);
    if (count > field.max)
        tags.append(QStringLiteral("Too long"));
    if (field.key == QStringLiteral("keywords") && count > 0 && count < field.max)
        tags.append(QString::number(field.max - count) + QStringLiteral(" bytes unused"));
    // Until the language is loaded, an empty value may only mean that its text has not arrived, so
    // it is not reported.
    if (field.required && value.trimmed().isEmpty() && loaded)
        tags.append(QStringLiteral("Required"));
    // The whole row is passed in, not just one value, because the subtitle is compared with the
    // name.
    if (field.key == QStringLiteral("subtitle") &&
        !BulkEdit::sharedWords(value, row.value(QStringLiteral("name"))).isEmpty())
        tags.append(QStringLiteral("Repeats app name"));
    return tags;
}

// With "Edited" and "Needs App Review" on screen, m_shownTags has three entries and this returns
// the first two.
QStringList FieldCard::tags() const
{
    // The last entry is the access help, not a tag.
    return m_shownTags.mid(0, m_shownTags.size() - 1);
}

QString FieldCard::accessHelp() const { return m_shownTags.isEmpty() ? QString() : m_shownTags.last(); }

QString FieldCard::counterText() const { return m_counter->text(); }

// Reads the store and not the label, so the answer also holds while the full editor is shown.
// simplified() turns each run of spaces and line breaks into one space, which lets a text of
// several paragraphs fit on one line.
QString FieldCard::previewText() const
{
    const BulkEdit::Row *row = m_store.row();
    const QString value = row ? row->value(m_field.key) : QString();
    if (value.trimmed().isEmpty())
        return QStringLiteral("Empty");
    return value.simplified();
}

QStringList FieldCard::messages() const { return m_shownMessages; }

void FieldCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_edited ? 1.5 : 1.0;
    // The pen is centred on the outline, so the box is pulled in by half its width, 0.75 for an
    // edited card and 0.5 otherwise. Without this the outer half of the line would be cut off.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(Theme::shared().color(m_edited ? Theme::accent : Theme::border), width));
    painter.setBrush(Theme::shared().color(Theme::surface));
    painter.drawRoundedRect(box, Theme::metrics().radius.card, Theme::metrics().radius.card);
}

// Brings every part of the card in line with the store. Without a row the value counts as empty
// and the field as unedited.
void FieldCard::render()
{
    const BulkEdit::Row *row = m_store.row();
    const QString value = row ? row->value(m_field.key) : QString();
    const QString inEditor = m_editor->toPlainText();
    // If the value is "Hello" and the user types "Hello ", the draft may still say "Hello". The
    // editor holds exactly what was typed in this language and differs only at the ends, so it is
    // left alone; otherwise the space would vanish while typing.
    const bool keepTyped = m_typedLocale == m_store.locale() && inEditor == m_typed &&
                           inEditor.trimmed() == value.trimmed();
    // The card is kept across a language switch: the new language's text is set even when it
    // reads the same, so an undo in the editor never brings back the other language's typing.
    const bool otherLocale = m_shownLocale != m_store.locale();
    m_shownLocale = m_store.locale();
    // setPlainText() resets the cursor and the undo history, so it runs only for a new language or
    // a real difference.
    if (otherLocale || (inEditor != value && !keepTyped)) {
        m_rendering = true;
        m_editor->setPlainText(value);
        m_rendering = false;
    }
    const QString locale = m_store.locale();
    const bool loaded = m_store.loaded().contains(locale);
    const bool unavailable = m_store.unavailableFields(locale).contains(m_field.key);
    // Typing waits until the language is loaded and stays off where the account cannot reach the
    // field. Text set by code still gets in.
    m_editor->setReadOnly(!loaded || unavailable);
    const bool edited = row && row->isChanged(m_field.key);
    // The frame's width and colour depend on this flag, so a repaint is needed only when it flips.
    if (edited != m_edited) {
        m_edited = edited;
        update();
    }
    m_restore->setVisible(edited);
    // Only these two fields fold up. An edit keeps them open even if "Show" was not used, and
    // undoing the edit folds an unexpanded one again.
    const bool preview = (m_field.key == QStringLiteral("description") || m_field.key == QStringLiteral("whats_new")) &&
                         !edited && !m_store.isExpanded(m_field.key);
    m_isPreview = preview;
    m_preview->setVisible(preview);
    m_full->setVisible(!preview);
    if (preview) {
        const QString text = previewText();
        m_previewText->setText(text);
        m_previewText->setToolTip(text == QStringLiteral("Empty") ? QString() : text);
    }

    // The stored value is measured, not the editor's text, so a trailing space kept only in the
    // editor does not count.
    const qsizetype count = BulkEdit::measure(m_field.key, value);
    m_bar->set(count, m_field.max);
    m_counter->setText(counter(m_field, count));
    m_counter->setColor(count > m_field.max ? Theme::danger : Theme::secondary);

    // Tags: what changed, when it goes live, who sees it, what the account cannot reach, and
    // what is wrong with the value.
    const auto access = m_store.fieldAccess(locale);
    // Text, colour and whether the capsule is filled; the order of the additions below is the
    // order on screen.
    std::vector<std::tuple<QString, ColorPair, bool>> shown;
    if (edited)
        shown.emplace_back(QStringLiteral("Edited"), Theme::accent, true);
    if (m_field.goesLiveNow)
        shown.emplace_back(QStringLiteral("Goes live instantly"), Theme::success, true);
    else
        shown.emplace_back(QStringLiteral("Needs App Review"), Theme::muted, false);
    if (m_field.key == QStringLiteral("keywords"))
        shown.emplace_back(QStringLiteral("Hidden from users"), Theme::muted, false);
    if (unavailable)
        shown.emplace_back(QStringLiteral("Read-only with current access"), Theme::muted, false);
    for (const QString &tag : statusTags(m_field, row ? *row : BulkEdit::Row{}, loaded))
        shown.emplace_back(tag, Theme::warning, true);
    QStringList tags;
    for (const auto &[text, color, filled] : shown)
        tags.append(text);
    // A reason the store gives for this field replaces the general sentence.
    const auto reason = access.find(m_field.key);
    const QString help = reason != access.end() && reason->second.reason
                             ? *reason->second.reason
                             : QStringLiteral("Final permissions and listing state are checked again before "
                                              "sending to Apple.");
    // The help is compared along with the tags, so a new reason alone also rebuilds the capsules
    // and refreshes the tooltip.
    tags.append(help);
    if (tags != m_shownTags) {
        m_shownTags = tags;
        // takeAt() hands over the layout item, and deleting that does not delete its widget, so
        // both are deleted here.
        while (QLayoutItem *item = m_tags->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto &[text, color, filled] : shown) {
            auto *tag = new StatusCapsule(text, color, filled, m_tags);
            if (text == QStringLiteral("Needs App Review"))
                tag->setToolTip(help);
            m_tags->layout()->addWidget(tag);
        }
    }

    // The field's problems: its own rules, then the check's findings, each once.
    QStringList messages;
    std::vector<BulkEdit::Issue> issues = m_store.fieldMessages(m_field.key);
    for (const BulkEdit::Issue &issue : issues) {
        if (!messages.contains(issue.message))
            messages.append(issue.message);
    }
    if (messages != m_shownMessages) {
        m_shownMessages = messages;
        while (QLayoutItem *item = m_messages->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString &message : messages) {
            // When the same message comes as an error and as a warning, its single line takes the
            // error colour.
            const bool error = std::any_of(issues.begin(), issues.end(), [&](const BulkEdit::Issue &issue) {
                                   return issue.message == message && issue.level == BulkEdit::Issue::Level::Error;
                               });
            auto *line = textLabel(message, TextRole::caption, error ? Theme::danger : Theme::warning, this);
            line->setWordWrap(true);
            m_messages->addWidget(line);
        }
    }
}

} // namespace Orvane
