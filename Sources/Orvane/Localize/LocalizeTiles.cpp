/*
 * Builds the cards of the localisation home and a grid that reflows them. A step tile receives its
 * whole state as one Content value and skips the work when nothing differs; taps travel back out
 * through the callback given at construction. The grid derives its column count from its own width
 * and re-places its tiles when that count changes. The example card runs a timed loop on the Clock
 * it is given: show, fade out, swap the words, fade in. Visibility, window activation and the
 * theme's motion setting decide whether that loop runs, and a cancellation token ends it.
 */
#include "Localize/LocalizeTiles.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Support/Completion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace Orvane {

namespace {

constexpr qreal tileRadius = 16;
constexpr int badgeExtent = 24;
constexpr int pictureHeight = 96;

void paintCard(QWidget &widget, const QColor &fill, const QColor &line)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1 px outline inside the widget: at a width of 200 the path
    // runs from 0.5 to 199.5, so the stroke covers 0 to 1 and 199 to 200 and no edge is cut off.
    path.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(line, 1));
    painter.drawPath(path);
}

// The step number in a circle, or a check mark once the step is done.
class StepBadge final : public QWidget {
public:
    // The fixed square keeps drawEllipse() on rect() a true circle, whatever width the tile's
    // layout has to offer.
    explicit StepBadge(QWidget *parent) : QWidget(parent) { setFixedSize(badgeExtent, badgeExtent); }
    void set(int step, bool done)
    {
        m_step = step;
        m_done = done;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme.color(m_done ? Theme::success : Theme::accent);
        // A done badge gets a 20 % tint because the check mark on it has the same success colour
        // and would vanish on a solid fill. The white number needs the full accent behind it.
        fill.setAlphaF(m_done ? 0.2f : 1.0f);
        painter.setBrush(fill);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
        if (m_done) {
            // An inset of 5 on each side leaves 24 - 10 = 14, the size handed over for the symbol.
            Icons::paint(painter, Icon::Checkmark, QRectF(rect()).adjusted(5, 5, -5, -5), 14, theme.color(Theme::success));
            return;
        }
        painter.setPen(Qt::white);
        painter.setFont(Fonts::system(Theme::metrics().font.footnote, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_step));
    }

private:
    int m_step = 1;
    bool m_done = false;
};

} // namespace

// The labels and the button start out empty; setContent() has to run before the tile shows
// anything, and it takes the empty title as the sign that it has not run yet.
BentoTile::BentoTile(std::function<void()> onTap, QWidget *parent) : QWidget(parent)
{
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl);
    layout->setSpacing(metrics.spacing.m);
    m_picture = new QLabel(this);
    m_picture->setFixedHeight(pictureHeight);
    m_picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_picture);
    auto *badge = new StepBadge(this);
    // Kept as a plain QWidget because StepBadge is private to this source file. setContent() casts
    // it back, so nothing but a StepBadge may be stored here.
    m_badge = badge;
    layout->addWidget(badge);
    m_title = new ThemedLabel({}, Fonts::system(metrics.font.title3, QFont::DemiBold), Theme::foreground, this);
    m_text = new ThemedLabel({}, Fonts::system(metrics.font.body), Theme::secondary, this);
    m_text->setMaximumLines(3);
    m_status = new ThemedLabel({}, Fonts::system(metrics.font.footnote, QFont::Medium), Theme::muted, this);
    m_status->setMaximumLines(2);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    // The stretch takes up the spare height, so status and button sit at the bottom edge and line
    // up across a row of tiles whose texts differ in length.
    layout->addStretch(1);
    layout->addWidget(m_status);
    m_button = new HButton(QString(), HButton::Kind::Secondary, this);
    layout->addWidget(m_button, 0, Qt::AlignLeft);
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    connect(m_button, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void BentoTile::setContent(const Content &content)
{
    // A default Content equals the initial m_content, so comparing alone would skip it on the
    // first call. A title that stays empty makes the next call count as the first again, which
    // costs a full update and nothing else.
    const bool first = m_title->text().isEmpty();
    if (!first && content == m_content)
        return;
    // Loading and smooth scaling are the expensive part, so they are repeated just for a new
    // illustration name. This comparison needs the old m_content and must stay ahead of the
    // assignment below.
    if (first || content.illustration != m_content.illustration) {
        // Pictures are optional resources; without one the space stays empty.
        const QPixmap picture(QStringLiteral(":/localization/") + content.illustration + QStringLiteral(".png"));
        m_picture->setPixmap(picture.isNull() ? QPixmap()
                                              : picture.scaledToHeight(pictureHeight, Qt::SmoothTransformation));
        m_picture->setVisible(!picture.isNull());
    }
    m_content = content;
    static_cast<StepBadge *>(m_badge)->set(content.step, content.done);
    m_title->setText(content.title);
    m_text->setText(content.text);
    m_status->setText(content.status);
    // The status line follows the badge: success colour once the step is done, muted before that.
    m_status->setColor(content.done ? Theme::success : Theme::muted);
    m_button->setText(content.action);
    m_button->setKind(content.primary ? HButton::Kind::Primary : HButton::Kind::Secondary);
    m_button->setEnabled(!content.disabled);
    m_button->setAccessibleName(content.action);
    // Reads as "Step 2: Translate". The title is inserted last, so a percent sign followed by a
    // digit inside it is not mistaken for a place marker.
    setAccessibleName(QStringLiteral("Step %1: %2").arg(content.step).arg(content.title));
}

void BentoTile::paintEvent(QPaintEvent *)
{
    // The colours are looked up at paint time instead of being stored, so a repaint picks up the
    // current theme.
    const Theme &theme = Theme::shared();
    paintCard(*this, theme.color(Theme::surface), theme.color(Theme::border));
}

SmallTile::SmallTile(Icon symbol, const QString &title, const QString &text, std::function<void()> onTap,
                     QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    const auto &metrics = Theme::metrics();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(metrics.spacing.l, metrics.spacing.l, metrics.spacing.l, metrics.spacing.l);
    layout->setSpacing(metrics.spacing.l);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(symbol, 20, Theme::shared().color(Theme::accent)));
    icon->setAlignment(Qt::AlignTop);
    // The accent colour is baked into the pixmap, so it has to be rendered again when the theme
    // changes. Using the label as the context object drops the connection together with the label.
    connect(&Theme::shared(), &Theme::changed, icon,
            [icon, symbol] { icon->setPixmap(Icons::pixmap(symbol, 20, Theme::shared().color(Theme::accent))); });
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(metrics.spacing.xs);
    words->addWidget(new ThemedLabel(title, Fonts::system(metrics.font.body, QFont::DemiBold), Theme::foreground, this));
    auto *detail = new ThemedLabel(text, Fonts::system(metrics.font.footnote), Theme::secondary, this);
    detail->setMaximumLines(2);
    words->addWidget(detail);
    // Stretch 1 hands the words all the width the icon leaves over.
    layout->addLayout(words, 1);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
}

void SmallTile::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QColor fill = theme.color(Theme::surface);
    // A disabled tile differs by its fill alone here, which is why changeEvent() asks for a
    // repaint when the enabled state flips.
    if (!isEnabled())
        fill = theme.color(Theme::surfaceSecondary);
    paintCard(*this, fill, theme.color(Theme::border));
}

void SmallTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt delivers the release to the widget that took the press, even when the pointer has left
    // it. The rect test lets the user cancel a tap by dragging off the tile before letting go.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        // Listeners of the signal run before the callback, and the signal is sent even when no
        // callback was given.
        emit tapped();
        if (m_onTap)
            m_onTap();
    }
}

void SmallTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

TileGrid::TileGrid(QWidget *parent) : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(Theme::metrics().spacing.l);
}

// Adding the tile to the layout makes it a child of this grid, so Qt's parent ownership covers it;
// m_tiles merely records the order in which tiles are placed.
void TileGrid::addTile(QWidget *tile)
{
    m_tiles.push_back(tile);
    arrange();
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int spacing = m_grid->spacing();
    // n columns need n * 240 + (n - 1) * spacing, which solves to this division. With a spacing of
    // 16, a width of 752 gives 768 / 256 = 3 columns and 751 gives 2. A width of 100 gives 0,
    // which is raised to 1 because arrange() divides by the column count.
    const int fit = std::max(1, (width() + spacing) / (minimumColumn + spacing));
    const int columns = std::min(3, fit);
    // Most resize steps leave the count alone, and taking the grid apart for them would be wasted
    // work.
    if (columns != m_columns) {
        m_columns = columns;
        arrange();
    }
}

void TileGrid::arrange()
{
    // removeWidget() takes a tile out of the layout without deleting or hiding it, so the tiles
    // can be placed again straight away. The tile that addTile() has just appended is not in the
    // layout yet, and removing it does nothing.
    for (QWidget *tile : m_tiles)
        m_grid->removeWidget(tile);
    // QGridLayout remembers stretch factors, so columns no longer in use must go back to 0;
    // otherwise an empty third column would still claim a share of the width.
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
    // Tiles fill row by row: index 4 lands in row 1, column 1 with three columns, and in row 2,
    // column 0 with two.
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], int(i) / m_columns, int(i) % m_columns);
}

// Each entry holds the market, the literal translation, the local wording and the English sense of
// that wording. The list is built on first use and must not become empty, since showExample()
// takes the index modulo its size.
const std::vector<LocalizationStoryView::Example> &LocalizationStoryView::examples()
{
    static const std::vector<Example> list{
        {"Japan", "写真エディター", "写真加工", "Photo editing"},
        {"Germany", "Foto-Editor", "Bildbearbeitung", "Image editing"},
        {"France", "Éditeur de photos", "Retouche photo", "Photo retouching"},
        {"Spain", "Editor de fotos", "Retoque fotográfico", "Photo retouching"},
        {"Brazil", "Editor de fotos", "Editar fotos", "Edit photos"},
    };
    return list;
}

namespace {

// A caption over a word on a capsule of the surface colour, read out as one element whose
// value is the word's English sense.
class WordCard final : public QWidget {
public:
    WordCard(const QString &caption, QWidget *parent) : QWidget(parent)
    {
        const auto &metrics = Theme::metrics();
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(Theme::metrics().spacing.ml, Theme::metrics().spacing.s, Theme::metrics().spacing.ml,
                                   Theme::metrics().spacing.s);
        layout->setSpacing(Theme::metrics().spacing.s);
        m_caption = new ThemedLabel(caption, Fonts::system(metrics.font.caption), Theme::muted, this);
        m_word = new ThemedLabel({}, Fonts::system(metrics.font.footnote, QFont::DemiBold), Theme::foreground, this);
        layout->addWidget(m_caption);
        layout->addWidget(m_word);
        // update() is overloaded, so qOverload picks the version without arguments. The repaint is
        // needed because the capsule's colour is read in paintEvent().
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    void setWord(const QString &word, const QString &value)
    {
        m_word->setText(word);
        // Caption and word are joined into one name, for example "Local wording: Retouche photo",
        // with the English sense as the description.
        setAccessibleName(m_caption->text() + QStringLiteral(": ") + word);
        setAccessibleDescription(value);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF box(rect());
        // A corner radius of half the height turns both ends into semicircles: 14 for a capsule 28
        // high.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, Theme::shared().color(Theme::surface));
    }

private:
    ThemedLabel *m_caption = nullptr;
    ThemedLabel *m_word = nullptr;
};

} // namespace

LocalizationStoryView::LocalizationStoryView(std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_clock(std::move(clock))
{
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl);
    layout->setSpacing(metrics.spacing.m);
    auto *heading = new ThemedLabel(QStringLiteral("Written for search, not just translated"),
                                    Fonts::system(metrics.font.body, QFont::DemiBold), Theme::foreground, this);
    auto *text = new ThemedLabel(QStringLiteral("We research local search words before writing your listing."),
                                 Fonts::system(metrics.font.footnote), Theme::secondary, this);
    heading->setWordWrap(true);
    text->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    m_row = new QWidget(this);
    // The row's one-line width is no minimum of the card: a narrow card stacks it instead.
    m_row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A plain QBoxLayout, since arrange() switches its direction between a line and a stack.
    m_rowLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(metrics.spacing.ml);
    m_label = new ThemedLabel({}, Fonts::system(metrics.font.caption), Theme::muted, m_row);
    // Without wrapping, the size hint is the label's full one-line width, which arrange() adds up
    // to decide whether the row fits.
    m_label->setWordWrap(false);
    m_literal = new WordCard(QStringLiteral("Direct translation"), m_row);
    m_local = new WordCard(QStringLiteral("Local wording"), m_row);
    auto *arrow = new QLabel(m_row);
    arrow->setPixmap(Icons::pixmap(Icon::ArrowRight, 14, Theme::shared().color(Theme::accent)));
    // Decoration only: nothing for assistive technologies to read.
    arrow->setAccessibleName(QString());
    arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow = arrow;
    m_rowLayout->addWidget(m_label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_rowLayout->addWidget(m_literal, 0, Qt::AlignLeft);
    m_rowLayout->addWidget(m_arrow, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_rowLayout->addWidget(m_local, 0, Qt::AlignLeft);
    m_rowLayout->addStretch(1);
    layout->addWidget(m_row);

    // The effect sits on the row, so label, cards and arrow fade as one while heading and text
    // stay put. setGraphicsEffect() hands its ownership to the row.
    m_opacity = new QGraphicsOpacityEffect(m_row);
    m_opacity->setOpacity(1.0);
    m_row->setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_opacity->setOpacity(value.toReal()); });
    connect(&Theme::shared(), &Theme::changed, this, &LocalizationStoryView::followMotion);
    // Comes last because it fills the label and both cards and then calls arrange(), which also
    // uses the row layout and the arrow.
    showExample(0);
}

// The clock is shared and may outlive the card, so the pending step of the loop is cancelled here.
LocalizationStoryView::~LocalizationStoryView() { m_rotation.cancel(); }

// Takes an index of 0 or more and wraps it: with five examples, 5 shows the first one again, so
// the loop can simply pass the selection plus one.
void LocalizationStoryView::showExample(int index)
{
    const std::vector<Example> &list = examples();
    m_selection = index % int(list.size());
    const Example &example = list[std::size_t(m_selection)];
    m_label->setText(QStringLiteral("Example · ") + example.market);
    m_label->setAccessibleName(QStringLiteral("Illustrative example for ") + example.market +
                               QStringLiteral(", not measured search demand"));
    static_cast<WordCard *>(m_literal)->setWord(example.literal, QStringLiteral("Photo editor"));
    static_cast<WordCard *>(m_local)->setWord(example.local, example.meaning);
    // New words have new widths, so the choice between line and stack is made again.
    arrange();
}

bool LocalizationStoryView::motionAllowed() const
{
    return !Theme::shared().reduceMotion() && isVisible() && isActiveWindow();
}

// Runs on show, on window activation and on every theme change, and acts when the answer differs
// from the last one, so a mere colour change does not restart the example. m_motion starts out
// empty, which equals neither true nor false; the first call therefore reaches restart() in any
// case.
void LocalizationStoryView::followMotion()
{
    const bool motion = motionAllowed();
    if (m_motion == motion)
        return;
    m_motion = motion;
    restart();
}

void LocalizationStoryView::restart()
{
    m_rotation.cancel();
    // The loop about to start gets a fresh token, apart from the one that was just cancelled.
    m_rotation = CancellationToken();
    m_rotating = false;
    // Whatever stopped the rotation, the example it was on shows in full.
    m_fade->stop();
    m_visible = true;
    // The fade has to be stopped first, or its next step would overwrite this opacity. restart()
    // also reads m_motion without a test, so followMotion() must have set it.
    m_opacity->setOpacity(1.0);
    if (!*m_motion)
        return;
    m_rotating = true;
    rotateLater(m_rotation);
}

void LocalizationStoryView::setVisibleAnimated(bool visible, std::chrono::milliseconds duration, QEasingCurve curve)
{
    // Records the target at once, so exampleVisible() is already false while the row is still
    // fading out.
    m_visible = visible;
    m_fade->stop();
    // Starting from the present opacity keeps a fade that interrupts another one from jumping.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(visible ? 1.0 : 0.0);
    m_fade->setDuration(int(duration.count()));
    m_fade->setEasingCurve(curve);
    m_fade->start();
}

// One round takes 4800 + 350 = 5150 ms. The next wait is scheduled when the fade-in begins, so its
// 350 ms count towards the 4800. The token travels through every step, so cancelling it stops the
// chain at whichever wait is pending.
void LocalizationStoryView::rotateLater(CancellationToken token)
{
    Clock::after(m_clock, shownFor, this, token, [this, token] {
        setVisibleAnimated(false, fadeOut, QEasingCurve::OutCubic);
        // The gap of 350 ms outlasts the 300 ms fade-out, so the words are swapped while the row
        // is invisible.
        Clock::after(m_clock, fadeGap, this, token, [this, token] {
            showExample(m_selection + 1);
            setVisibleAnimated(true, fadeIn, QEasingCurve::InCubic);
            rotateLater(token);
        });
    });
}

void LocalizationStoryView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        followMotion();
}

void LocalizationStoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Being visible is one of the conditions in motionAllowed(), so showing the card can start the
    // rotation.
    followMotion();
    arrange();
}

void LocalizationStoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void LocalizationStoryView::arrange()
{
    // The one-line width: the three items, the arrow and the gaps between them.
    const int gap = m_rowLayout->spacing();
    // Four items have three gaps. With widths of 90, 200, 14 and 180 and a gap of 12 the line
    // needs 484 + 36 = 520; with margins of 24 on both sides, a card narrower than 568 stacks.
    const int line = m_label->sizeHint().width() + m_literal->sizeHint().width() + m_arrow->sizeHint().width() +
                     m_local->sizeHint().width() + 3 * gap;
    const QMargins margins = layout()->contentsMargins();
    const bool stack = line > width() - margins.left() - margins.right();
    // Nothing to do when both the flag and the real direction already match, which spares the
    // layout a new pass on each resize step.
    if (stack == m_stacked && m_rowLayout->direction() == (stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_stacked = stack;
    m_rowLayout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_rowLayout->setSpacing(stack ? Theme::metrics().spacing.m : Theme::metrics().spacing.ml);
    // The arrow points sideways from one card to the other, which has no meaning once they are
    // stacked.
    m_arrow->setVisible(!stack);
}

void LocalizationStoryView::paintEvent(QPaintEvent *)
{
    QColor fill = Theme::shared().color(Theme::accentSubtle);
    fill.setAlphaF(0.4f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // There is no outline to keep inside the edge, so the path uses the full rect without the
    // half-pixel inset.
    path.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
    painter.fillPath(path, fill);
}

} // namespace Orvane
