/*
 * Shows one row of a staged change: the text before, the text after with word differences marked,
 * and an editor that takes the after side's place while the row is being edited. Data comes in
 * through setInputs, is turned by the static content function into plain display decisions, and is
 * written to the widgets by refresh. User actions go out through the callbacks in Actions, and the
 * view leaves its own inputs alone until the owner passes new ones. Whether a long text is
 * expanded is state the view keeps itself.
 */
#include "Changes/ChangeRowView.h"

#include "Changes/CharCount.h"
#include "Changes/StatusPill.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Rules/TextDiff.h"
#include "Support/UnicodeText.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

#include <algorithm>

namespace Orvane {

namespace {

constexpr int padding = 10;
constexpr qreal cornerRadius = 10;
constexpr qreal backgroundOpacity = 0.6;
constexpr qreal editorOutlineOpacity = 0.6;

// The edit wins as soon as it exists, even when it is an empty string: an edit of "" over a
// proposed "Blue" shows as empty and does not fall back to "Blue". With neither an edit nor a
// proposal the result is also an empty string.
QString shownAfter(const ChangeRowView::Inputs &inputs)
{
    return inputs.edit.value_or(inputs.row.after.value_or(QString()));
}

HButton *plainButton(const QString &title, QWidget *parent)
{
    auto *button = new HButton(title, HButton::Kind::Ghost, parent);
    button->setControlSize(ControlSize::Mini);
    return button;
}

// QColor::rgb() sets the top byte to 0xFF, so the mask leaves just the colour: 0xFFCC3300 becomes
// 0xCC3300.
QRgb rgbOf(const ColorPair &pair) { return Theme::shared().color(pair).rgb() & 0xFFFFFF; }

void showSide(QLabel *label, const std::vector<TextDiff::Run> &runs, bool empty, const ColorPair &mark)
{
    // The font starts afresh on each call, so the italic of an earlier "(empty)" does not carry
    // over once the side has text.
    QFont font = Fonts::system(Theme::metrics().font.footnote);
    QPalette palette = label->palette();
    if (empty) {
        font.setItalic(true);
        label->setTextFormat(Qt::PlainText);
        label->setText(QStringLiteral("(empty)"));
        palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::muted));
    } else {
        label->setTextFormat(Qt::RichText);
        label->setText(TextDiff::html(runs, rgbOf(mark)));
        palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::foreground));
    }
    label->setFont(font);
    label->setPalette(palette);
}

} // namespace

// Works from its arguments alone and touches no widget, so the display rules can be changed or
// checked apart from the layout.
ChangeRowView::Content ChangeRowView::content(const Inputs &inputs, bool expanded)
{
    Content content;
    const StagedChange::Row &row = inputs.row;
    const QString after = shownAfter(inputs);
    // Separates a missing value from an empty one: a proposal of "" still gets a count and an Edit
    // button, while a row with neither proposal nor edit gets neither.
    const bool afterHasValue = inputs.edit.has_value() || row.after.has_value();
    content.checkbox = inputs.pending && inputs.multi;
    content.after = after;
    content.afterTitle = inputs.edit ? QStringLiteral("After (edited)") : QStringLiteral("After");
    content.beforeEmpty = row.before.value_or(QString()).isEmpty();
    content.afterEmpty = after.isEmpty();
    // refresh dereferences row.max on the strength of this flag, so the has_value test must stay
    // part of it.
    content.afterCount = afterHasValue && row.max.has_value();
    content.editButton = afterHasValue && inputs.pending;
    content.resetButton = content.editButton && inputs.edit.has_value();
    // The longer side decides for both, so the two texts are clipped or opened together. A text of
    // exactly longCharacters is not yet long.
    content.isLong = std::max(UnicodeText::graphemeCount(row.before.value_or(QString())),
                              UnicodeText::graphemeCount(after)) > longCharacters;
    if (content.isLong && !inputs.isEditing)
        content.expandTitle = expanded ? QStringLiteral("Show less") : QStringLiteral("Show all");
    // Only a row that offers a checkbox is dimmed. An unchecked row that is not pending, or stands
    // alone, keeps full opacity because the user has no choice to make there.
    content.opacity = content.checkbox && !inputs.checked ? uncheckedOpacity : 1.0;
    // A limit of 200 still gets the small editor, 44 to 80 pixels high; 201 gets the tall one, 120
    // to 260. A row without a limit gets the small one.
    const bool tall = row.max && *row.max > 200;
    content.editorMinimum = tall ? 120 : 44;
    content.editorMaximum = tall ? 260 : 80;
    return content;
}

ChangeRowView::ChangeRowView(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    const QFont small = Fonts::system(Theme::metrics().font.caption);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::metrics().spacing.s);

    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.m);
    m_checkbox = new QCheckBox(this);
    m_checkbox->setAccessibleName(QStringLiteral("Apply this field"));
    m_label =
        new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote, QFont::DemiBold),
                        Theme::foreground, this);
    m_where = new ThemedLabel(QString(), small, Theme::muted, this);
    m_where->setMaximumLines(1);
    // Ignoring the width hint lets a long location shrink instead of widening the whole row;
    // refresh puts the full text in the tooltip.
    m_where->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_live = new LivePill(this);
    header->addWidget(m_checkbox);
    header->addWidget(m_label);
    header->addWidget(m_where, 1);
    header->addWidget(m_live);
    column->addLayout(header);

    m_beforeTitle = new ThemedLabel(QStringLiteral("Before"), small, Theme::muted, this);
    m_beforeText = new QLabel(this);
    column->addWidget(m_beforeTitle);
    column->addWidget(m_beforeText);

    m_afterSide = new QWidget(this);
    auto *afterColumn = new QVBoxLayout(m_afterSide);
    afterColumn->setContentsMargins(0, 0, 0, 0);
    afterColumn->setSpacing(Theme::metrics().spacing.s);
    auto *afterHeader = new QHBoxLayout;
    afterHeader->setSpacing(Theme::metrics().spacing.s);
    m_afterTitle = new ThemedLabel(QString(), small, Theme::muted, m_afterSide);
    m_afterCount = new CharCount(m_afterSide);
    m_reset = plainButton(QStringLiteral("Reset"), m_afterSide);
    m_edit = plainButton(QStringLiteral("Edit"), m_afterSide);
    m_edit->setSymbol(Icon::Pencil);
    afterHeader->addWidget(m_afterTitle);
    afterHeader->addWidget(m_afterCount);
    afterHeader->addStretch(1);
    afterHeader->addWidget(m_reset);
    afterHeader->addWidget(m_edit);
    m_afterText = new QLabel(m_afterSide);
    afterColumn->addLayout(afterHeader);
    afterColumn->addWidget(m_afterText);
    column->addWidget(m_afterSide);

    m_editorSide = new QWidget(this);
    auto *editorColumn = new QVBoxLayout(m_editorSide);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(Theme::metrics().spacing.s);
    auto *editorHeader = new QHBoxLayout;
    editorHeader->setSpacing(Theme::metrics().spacing.s);
    editorHeader->addWidget(new ThemedLabel(QStringLiteral("After"), small, Theme::muted, m_editorSide));
    m_editorCount = new CharCount(m_editorSide);
    m_done = plainButton(QStringLiteral("Done"), m_editorSide);
    editorHeader->addWidget(m_editorCount);
    editorHeader->addStretch(1);
    editorHeader->addWidget(m_done);
    m_editor = new QPlainTextEdit(m_editorSide);
    m_editor->setFont(Fonts::system(Theme::metrics().font.footnote));
    editorColumn->addLayout(editorHeader);
    editorColumn->addWidget(m_editor);
    column->addWidget(m_editorSide);

    m_expand = plainButton(QString(), this);
    column->addWidget(m_expand, 0, Qt::AlignLeft);

    for (QLabel *text : {m_beforeText, m_afterText}) {
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);

    // Uses clicked and not toggled, because setChecked in refresh emits toggled too and would send
    // the owner a choice the user never made.
    connect(m_checkbox, &QCheckBox::clicked, this, [this] {
        if (m_actions.toggle)
            m_actions.toggle();
    });
    connect(m_edit, &HButton::clicked, this, [this] {
        if (m_actions.startEdit)
            m_actions.startEdit();
    });
    connect(m_reset, &HButton::clicked, this, [this] {
        if (m_actions.resetEdit)
            m_actions.resetEdit();
    });
    connect(m_done, &HButton::clicked, this, [this] {
        if (m_actions.endEdit)
            m_actions.endEdit();
    });
    connect(m_expand, &HButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (m_inputs.row.max)
            m_editorCount->setCount(m_inputs.row.field, text, *m_inputs.row.max);
        // Reports only text that differs from what the inputs already show, and only while
        // editing, so a value that came from the owner is not sent back to it.
        if (m_inputs.isEditing && m_actions.editText && text != shownAfter(m_inputs))
            m_actions.editText(text);
    });
    // Colours are baked into the diff HTML, the palettes and the editor's style sheet, so a theme
    // change needs a full refresh and not just a repaint.
    connect(&Theme::shared(), &Theme::changed, this, &ChangeRowView::refresh);
    refresh();
}

void ChangeRowView::setInputs(Inputs inputs)
{
    // Equal inputs stop here, which spares the diff and the style sheet when the owner passes the
    // same row again.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    refresh();
}

void ChangeRowView::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    refresh();
}

// Writes the whole state to the widgets each time, whichever input changed, so no widget depends
// on what was shown before. m_content must be computed first, as the steps below read it.
void ChangeRowView::refresh()
{
    m_content = content(m_inputs, m_expanded);
    const StagedChange::Row &row = m_inputs.row;

    m_checkbox->setVisible(m_content.checkbox);
    m_checkbox->setChecked(m_inputs.checked);
    m_label->setText(row.label);
    m_where->setText(row.where);
    m_where->setToolTip(row.where);
    m_live->setGoesLive(row.goesLive);

    // A missing before value is compared as an empty string, so all of the after text counts as
    // new.
    const TextDiff::Sides diff = TextDiff::words(row.before.value_or(QString()), m_content.after);
    showSide(m_beforeText, diff.before, m_content.beforeEmpty, Theme::danger);
    showSide(m_afterText, diff.after, m_content.afterEmpty, Theme::success);
    const bool clip = m_content.isLong && !m_expanded;
    // Measured after showSide, which sets the label's font; earlier, the line height could belong
    // to another font.
    const int clipped = m_beforeText->fontMetrics().lineSpacing() * collapsedLines + 2;
    for (QLabel *text : {m_beforeText, m_afterText})
        text->setMaximumHeight(clip ? clipped : QWIDGETSIZE_MAX);

    m_afterSide->setVisible(!m_inputs.isEditing);
    m_afterTitle->setText(m_content.afterTitle);
    m_afterCount->setVisible(m_content.afterCount);
    if (m_content.afterCount)
        m_afterCount->setCount(row.field, m_content.after, *row.max);
    m_reset->setVisible(m_content.resetButton);
    m_edit->setVisible(m_content.editButton);

    m_editorSide->setVisible(m_inputs.isEditing);
    m_editorCount->setVisible(row.max.has_value());
    m_editor->setMinimumHeight(m_content.editorMinimum);
    m_editor->setMaximumHeight(m_content.editorMaximum);
    // setPlainText moves the cursor to the start and clears the undo history. When typed text
    // comes back unchanged through setInputs, this test leaves the editor alone and the user can
    // go on typing.
    if (m_inputs.isEditing && m_editor->toPlainText() != m_content.after) {
        // Without the blocker, filling the editor would run the textChanged handler as if the user
        // had typed.
        const QSignalBlocker quiet(m_editor);
        m_editor->setPlainText(m_content.after);
    }
    // Repeated here because the blocked signal skips the handler's count, and because the limit
    // can change while the text stays the same.
    if (row.max)
        m_editorCount->setCount(row.field, m_editor->toPlainText(), *row.max);
    const Theme &theme = Theme::shared();
    // The outline is written as HexArgb since the plain name() drops the alpha and would draw it
    // fully opaque.
    m_editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 8px; padding: 4px; }")
            .arg(theme.color(Theme::surface).name(), theme.color(Theme::foreground).name(),
                 theme.color(Tint{Theme::accent, editorOutlineOpacity}).name(QColor::HexArgb)));

    m_expand->setVisible(m_content.expandTitle.has_value());
    if (m_content.expandTitle)
        m_expand->setText(*m_content.expandTitle);

    m_opacity->setOpacity(m_content.opacity);
    m_opacity->setEnabled(m_content.opacity < 1.0);
    // The frame and background are drawn in paintEvent from the current theme, so the row itself
    // must be repainted as well as its children.
    update();
}

void ChangeRowView::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide straddles its path, so the half-pixel inset keeps the border inside the
    // widget: at a width of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(path, theme.color(Tint{Theme::background, backgroundOpacity}));
    painter.strokePath(path, QPen(theme.color(Theme::border), 1));
}

} // namespace Orvane
