#pragma once

#include "Kit/HOption.h"
#include "Kit/KeyPanel.h"
#include "Kit/MenuList.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace Orvane {

class KeyPanel;
class MenuList;
class MenuModel;

// The pop-up menu of one control: a panel under it with the list, its keys and outside clicks,
// closed by a pick, Escape, Tab, an outside click, the app going inactive or the window moving
// or resizing. `picked` reports a choice; `dismissed` follows any close one event-loop turn later.
class FloatingMenuAnchor final : public QObject {
    Q_OBJECT

public:
    static constexpr int gap = 6;
    static constexpr int margin = 6;
    static constexpr int minimumWidth = 200;
    static constexpr int maximumWidth = 420;
    static constexpr int titleAllowance = 64;

    // `frame` gives the control's visible frame in its own coordinates.
    FloatingMenuAnchor(QWidget *control, std::function<QRect()> frame);
    ~FloatingMenuAnchor() override;

    void setOptions(QList<HOption> options) { m_options = std::move(options); }
    const QList<HOption> &options() const { return m_options; }
    void setSelection(const QVariant &value) { m_selection = value; }
    void setSearchable(bool searchable) { m_searchable = searchable; }
    bool isSearchable() const { return m_searchable; }

    bool isOpen() const { return m_panel != nullptr; }
    KeyPanel *panel() const { return m_panel; }
    MenuList *list() const { return m_list; }
    MenuModel *model() const { return m_model; }

    // Opens the panel unless one is open or the control is not shown.
    void show();
    // Closes at once, any number of times.
    void close();
    // Closes, then reports `dismissed` on the next turn of the event loop.
    void dismiss();
    void pick(const QVariant &value);

    // The panel's height for the options the query leaves of those shown.
    int menuHeight() const;
    // While open, the options and the search field of this opening: new options from the
    // control wait for the next one, so a key never picks a row other than the one highlighted.
    const QList<HOption> &shownOptions() const;
    bool shownSearchable() const;
    static int menuHeight(int shown, bool searchable);
    // The panel's width: the widest title plus room for icon and check mark, within 200 and
    // 420, and never narrower than the control.
    static int panelWidth(const QList<HOption> &options, int anchorWidth);
    // Where the panel of `size` goes for a control at `anchor` (global coordinates) on a
    // screen whose usable area is `visible`: under the control, left edges aligned, kept 6
    // from the screen's edges, flipped above the control when it would reach the bottom
    // margin. The left and the bottom margins win on a screen too small for the panel.
    static QPoint position(const QRect &anchor, QSize size, const std::optional<QRect> &visible);

signals:
    void picked(const QVariant &value);
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void outsidePress(QMouseEvent *event);
    void queryChanged();
    void place();
    QRect anchorRect() const;
    std::optional<QRect> visibleArea() const;

    QPointer<QWidget> m_control;
    std::function<QRect()> m_frame;
    QList<HOption> m_options;
    QVariant m_selection;
    bool m_searchable = false;
    MenuModel *m_model;
    QPointer<KeyPanel> m_panel;
    QPointer<MenuList> m_list;
    QPointer<QWidget> m_window;
    QRect m_anchor;
    int m_width = 0;
    QList<QMetaObject::Connection> m_connections;
    QList<HOption> m_shown;
    bool m_shownSearchable = false;
};

} // namespace Orvane
