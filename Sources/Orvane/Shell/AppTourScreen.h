#pragma once

#include "State/TourStop.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;
class RootView;
class TourOverlay;

// The guided tour: the real main view on a throw-away demo state, moved from stop to stop, with
// the tour's overlay pointing at each stop's target. The user's own state is not shown; the
// main view takes no clicks while the tour runs.
class AppTourScreen final : public QWidget {
    Q_OBJECT

public:
    using DemoFactory = std::function<std::unique_ptr<AppState>()>;

    // No factory: the tour's own sample world.
    AppTourScreen(DemoFactory makeDemo, std::function<void()> finish, QWidget *parent = nullptr);
    ~AppTourScreen() override;

    // Enters a stop; a position outside the tour does nothing.
    void go(int index);
    // Measures the stop's target again (ten times a second while shown).
    void measure();
    // Scrolls the stop's target into view, when the stop is still the current one.
    void reveal(int index);

    int index() const { return m_index; }
    std::optional<QRectF> highlight() const { return m_highlight; }
    AppState *demo() const { return m_demo.get(); }
    RootView *rootView() const { return m_rootView; }
    TourOverlay *overlay() const { return m_overlay; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void next();
    void end();

    std::function<void()> m_finish;
    std::unique_ptr<AppState> m_demo;
    RootView *m_rootView = nullptr;
    TourOverlay *m_overlay = nullptr;
    QTimer m_tick;
    QMetaObject::Connection m_focusFollow;
    int m_index = -1;
    bool m_started = false;
    std::optional<QRectF> m_highlight;
};

} // namespace Orvane
