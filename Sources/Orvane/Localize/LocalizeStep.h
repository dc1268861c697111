#pragma once

#include <QWidget>

namespace Orvane {

class LocalizeStepModal;

// One step's content inside the step modal; redrawn from the store on every refresh.
class LocalizeStep : public QWidget {
    Q_OBJECT

public:
    LocalizeStep(LocalizeStepModal &modal, QWidget *parent);
    virtual void refresh() = 0;

protected:
    LocalizeStepModal &m_modal;
};

} // namespace Orvane
