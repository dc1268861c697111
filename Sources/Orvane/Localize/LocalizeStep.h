#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class ChangeCard;
class FlowLayout;
class HButton;
class HField;
class LocalizeStepModal;
class ThemedLabel;
class TranslationEditor;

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
