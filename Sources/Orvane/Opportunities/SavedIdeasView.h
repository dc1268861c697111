#pragma once

#include "EngineAPI/OpportunitiesAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"
#include "Opportunities/ValidateAction.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace Orvane {

class AppDetailStore;
class AppState;
class AsyncButton;
class EmptyState;
class HDropdown;
class HField;
class HSegmented;
class NicheStore;
class NoticeBanner;
class SectionPage;
class ThemedLabel;
class ValidateStore;

// "Saved Ideas": the kept ideas with their notes.
class SavedIdeasView final : public PageScroll {
    Q_OBJECT

public:
    SavedIdeasView(AppState &state, ValidateAction validate, QWidget *parent = nullptr);

private:
    void render();

    QPointer<AppState> m_state;
    ValidateAction m_validate;
    EmptyState *m_empty;
    QWidget *m_rows;
    QList<QUuid> m_shownIDs;
};

} // namespace Orvane
