/*
 * Edits one field of a translation and judges the text as it is typed. Text comes in through
 * setContent() and goes out through the commit callback; in between, each text change runs
 * typed(), which refits the height, calls render() and then commits if the change came from the
 * user. render() brings the labels, the copy button and the colours in line with the state, so
 * code that changes the content, the hover or the copied flag calls it afterwards. Text is
 * committed only where it differs from the value last set by the owner.
 */
#include "Localize/TranslationCell.h"

#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace Orvane {

namespace {

constexpr int boxPadding = 7;
constexpr qreal boxRadius = 6;

// The translation's box: fill and outline follow its problems and focus.
class CellBox final : public QWidget {
public:
    // Both callbacks are asked afresh at each paint, so whatever changes the text's problems or
    // the focus has to call update() on the box; render() and the focus branch of eventFilter()
    // do.
    CellBox(std::function<bool()> problems, std::function<bool()> focused, QWidget *parent)
        : QWidget(parent), m_problems(std::move(problems)), m_focused(std::move(focused))
    {
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        const bool problems = m_problems();
        const bool focused = m_focused();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = problems || focused ? 1.5 : 1.0;
        // The pen is centred on the path, so the frame is drawn in by half its width to keep the
        // outline inside the widget: a 1.5 pen insets each side by 0.75, a 1.0 pen by 0.5.
        const QRectF frame = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QColor fill = theme.color(problems ? Theme::danger : Theme::surfaceSecondary);
        if (problems)
            fill.setAlphaF(0.07);
        QPainterPath path;
        path.addRoundedRect(frame, boxRadius, boxRadius);
        painter.fillPath(path, fill);
        painter.setPen(QPen(theme.color(problems ? Theme::danger : focused ? Theme::accent : Theme::border), width));
        painter.drawPath(path);
    }

private:
    std::function<bool()> m_problems;
    std::function<bool()> m_focused;
};

} // namespace

TranslationCell::TranslationCell(Field field, std::function<void(const QString &)> commit, QWidget *parent)
    : QWidget(parent), m_commit(std::move(commit))
{
    // Set first because fitHeight() and render() below already read the field, ahead of the first
    // setContent().
    m_content.field = field;
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.xs);

    m_box = new CellBox([this] { return !liveIssues().isEmpty(); }, [this] { return focused(); }, this);
    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    boxLayout->setSpacing(0);
    m_edit = new QPlainTextEdit(m_box);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(textFont(TextRole::footnote));
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document margin goes to zero so that boxPadding alone sets the distance to the outline,
    // and the editor's background stays transparent so that what CellBox paints shows through.
    m_edit->document()->setDocumentMargin(0);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_edit->setAccessibleName(QStringLiteral("Translation · ") + LocalizationRules::label(field));
    m_edit->installEventFilter(this);
    m_box->installEventFilter(this);
    boxLayout->addWidget(m_edit);

    // Kept out of the layout so it can float over the text; eventFilter() places it when the box
    // is resized and render() decides whether it shows.
    m_copy = new HButton(Icon::DocOnDoc, HButton::Kind::Ghost, m_box);
    m_copy->setToolTip(QStringLiteral("Copy"));
    m_copy->setAccessibleName(QStringLiteral("Copy"));
    m_copy->hide();
    connect(m_copy, &QAbstractButton::clicked, this, &TranslationCell::copy);
    layout->addWidget(m_box);

    auto *caption = new QHBoxLayout;
    caption->setSpacing(metrics.spacing.xs);
    m_count = new ThemedLabel({}, Fonts::system(metrics.font.badge), Theme::muted, this);
    m_issue = new ThemedLabel({}, Fonts::system(metrics.font.badge), Theme::danger, this);
    m_issue->setMaximumLines(2);
    caption->addWidget(m_count, 0, Qt::AlignTop);
    caption->addWidget(m_issue, 1);
    layout->addLayout(caption);
    m_live = new ThemedLabel({}, Fonts::system(metrics.font.badge), Theme::secondary, this);
    m_live->setMaximumLines(field == Field::Description ? 3 : 2);
    layout->addWidget(m_live);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &TranslationCell::typed);
    connect(&Theme::shared(), &Theme::changed, this, &TranslationCell::render);
    fitHeight();
    render();
}

void TranslationCell::setContent(const Content &content)
{
    const bool first = !m_seeded;
    m_seeded = true;
    // Compared before m_content is replaced, and m_content is replaced before the text is, because
    // setPlainText() runs typed() and render() at once and they read the new content.
    const bool valueChanged = content.value != m_content.value;
    m_content = content;
    m_edit->setReadOnly(content.disabled);
    m_edit->setFocusPolicy(content.disabled ? Qt::NoFocus : Qt::StrongFocus);
    // Clearing the focus sends FocusOut, but m_content already says disabled, so submit() commits
    // nothing. With the focus gone, the check below can take in a changed value at once.
    if (content.disabled && m_edit->hasFocus())
        m_edit->clearFocus();
    // Typing is never overwritten: an outside change waits until the box loses focus.
    if ((first || valueChanged) && !focused() && m_edit->toPlainText() != content.value) {
        // setPlainText() emits textChanged just as typing does; the flag lets typed() refit and
        // redraw without sending the owner's own value back to it.
        m_seeding = true;
        m_edit->setPlainText(content.value);
        m_seeding = false;
    }
    render();
}

QString TranslationCell::text() const { return m_edit->toPlainText(); }

QStringList TranslationCell::liveIssues(const Content &content, const QString &text)
{
    // Rule messages are worked out anew from the text at hand. Of the stored issues only those
    // containing "translate" or starting with "Glossary" are added, so a stored message about the
    // length of an older text is not carried over. Both tests are case-sensitive.
    QStringList out = LocalizationRules::issues(content.field, text, content.name, content.subtitle);
    for (const QString &issue : content.issues)
        if (issue.contains(QLatin1String("translate")) || issue.startsWith(QLatin1String("Glossary")))
            out.append(issue);
    return out;
}

QStringList TranslationCell::liveIssues() const { return liveIssues(m_content, text()); }

bool TranslationCell::focused() const { return m_edit->hasFocus(); }

void TranslationCell::typed()
{
    fitHeight();
    render();
    if (m_seeding || m_content.disabled || !focused())
        return;
    if (text() != m_content.value && m_commit)
        m_commit(text());
}

void TranslationCell::submit()
{
    // Unlike typed(), this does not ask for focus, since on FocusOut the editor has already lost
    // it. Return can commit the same text a second time if the owner has not yet handed the value
    // back through setContent().
    if (!m_content.disabled && text() != m_content.value && m_commit)
        m_commit(text());
}

void TranslationCell::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text());
    m_copied = true;
    render();
    ErrorToastCenter::shared().show(QStringLiteral("Copied to clipboard."), {}, ToastKind::Success);
    QTimer::singleShot(1200, this, [this] {
        m_copied = false;
        render();
    });
}

bool TranslationCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::Enter) {
            m_hover = true;
            render();
        } else if (event->type() == QEvent::Leave) {
            m_hover = false;
            render();
        } else if (event->type() == QEvent::Resize) {
            const QSize hint = m_copy->sizeHint();
            m_copy->setGeometry(m_box->width() - hint.width() - 3, 3, hint.width(), hint.height());
        }
    } else if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            if (event->type() == QEvent::FocusOut && text() != m_content.value) {
                // What was typed stays; a value that moved meanwhile is taken once the box lets go.
                submit();
            }
            m_box->update();
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Return submits; only the description takes line breaks (with Shift elsewhere).
            if (returnKey && m_content.field != Field::Description && !(key->modifiers() & Qt::ShiftModifier)) {
                // Returning true afterwards eats the key, so the editor inserts no line break for
                // it.
                submit();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TranslationCell::fitHeight()
{
    const bool description = m_content.field == Field::Description;
    const int minLines = description ? 4 : 1;
    const int maxLines = description ? 8 : 5;
    const QFontMetrics metrics(m_edit->font());
    int lines = 0;
    const int width = std::max(40, m_edit->viewport()->width());
    // Each paragraph is measured on its own, wrapped to the viewport width, and an empty one still
    // counts as one line. A description whose paragraphs wrap to 2, 1 and 6 lines gives 9 and is
    // clamped to 8; the rest scrolls.
    for (QTextBlock block = m_edit->document()->begin(); block.isValid(); block = block.next()) {
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, block.text());
        lines += std::max(1, bounds.height() / std::max(1, metrics.lineSpacing()));
    }
    lines = std::clamp(lines, minLines, maxLines);
    m_edit->setFixedHeight(lines * metrics.lineSpacing() + 4);
}

void TranslationCell::render()
{
    const QString current = text();
    const QStringList issues = liveIssues();
    const Field field = m_content.field;
    m_count->setText(LocalizationRules::countLabel(field, current));
    m_count->setColor(LocalizationRules::measure(field, current) > LocalizationRules::max(field) ? Theme::danger
                                                                                                 : Theme::muted);
    m_issue->setText(issues.isEmpty() ? QString() : issues.first());
    m_issue->setToolTip(issues.join(QLatin1Char('\n')));
    m_issue->setVisible(!issues.isEmpty());
    m_copy->setSymbol(m_copied ? Icon::Checkmark : Icon::DocOnDoc);
    m_copy->setVisible(m_hover && !current.isEmpty());
    m_copy->raise();
    m_live->setVisible(m_content.showLive);
    if (m_content.showLive) {
        const QString live = m_content.live.value_or(QString());
        // A new language is tested first, whatever the live value holds. The comparison ignores
        // blanks at either end, so "Notes " against "Notes" reads as unchanged.
        if (m_content.isNew) {
            m_live->setText(QStringLiteral("New language"));
            m_live->setColor(Theme::accent);
        } else if (live.trimmed() == current.trimmed()) {
            m_live->setText(QStringLiteral("Unchanged"));
            m_live->setColor(Theme::muted);
        } else {
            m_live->setText(QStringLiteral("Live: ") + live);
            m_live->setColor(Theme::secondary);
        }
        m_live->setToolTip(live.isEmpty() ? QStringLiteral("Empty in the live listing") : QStringLiteral("Live: ") + live);
    }
    // Set on every render because Theme::changed is connected to render(), which is how the
    // editor's text follows a theme switch.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, Theme::shared().color(Theme::foreground));
    palette.setColor(QPalette::PlaceholderText, Theme::shared().color(Theme::muted));
    m_edit->setPalette(palette);
    m_box->update();
}

} // namespace Orvane
