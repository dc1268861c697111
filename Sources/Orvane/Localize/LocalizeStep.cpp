/*
 * Holds the constructor of the base class that the three step views share, which ties a step to
 * the modal it reads from.
 */
#include "Localize/LocalizeStep.h"

#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppIcon.h"
#include "Kit/AsyncButton.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/InlineEmpty.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Localize/LocalizeStepParts.h"
#include "Localize/LocalizeView.h"
#include "Localize/TranslationEditor.h"
#include "State/AppState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;
using namespace LocalizeStepParts;

// Only a reference is kept, so the modal must outlive the step; its destructor deletes the step
// first for that reason. Nothing is drawn here, as refresh() is pure virtual at this point: the
// modal calls it once the step is built.
LocalizeStep::LocalizeStep(LocalizeStepModal &modal, QWidget *parent) : QWidget(parent), m_modal(modal) {}

} // namespace Orvane
