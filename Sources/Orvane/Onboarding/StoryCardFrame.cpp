/*
 * Supplies the parts that the story cards are put together from: the black surface, the heading,
 * the button, the shell that joins them around an art area, and the loading, fallback and
 * analysing views. Since the surface is black in either appearance, texts and marks use the dark
 * half of the theme's colours. The shell swaps its art through a blur-fade host, which owns the
 * page it holds. The analysing view runs on a single counter, which a timer raises and refresh()
 * turns into marks, colours and visibility.
 */
#include "Onboarding/StoryCardFrame.h"

#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/OnboardingPieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

// Drops the light half of the pair, so a light desktop cannot put dark text on the black card.
ColorPair CardColors::dark(ColorPair pair)
{
    return ColorPair::fixed(pair.dark);
}

QStringList loadingLines()
{
    return {QStringLiteral("Asking Apple nicely…"),
            QStringLiteral("Counting your competitors' keywords…"),
            QStringLiteral("Reading your listing like a very nosy customer…"),
            QStringLiteral("Peeking at what your reviewers think…"),
            QStringLiteral("Checking who else lives on your shelf…")};
}

namespace {

// A step's mark: a filled tick once reached, a dotted circle before.
class StepMark final : public QWidget {
public:
    explicit StepMark(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }
    void setDone(bool done)
    {
        m_done = done;
        update();
    }
    // Painting and AnalyzingView::markSymbols both ask here, so the reported symbol is the one
    // drawn.
    Icon icon() const { return m_done ? Icon::CheckmarkCircleFill : Icon::CircleDotted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ColorPair color = m_done ? Theme::accent : Theme::muted;
        Icons::paint(painter, icon(), rect(), 16,
                     CardColors::dark(color).resolved(Appearance::Dark));
    }

private:
    bool m_done = false;
};

} // namespace

// MARK: OnboardingCardSurface

OnboardingCardSurface::OnboardingCardSurface(QWidget *parent) : QWidget(parent)
{
    Theme::repaintOnChange(this);
}

void OnboardingCardSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::continuousRect(box, radius);
    // The fill ignores the theme on purpose of the dark colours above it; only the border is taken
    // from the current theme.
    painter.fillPath(shape, Qt::black);
    painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
    painter.drawPath(shape);
}

// MARK: CardHeading, NextButton

CardHeading::CardHeading(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *heading = new QVBoxLayout(this);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(metrics.spacing.m);
    m_title = textLabel(title, TextRole::hero, CardColors::dark(Theme::foreground), this, QFont::Bold, TextFlow::Wrap);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    heading->addWidget(m_title);
    m_subtitle = textLabel(subtitle, TextRole::subheadline, CardColors::dark(Theme::secondary), this, QFont::Normal,
                           TextFlow::Wrap);
    heading->addWidget(m_subtitle);
}

void CardHeading::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

// The action moves into a connection that has the button as both sender and context, so it lives
// no longer than the button. An empty action leaves a button that does nothing when clicked.
HButton *makeNextButton(const QString &title, std::function<void()> action, QWidget *parent)
{
    auto *button = new HButton(title, HButton::Kind::Primary, parent);
    button->setObjectName(QStringLiteral("next"));
    button->setControlSize(ControlSize::Large);
    button->setAccessibleName(title);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

// MARK: CardShell

CardShell::CardShell(const QString &title, const QString &subtitle, std::optional<QString> note,
                     const QString &nextTitle, std::function<void()> next, QWidget *parent)
    : QWidget(parent)
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *artLayout = new QVBoxLayout;
    artLayout->setContentsMargins(metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl,
                                  metrics.spacing.l);
    m_artArea = new BlurFadeHost(this);
    // The host paints its transition over its own background. Making that black lets the pictures
    // fade into the card instead of into the window's usual colour.
    QPalette black = m_artArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_artArea->setPalette(black);
    artLayout->addWidget(m_artArea);
    // The art area takes the spare height, while the texts below keep the height they need.
    column->addLayout(artLayout, 1);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(Theme::metrics().spacing.story, 0, Theme::metrics().spacing.story,
                              Theme::metrics().spacing.page);
    texts->setSpacing(metrics.spacing.ml);
    m_heading = new CardHeading(title, subtitle, this);
    texts->addWidget(m_heading);
    // The label is created even without a note, so setNote can show one later; while hidden it
    // takes no room in the column.
    m_note = textLabel(note.value_or(QString()), TextRole::footnote, CardColors::dark(Theme::muted), this,
                       QFont::Normal, TextFlow::Wrap);
    m_note->setVisible(note.has_value());
    texts->addWidget(m_note);
    m_next = makeNextButton(nextTitle, std::move(next), this);
    texts->addSpacing(metrics.spacing.m);
    texts->addWidget(m_next, 0, Qt::AlignLeft);
    column->addLayout(texts);
}

ThemedLabel *CardShell::titleLabel() const
{
    return m_heading->titleLabel();
}

ThemedLabel *CardShell::subtitleLabel() const
{
    return m_heading->subtitleLabel();
}

// Hands `art` to the host, which deletes the page it replaces, so a caller must not keep using the
// previous art. Null is ignored and leaves the present art standing. Passing the current art again
// is ignored too, as the host would otherwise replace a page with itself.
void CardShell::setArt(QWidget *art, bool animate)
{
    if (art && art != m_artArea->current())
        m_artArea->setPage(art, animate);
}

QWidget *CardShell::art() const
{
    return m_artArea->current();
}

void CardShell::setSubtitle(const QString &subtitle)
{
    m_heading->setSubtitle(subtitle);
}

// No note hides the label, whereas an empty string still counts as a note and leaves the label
// visible without text.
void CardShell::setNote(std::optional<QString> note)
{
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
}

// MARK: CardLoading, CardFallback

CardLoading::CardLoading(Bot bot, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(Theme::metrics().spacing.l);
    column->addStretch(1);
    auto *mascot = new BotView(bot, 72, this);
    mascot->setMood(BotMood::Searching, 0);
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    m_line = new RotatingLine(loadingLines(), 1.8, this);
    m_line->setFont(Fonts::system(Theme::metrics().font.callout));
    // The line's default colour follows the desktop's appearance, so it is set to the dark half
    // for the black card.
    m_line->setColor(CardColors::dark(Theme::secondary));
    column->addWidget(m_line);
    column->addStretch(1);
}

CardFallback::CardFallback(Bot bot, const QString &line, QWidget *parent) : QWidget(parent)
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, metrics.spacing.xl, 0, metrics.spacing.xl);
    column->setSpacing(metrics.spacing.xl);
    column->addStretch(1);
    auto *mascot = new BotView(bot, 96, this);
    mascot->setMood(BotMood::Confused, 0);
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    m_line =
        textLabel(line, TextRole::subheadline, CardColors::dark(Theme::secondary), this, QFont::Normal, TextFlow::Wrap);
    m_line->setAlignment(Qt::AlignHCenter);
    m_line->setMaximumWidth(420);
    // Centred by stretches rather than an alignment, so the line wraps at its full width.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The large share lets the line grow to its 420-pixel limit first: in a row 600 wide, 90 are
    // left on each side.
    centred->addWidget(m_line, 100);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    setAccessibleName(line);
    // Index 1 with a step of 0.12 starts the entrance 0.12 s after the view comes on screen, from
    // 10 pixels below its place.
    Entrance::staggered(this, 1, 0.12, 10);
}

QString CardFallback::line() const
{
    return m_line->text();
}

// MARK: AnalyzingView

AnalyzingView::AnalyzingView(Bot bot, QStringList steps, QWidget *parent)
    : QWidget(parent), m_steps(std::move(steps))
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(metrics.spacing.xl);
    column->addStretch(1);
    auto *mascot = new BotView(bot, 80, this);
    mascot->setMood(BotMood::Searching, 0);
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(metrics.spacing.ml);
    for (const QString &step : m_steps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(metrics.spacing.ml);
        auto *mark = new StepMark(this);
        row->addWidget(mark);
        QSizePolicy keep = mark->sizePolicy();
        // A layout normally closes up over hidden widgets. Retaining the size fixes the block's
        // height and width from the start, so the centred rows do not jump each time another one
        // appears.
        keep.setRetainSizeWhenHidden(true);
        mark->setSizePolicy(keep);
        ThemedLabel *text =
            textLabel(step, TextRole::callout, CardColors::dark(Theme::muted), this, QFont::Normal, TextFlow::Wrap);
        // Turns off the wrapping the label was made with, which keeps each step on one line beside
        // its mark.
        text->setWordWrap(false);
        QSizePolicy keepText = text->sizePolicy();
        keepText.setRetainSizeWhenHidden(true);
        text->setSizePolicy(keepText);
        row->addWidget(text);
        row->addStretch(1);
        rows->addLayout(row);
        m_marks.append(mark);
        m_texts.append(text);
    }
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(rows);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Studying your app. ") + m_steps.join(QStringLiteral(". ")));
    m_timer.setInterval(stepMilliseconds);
    // Each tick reveals one more step. With three steps and a count of 0, the third tick brings
    // the count to 3 and stops the timer.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        setShown(m_shown + 1);
        if (m_shown >= m_steps.size())
            m_timer.stop();
    });
    // Puts the rows into their starting state before the view is first shown.
    refresh();
}

void AnalyzingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A view shown again carries on from the count it had reached. A running timer is left alone,
    // since starting it again would restart the current interval. With no steps, or with all of
    // them shown, it does not start.
    if (m_shown < m_steps.size() && !m_timer.isActive())
        m_timer.start();
}

void AnalyzingView::setShown(int shown)
{
    // Clamped so that the count stays between none and the number of steps: with three steps, 5
    // becomes 3 and -1 becomes 0.
    m_shown = std::clamp<int>(shown, 0, int(m_steps.size()));
    refresh();
}

QStringList AnalyzingView::markSymbols() const
{
    QStringList symbols;
    // The cast holds because the constructor puts only StepMark objects into m_marks. Marks still
    // hidden are included, so the list has one entry per step.
    for (QWidget *mark : m_marks)
        symbols.append(Icons::symbolName(static_cast<StepMark *>(mark)->icon()));
    return symbols;
}

// Derives each row from m_shown alone, so it can be called at any time and repeated without harm.
// It relies on m_marks and m_texts having one entry per step, in the same order.
void AnalyzingView::refresh()
{
    const bool reduce = OnboardingTiming::reduceMotion();
    for (int i = 0; i < m_steps.size(); ++i) {
        // The newest row keeps its dotted circle as the step under way. With a count of 2, row 0
        // is ticked, row 1 is visible but dotted, and row 2 is hidden. Under reduced motion each
        // row is ticked and visible from the start, and only the text colour still follows the
        // count.
        static_cast<StepMark *>(m_marks[i])->setDone(i < m_shown - 1 || reduce);
        m_texts[i]->setColor(CardColors::dark(i < m_shown ? Theme::foreground : Theme::muted));
        // Rows not reached yet are held back, keeping their place, unless nothing may move.
        const bool visible = i < m_shown || reduce;
        m_marks[i]->setVisible(visible);
        m_texts[i]->setVisible(visible);
    }
}

} // namespace Orvane
