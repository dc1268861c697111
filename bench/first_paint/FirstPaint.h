#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Prints "painted" once the first frame of `window` has been painted, then quits: the paint
// events of one frame are delivered together, so a call queued behind the first one runs after
// the whole frame.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget &window) : QObject(&window), m_window(&window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window) {
                m_seen = true;
                QTimer::singleShot(0, qApp, [window = m_window] {
                    // A check that a start-up change keeps the look: the first frame as a PNG.
                    const QString shot = qEnvironmentVariable("ORVANE_FIRST_PAINT_SHOT");
                    if (!shot.isEmpty())
                        window->grab().save(shot);
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};
