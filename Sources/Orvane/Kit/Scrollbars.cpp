#include "Kit/Scrollbars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

namespace Orvane::Scrollbars {

namespace {

// Adjusts each scroll area as it is polished, which happens before it is first shown.
class Adjuster final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched)) {
                area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                area->setFrameShape(QFrame::NoFrame);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void install(QApplication &app)
{
    static Adjuster *adjuster = nullptr;
    if (adjuster)
        return;
    adjuster = new Adjuster(&app);
    app.installEventFilter(adjuster);
}

} // namespace Orvane::Scrollbars
