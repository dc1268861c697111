/*
 * Shows the centre's current toast as a card in the bottom right corner of a root widget, on
 * whichever host the centre calls active. The host registers while its root is visible, and each
 * change in the centre leads to sync(), which retires a card that no longer fits and creates the
 * new one. A Presentation moves its card in and out and deletes itself after leaving; until then
 * the host tracks it in m_leaving. Event filters on the root and on the kept controls place
 * everything again when geometry changes.
 */
#include "Kit/ToastHost.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Painting.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// The controls a toast keeps off, wherever it is drawn. Both lists outlive every widget: a
// window left to the end of the program still finds them.
QList<QPointer<QWidget>> &keptClear()
{
    // Allocated and never freed, so no destructor at program exit can run before a widget that
    // still uses the list.
    static auto *controls = new QList<QPointer<QWidget>>;
    return *controls;
}

// Every host alive, to watch the kept controls that come later.
QList<ToastHost *> &liveHosts()
{
    static auto *hosts = new QList<ToastHost *>;
    return *hosts;
}

// Where a card at `rest` in `root` sits clear of the kept controls there: lifted above each one
// it would cover; left in its corner when there is no room above them.
QRect clearOfKept(QWidget *root, const QRect &rest)
{
    QList<QRect> kept;
    for (const QPointer<QWidget> &control : std::as_const(keptClear())) {
        // Skips controls already destroyed, those in other windows, and those that would not show
        // even with the root visible.
        if (control && root->isAncestorOf(control) && control->isVisibleTo(root)) {
            const QRect area(control->mapTo(root, QPoint(0, 0)), control->size());
            kept.append(area.adjusted(-ToastCard::spacing, -ToastCard::spacing, ToastCard::spacing, ToastCard::spacing));
        }
    }
    QRect card = rest;
    // Clearing one area can push the card into another that was already checked, hence the rounds.
    // Take areas at 300 to 380 and from 400 down, in that order, and a card 60 high resting at
    // 420: the first round lifts it to 340, the second above 300. A lift only moves up, so an area
    // once cleared is not met again, and one round per area plus a last one to confirm is enough.
    for (qsizetype round = 0; round <= kept.size(); ++round) {
        bool lifted = false;
        for (const QRect &area : std::as_const(kept)) {
            if (card.intersects(area)) {
                card.moveBottom(area.top() - 1);
                lifted = true;
            }
        }
        if (!lifted)
            break;
    }
    // A card pushed into the top padding has no room left, so it goes back to its corner even
    // though it covers a control there.
    return card.top() < ToastCard::hostPadding ? rest : card;
}

// Sets both text roles so the colour holds whichever of them the label draws with.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace

// Builds the row of symbol, texts and close button; the title and the retry button exist only if
// the toast has them, so m_title and m_retry need a null check elsewhere.
ToastCard::ToastCard(const ErrorToast &toast, ErrorToastCenter &center, QWidget *parent)
    : QWidget(parent), m_id(toast.id), m_kind(toast.kind)
{
    const ToastKindStyle kindStyle = ToastKindStyle::of(toast.kind);
    setAttribute(Qt::WA_NoSystemBackground);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignTop);

    auto *symbol = new SymbolView(kindStyle.symbol, 17, kindStyle.tint, this);
    symbol->setTopPadding(1);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->setContentsMargins(0, 0, 0, 0);
    if (toast.title) {
        m_title = new QLabel(*toast.title, this);
        m_title->setFont(Fonts::system(Theme::metrics().font.body, QFont::DemiBold));
        m_title->setWordWrap(true);
        m_title->setTextFormat(Qt::PlainText);
        texts->addWidget(m_title);
    }
    m_message = new QLabel(toast.message, this);
    m_message->setFont(Fonts::system(Theme::metrics().font.footnote));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setCursor(Qt::IBeamCursor);
    texts->addWidget(m_message);
    if (toast.retry) {
        m_retry = new HButton(QStringLiteral("Try again"), HButton::Kind::Secondary, this);
        m_retry->setControlSize(ControlSize::Small);
        // The button's glow margins are part of the text column's spacing.
        texts->addSpacing(-ControlMetrics::glowOutset);
        texts->addWidget(m_retry, 0, Qt::AlignLeft);
        texts->addSpacing(-ControlMetrics::glowOutset);
        // The card may outlive the centre, so the click handler holds a guarded pointer and does
        // nothing once the centre is gone.
        QPointer<ErrorToastCenter> target(&center);
        connect(m_retry, &QAbstractButton::clicked, this, [target] {
            if (target)
                target->retry();
        });
    }
    row->addLayout(texts, 1);

    m_close = new SymbolButton({Icon::Xmark, 10, Icons::Weight::Semibold, Theme::muted,
                                Theme::background, 22},
                               kindStyle.closeLabel, this);
    row->addWidget(m_close, 0, Qt::AlignTop);
    QPointer<ErrorToastCenter> target(&center);
    connect(m_close, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->dismiss();
    });

    // Runs after the labels are created, because applyTheme() uses m_message without a check.
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &ToastCard::applyTheme);
}

QString ToastCard::title() const
{
    return m_title ? m_title->text() : QString();
}

QString ToastCard::message() const
{
    return m_message->text();
}

void ToastCard::applyTheme()
{
    const Theme &theme = Theme::shared();
    if (m_title)
        setTextColor(m_title, theme.color(Theme::foreground));
    // An error's message is toned down to the secondary colour; other kinds use the full
    // foreground.
    setTextColor(m_message, theme.color(m_kind == ToastKind::Error ? Theme::secondary : Theme::foreground));
    update();
}

// The card takes the host's width less the padding on both sides, up to maxWidth. A host narrower
// than the two paddings gives 0, not a negative width.
QSize ToastCard::sizeForHost(int hostWidth) const
{
    const int width = std::max(0, std::min(maxWidth, hostWidth - 2 * hostPadding));
    // The layout returns -1 when nothing in it has a height that depends on width; the size hint
    // then stands in.
    int height = layout()->totalHeightForWidth(width);
    if (height < 0)
        height = layout()->totalSizeHint().height();
    return QSize(width, height);
}

void ToastCard::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const QColor tint = theme.color(ToastKindStyle::of(m_kind).tint);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.fillPath(Painting::continuousRect(box, cornerRadius), theme.color(Theme::surface));
    const QRectF bar(0, barInset, barWidth, box.height() - 2 * barInset);
    painter.fillPath(Painting::continuousRect(bar, 2), tint);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the line over pixel 0
    // to 1 instead of half outside the widget. The radius shrinks by the same half to stay
    // parallel to the fill.
    painter.strokePath(Painting::continuousRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5),
                       QPen(Painting::faded(tint, outlineOpacity), 1));
}

// One toast's card in one host, with the widget behind it that draws its shadow and, while the
// card moves in or out, a picture of the card at the moving position and opacity. The card
// itself is shown only at rest, so a moving toast takes no clicks.
class ToastHost::Presentation final : public QWidget {
public:
    // The card is a child of the root, not of this widget: mouse transparency applies to children
    // too and would make its buttons dead.
    Presentation(const ErrorToast &toast, ErrorToastCenter &center, QWidget *root)
        : QWidget(root), m_card(new ToastCard(toast, center, root)), m_progress(this, [this] { frame(); })
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        m_card->hide();
        Theme::repaintOnChange(this);
    }
    // The pointer is null if the root has already destroyed the card, and deleting null does
    // nothing.
    ~Presentation() override { delete m_card; }

    ToastCard *card() const { return m_card; }
    AnimatedValue &progress() { return m_progress; }
    bool leaving() const { return m_leaving; }

    void enter(const Motion &motion)
    {
        // Sets m_rest first, since frame() derives each position of the transition from it.
        place();
        if (motion.isNone()) {
            m_progress.jumpTo(1);
            return;
        }
        // A hidden card has not been laid out yet, so its layout is activated before the picture
        // is taken.
        m_card->layout()->activate();
        m_snapshot = m_card->grab();
        m_progress.animateTo(1, motion);
        show();
        raise();
    }

    void leave(const Motion &motion)
    {
        // Set before anything else so that frame() can no longer bring the card back to rest.
        m_leaving = true;
        // A card at rest has no picture, as frame() dropped it on arrival, so one is taken before
        // hiding. A card still on its way in reuses the picture it has.
        if (m_snapshot.isNull() && m_card)
            m_snapshot = m_card->grab();
        if (m_card)
            m_card->hide();
        connect(&m_progress, &AnimatedValue::finished, this, [this] { deleteLater(); });
        // With no motion, or a card that never got in, there is no transition to wait for, so the
        // widget goes at once.
        if (motion.isNone() || m_progress.value() <= 0) {
            deleteLater();
            return;
        }
        m_progress.animateTo(0, motion);
    }

    // The card's place at rest, from the host's size.
    void place()
    {
        if (!m_card)
            return;
        QWidget *root = parentWidget();
        const QSize size = m_card->sizeForHost(root->width());
        const QRect corner(root->width() - ToastCard::hostPadding - size.width(),
                           root->height() - ToastCard::hostPadding - size.height(), size.width(), size.height());
        m_rest = clearOfKept(root, corner);
        // Applies the new rest position at the current progress, so a resize in mid-transition
        // does not restart it.
        frame();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Opacity is held to 0 to 1, whereas frame() uses the progress as it is, so a value beyond
        // 1 would shift the card but not the opacity.
        const qreal opacity = std::clamp(m_progress.value(), 0.0, 1.0);
        QPainter painter(this);
        painter.setOpacity(opacity);
        // The card's rest rectangle in this widget's own coordinates: frame() puts the top edge
        // margin() less the shadow's offset above the card, and the left edge a full margin()
        // beside it. The two must change together.
        const QRectF card(QPointF(margin(), margin() - ToastCard::shadowOffset), m_rest.size());
        Painting::shadow(painter, card, ToastCard::cornerRadius,
                         Painting::faded(Theme::shared().color(Theme::black), ToastCard::shadowOpacity),
                         ToastCard::shadowRadius, QPointF(0, ToastCard::shadowOffset));
        // The picture is drawn only while the real card is hidden; otherwise it would show behind
        // the card at rest.
        if (m_card && !m_card->isVisible() && !m_snapshot.isNull())
            painter.drawPixmap(card.topLeft(), m_snapshot);
    }

private:
    // Room around the card for the blurred shadow and its offset, rounded up so that no part of a
    // pixel is cut off.
    static int margin() { return int(std::ceil(ToastCard::shadowRadius * 1.5 + ToastCard::shadowOffset)); }

    // Moves the card and its shadow to the current point of the transition.
    void frame()
    {
        if (!m_card)
            return;
        const qreal p = m_progress.value();
        // The card's width plus the padding takes it just past the right edge. For a card 300 wide
        // and a padding of 20, a progress of 0.25 leaves it 0.75 * 320 = 240 pixels to the right
        // of its rest.
        const int travel = m_rest.width() + ToastCard::hostPadding;
        const QRect now = m_rest.translated(int(std::lround((1 - p) * travel)), 0);
        m_card->setGeometry(now);
        setGeometry(now.adjusted(-margin(), -margin() + ToastCard::shadowOffset, margin(),
                                 margin() + ToastCard::shadowOffset));
        const bool atRest = !m_leaving && !m_progress.isRunning() && p >= 1;
        // Done once per arrival. This widget is raised before the card so that the shadow ends up
        // beneath it.
        if (atRest && !m_card->isVisible()) {
            m_snapshot = QPixmap();
            show();
            raise();
            m_card->show();
            m_card->raise();
        }
        update();
    }

    // A child of the host like this widget, so it may be gone first when the host is destroyed.
    QPointer<ToastCard> m_card;
    AnimatedValue m_progress;
    // Set only around a transition; null while the card itself is shown.
    QPixmap m_snapshot;
    QRect m_rest;
    bool m_leaving = false;
};

// The root is the parent and so owns the host.
ToastHost::ToastHost(QWidget *root, ErrorToastCenter &center, ToastPlacement placement)
    : QObject(root), m_root(root), m_center(&center), m_placement(placement), m_id(QUuid::createUuid())
{
    root->installEventFilter(this);
    liveHosts().append(this);
    // Controls kept before this host existed are watched from here; keepClear() covers those that
    // come later.
    for (const QPointer<QWidget> &control : std::as_const(keptClear())) {
        if (control)
            control->installEventFilter(this);
    }
    connect(&center, &ErrorToastCenter::toastChanged, this, &ToastHost::sync);
    connect(&center, &ErrorToastCenter::hostsChanged, this, [this] { sync(Motion::none()); });
    // A root already on screen gets no further Show event, so it registers now; otherwise
    // eventFilter() does it on the first Show.
    if (root->isVisible()) {
        m_registered = true;
        center.registerHost(m_id);
    }
}

ToastHost::~ToastHost()
{
    // Leaves the list first, so that keepClear() cannot install a filter on a destroyed host.
    liveHosts().removeAll(this);
    if (m_center && m_registered)
        m_center->unregisterHost(m_id);
}

void ToastHost::keepClear(QWidget *control)
{
    QList<QPointer<QWidget>> &kept = keptClear();
    // Clears out entries whose control has been destroyed, so the list does not grow over the
    // program's run.
    kept.removeAll(nullptr);
    // A control given twice is already watched by the live hosts, and new hosts pick it up in
    // their constructor.
    if (kept.contains(control))
        return;
    kept.append(control);
    // Each host places its card again as the control moves, appears or goes.
    for (ToastHost *host : std::as_const(liveHosts()))
        control->installEventFilter(host);
}

ToastCard *ToastHost::card() const
{
    return m_current ? m_current->card() : nullptr;
}

bool ToastHost::isAnimating() const
{
    // A leaving card counts until its widget is destroyed, not just until its motion ends.
    return !m_leaving.empty() || (m_current && m_current->progress().isRunning());
}

// Compares what is shown with what the centre holds. A replaced toast passes through both steps in
// one call: the old card starts leaving and the new one enters beside it.
void ToastHost::sync(const Motion &motion)
{
    if (!m_center || !m_root)
        return;
    const auto &toast = m_center->toast();
    const bool active = m_center->isActiveHost(m_id);
    // A change of host is not animated: the toast simply is drawn elsewhere now.
    if (m_current && (!active || !toast || m_current->card()->toastId() != toast->id)) {
        Presentation *old = m_current;
        m_current = nullptr;
        m_leaving.push_back(old);
        // By the time this runs only the QObject part of the presentation is left, so its address
        // is used for the lookup and nothing is called on it. Removing it lets makeRoom() give
        // back the space it held.
        connect(old, &QObject::destroyed, this, [this, old] {
            std::erase(m_leaving, old);
            makeRoom();
        });
        old->leave(active ? motion : Motion::none());
    }
    if (active && toast && !m_current) {
        m_current = new Presentation(*toast, *m_center, m_root);
        m_current->enter(motion);
    }
    makeRoom();
}

void ToastHost::placeAll()
{
    // Comes first because it can resize the root, and place() reads the root's size.
    makeRoom();
    if (m_current)
        m_current->place();
    for (Presentation *p : m_leaving)
        p->place();
}

// Widens the layout's bottom margin by the tallest card, entering or leaving, so the content stays
// above it. With cards that need 80 and 100 the room is 100, and it falls to 80 once the taller
// one is destroyed.
void ToastHost::makeRoom()
{
    QLayout *layout = m_root ? m_root->layout() : nullptr;
    if (m_placement != ToastPlacement::BelowContent || !layout)
        return;
    int room = 0;
    const auto needs = [&](Presentation *presentation) {
        if (presentation && presentation->card())
            room = std::max(room, presentation->card()->sizeForHost(m_root->width()).height() + ToastCard::hostPadding);
    };
    needs(m_current);
    for (Presentation *p : m_leaving)
        needs(p);
    // Also ends the recursion: changing the margins causes layout and resize events that lead back
    // here through placeAll(), and m_room is updated beforehand so that the nested call stops.
    if (room == m_room)
        return;
    m_room = room;
    QMargins margins = layout->contentsMargins();
    // The content's own margin is read once, before room is first added, so that rooms do not pile
    // up: a margin of 12 with a room of 80 becomes 92 and returns to 12. From then on this method
    // decides the bottom margin.
    if (!m_contentBottom)
        m_contentBottom = margins.bottom();
    margins.setBottom(*m_contentBottom + room);
    layout->setContentsMargins(margins);
    layout->activate();
    // A layout of fixed size sizes its window itself.
    if (m_root->isWindow() && layout->sizeConstraint() != QLayout::SetFixedSize)
        m_root->adjustSize();
}

// Serves two kinds of object: kept controls, whose moves only place the cards again, and the root,
// which also drives registration. Events are observed and passed on, not consumed.
bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_root) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_current || !m_leaving.empty())
                placeAll();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (m_center) {
        switch (event->type()) {
        case QEvent::Show:
            // The flag pairs each registration with one removal, even if Show or Hide arrives
            // twice in a row.
            if (!m_registered) {
                m_registered = true;
                m_center->registerHost(m_id);
            }
            break;
        case QEvent::Hide:
            if (m_registered) {
                m_registered = false;
                m_center->unregisterHost(m_id);
            }
            break;
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            placeAll();
            break;
        case QEvent::ChildAdded:
            // Content added later must not cover the toast.
            if (m_current && m_current->card()->isVisible()) {
                // The same order as on arrival: the shadow first, then the card above it.
                m_current->raise();
                m_current->card()->raise();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void withdrawErrorToast(ErrorToastCenter &center, const QString &message)
{
    const std::optional<ErrorToast> &toast = center.toast();
    // Dismisses only an error that came from this very message, so a newer toast stays. The
    // message is trimmed before it is compared with the toast's source.
    if (toast && toast->kind == ToastKind::Error && toast->source == message.trimmed())
        center.dismiss();
}

ToastHost *toastHost(QWidget *root, ErrorToastCenter &center, ToastPlacement placement)
{
    // The root deletes the host, so callers may ignore the returned pointer and must not use it
    // after the root is gone.
    return new ToastHost(root, center, placement);
}

} // namespace Orvane
