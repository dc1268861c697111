/*
 * Opens a popup list of options beside a control, follows the keyboard while it is up and takes it
 * down again. Opening copies the options, so one menu works on a fixed set while the model holds
 * its query and highlighted row. Keys reach the menu through an event filter on the panel and its
 * search field, while a second filter watches the control's window for moves. A pick, Escape, Tab,
 * an outside press, a moved window or a deactivated application all end in the same dismissal,
 * which tears down first and reports afterwards.
 */
#include "Kit/FloatingMenuAnchor.h"

#include "Kit/Fonts.h"
#include "Kit/KeyPanel.h"
#include "Kit/MenuList.h"
#include "Kit/MenuModel.h"
#include "Kit/Theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace Orvane {

FloatingMenuAnchor::FloatingMenuAnchor(QWidget *control, std::function<QRect()> frame)
    : QObject(control), m_control(control), m_frame(std::move(frame)), m_model(new MenuModel(this))
{
}

// Uses close() rather than dismiss(), so destruction takes the panel down without announcing it.
FloatingMenuAnchor::~FloatingMenuAnchor()
{
    close();
}

int FloatingMenuAnchor::menuHeight(int shown, bool searchable)
{
    const int rows = MenuList::listHeight(shown, searchable);
    return searchable ? rows + MenuList::headerHeight + 1 : rows;
}

// Counts the rows left after filtering, so the height follows the query.
int FloatingMenuAnchor::menuHeight() const
{
    return menuHeight(int(m_model->filtered(shownOptions()).size()), shownSearchable());
}

// While a menu is up the copy made at its opening counts, so options changed meanwhile wait for
// the next one.
const QList<HOption> &FloatingMenuAnchor::shownOptions() const
{
    return m_panel ? m_shown : m_options;
}

bool FloatingMenuAnchor::shownSearchable() const
{
    return m_panel ? m_shownSearchable : m_searchable;
}

int FloatingMenuAnchor::panelWidth(const QList<HOption> &options, int anchorWidth)
{
    int width = titleAllowance;
    if (!options.isEmpty()) {
        const QFontMetricsF fm(Fonts::system(Theme::metrics().font.body));
        qreal widest = 0;
        for (const HOption &option : options)
            widest = std::max(widest, fm.horizontalAdvance(option.title));
        width = int(std::ceil(widest)) + titleAllowance;
    }
    // The limits apply to the text width alone. A control wider than maximumWidth still gets a
    // menu as wide as itself.
    return std::max(anchorWidth, std::clamp(width, minimumWidth, maximumWidth));
}

// Prefers the place below the control and flips above when the bottom would be crossed. Say gap is
// 4, margin 8, the area 800 high from 0, and the control at y 700 with height 30: a 200 high menu
// would start at 734 and end at 934, past 792, so it moves to 700 - 4 - 200 = 496. Without a
// visible area nothing is adjusted.
QPoint FloatingMenuAnchor::position(const QRect &anchor, QSize size, const std::optional<QRect> &visible)
{
    // Edges as exclusive coordinates: QRect::right() and bottom() are one short.
    const int anchorTop = anchor.y();
    const int anchorBottom = anchor.y() + anchor.height();
    int x = anchor.x();
    int y = anchorBottom + gap;
    if (visible) {
        const int left = visible->x() + margin;
        const int right = visible->x() + visible->width() - margin;
        const int top = visible->y() + margin;
        const int bottom = visible->y() + visible->height() - margin;
        // The left limit is applied last, so a menu too wide for the area keeps its left edge
        // inside.
        x = std::max(left, std::min(x, right - size.width()));
        if (y + size.height() > bottom)
            y = anchorTop - gap - size.height();
        y = std::min(bottom - size.height(), std::max(y, top));
    }
    return QPoint(x, y);
}

// The frame is in the control's own coordinates and only its corner is mapped to the screen.
// Callers check first that the control still exists.
QRect FloatingMenuAnchor::anchorRect() const
{
    const QRect frame = m_frame ? m_frame() : m_control->rect();
    return QRect(m_control->mapToGlobal(frame.topLeft()), frame.size());
}

std::optional<QRect> FloatingMenuAnchor::visibleArea() const
{
    if (QScreen *screen = m_control->screen())
        return screen->availableGeometry();
    return std::nullopt;
}

void FloatingMenuAnchor::show()
{
    if (m_panel || !m_control || !m_control->isVisible())
        return;
    m_window = m_control->window();
    m_anchor = anchorRect();

    // The query is cleared before the highlight is set, as the highlight is an index into the
    // filtered rows. A selection that is not among the options falls back to the first row.
    m_model->setQuery(QString());
    m_model->setHighlight(std::max(0, HOption::indexOf(m_options, m_selection)));

    // The list shows the options of this opening; the keys and the height follow what it shows.
    m_shown = m_options;
    m_shownSearchable = m_searchable;
    // The panel belongs to the window and is deleted late, so its callbacks may outlive this
    // object and must check the pointer.
    QPointer<FloatingMenuAnchor> self(this);
    m_width = panelWidth(m_options, m_anchor.width());
    auto *panel = new KeyPanel(m_window);
    panel->setCornerRadius(MenuList::cornerRadius);
    auto *list = new MenuList(m_options, m_selection, m_searchable, m_model,
                              [self](const QVariant &value) {
                                  if (self)
                                      self->pick(value);
                              },
                              panel);
    list->setFixedWidth(m_width);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
    panel->onOutsidePress = [self](QMouseEvent *event) {
        if (self)
            self->outsidePress(event);
    };
    panel->onHidden = [self] {
        // The desktop closed the popup (or we did): either way the menu is over.
        if (self && self->m_panel)
            self->dismiss();
    };
    m_panel = panel;
    m_list = list;
    panel->setFixedSize(m_width, menuHeight());
    place();
    panel->installEventFilter(this);
    if (QLineEdit *search = list->searchField())
        search->installEventFilter(this);
    panel->show();

    m_connections << connect(m_model, &MenuModel::queryChanged, this, &FloatingMenuAnchor::queryChanged);
    m_connections << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                             [this](Qt::ApplicationState state) {
                                 if (state != Qt::ApplicationActive)
                                     dismiss();
                             });
    // The panel stands at a fixed screen position, so a window that moves or resizes has to end
    // the menu.
    m_window->installEventFilter(this);
}

void FloatingMenuAnchor::place()
{
    if (m_panel)
        m_panel->move(position(m_anchor, m_panel->size(), visibleArea()));
}

void FloatingMenuAnchor::queryChanged()
{
    if (!m_panel)
        return;
    m_model->setHighlight(0);
    // The control's rectangle of the opening, so a shrinking menu stays where it was placed.
    m_panel->setFixedSize(m_width, menuHeight());
    place();
}

void FloatingMenuAnchor::close()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // The closed list and its rows, deleted on the next turn, stop listening now.
    m_model->disconnect();
    if (m_window)
        m_window->removeEventFilter(this);
    // m_panel is cleared before hide(), because hiding can call onHidden, which would start a
    // second dismissal. Deletion is deferred since this may run inside an event or callback of the
    // panel itself.
    if (KeyPanel *panel = m_panel) {
        m_panel = nullptr;
        m_list = nullptr;
        panel->removeEventFilter(this);
        panel->onOutsidePress = nullptr;
        panel->onHidden = nullptr;
        panel->hide();
        panel->deleteLater();
        // The window is activated only while the application is active; otherwise closing because
        // the user switched away would pull them back.
        if (m_window && QGuiApplication::applicationState() == Qt::ApplicationActive
            && QApplication::activeWindow() != m_window)
            m_window->activateWindow();
    }
    m_window = nullptr;
    m_shown.clear();
}

void FloatingMenuAnchor::dismiss()
{
    close();
    // Queued, so listeners run once the current event is finished and the menu is fully down.
    QMetaObject::invokeMethod(this, &FloatingMenuAnchor::dismissed, Qt::QueuedConnection);
}

void FloatingMenuAnchor::pick(const QVariant &value)
{
    // Sent before the teardown, so listeners hear of the choice ahead of the dismissal.
    emit picked(value);
    dismiss();
}

void FloatingMenuAnchor::outsidePress(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Window and rectangle are taken before dismiss(), which clears m_window. The lookup of the
    // widget comes after it, when the hidden panel no longer covers the spot.
    QPointer<QWidget> window = m_window;
    const QRect anchor = m_control ? anchorRect() : QRect();
    dismiss();
    // A press on the control itself only closes its menu, or the control would open it again.
    QWidget *target = QApplication::widgetAt(global);
    if (!target || (window && target->window() == window && anchor.contains(global)))
        return;
    // Anything else also does its usual work: the press goes on to what lies under it.
    QWidget *top = target->window();
    if (QWindow *handle = top->windowHandle()) {
        const QPointF local = handle->mapFromGlobal(event->globalPosition());
        auto *replay = new QMouseEvent(QEvent::MouseButtonPress, local, local, event->globalPosition(),
                                       event->button(), event->buttons(), event->modifiers());
        QCoreApplication::postEvent(handle, replay);
    }
}

bool FloatingMenuAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_panel) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            dismiss();
        // The window still handles its own events; they are only observed here.
        return false;
    }
    if (event->type() == QEvent::KeyPress && m_panel
        && (watched == m_panel || (m_list && watched == m_list->searchField())))
        return handleKey(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool FloatingMenuAnchor::handleKey(QKeyEvent *event)
{
    const QList<HOption> shown = m_model->filtered(m_shown);
    const int count = int(shown.size());
    const int highlight = m_model->highlight();
    QWidget *focus = m_panel->focusWidget();
    // True when the search field really has the keyboard. Typing and Backspace are then left to
    // it; otherwise they edit the query directly.
    const bool editing = m_list && focus && focus == m_list->searchField() && focus->hasFocus();

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no matching row nothing is picked, yet the key is consumed and the menu stays open.
        if (highlight >= 0 && highlight < count)
            pick(shown[highlight].value);
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Down:
        // Stops at the last row: with 3 rows and highlight 2, min(3, 2) stays 2. With no rows, min
        // gives -1 and max brings it back to 0.
        m_model->setHighlight(std::max(0, std::min(highlight + 1, count - 1)));
        return true;
    case Qt::Key_Up:
        m_model->setHighlight(std::max(highlight - 1, 0));
        return true;
    case Qt::Key_Backspace:
        if (editing)
            return false;
        if (m_shownSearchable) {
            QString query = m_model->query();
            query.chop(1);
            m_model->setQuery(query);
            // A new query changes the rows, so the old index could name another option.
            m_model->setHighlight(0);
        }
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Focus moves on in the control's window as if the menu had not been there.
        QPointer<QWidget> window = m_window;
        dismiss();
        if (window) {
            QWidget *receiver = window->focusWidget() ? window->focusWidget() : window.data();
            QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, event->key(), event->modifiers(),
                                                                event->text()));
        }
        return true;
    }
    default:
        break;
    }
    if (editing)
        return false;
    const Qt::KeyboardModifiers blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    const bool printable = !text.isEmpty()
                           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // Shift is let through, as it only changes the character typed; combinations with Ctrl, Alt or
    // Meta are not taken as text.
    if (m_shownSearchable && !(event->modifiers() & blocking) && printable) {
        m_model->setQuery(m_model->query() + text);
        m_model->setHighlight(0);
        return true;
    }
    return false;
}

} // namespace Orvane
