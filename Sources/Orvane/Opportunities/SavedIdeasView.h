/*
 * Declares the saved ideas page, which reads and edits the list held by AppState.
 */
#pragma once

#include "Kit/PageScroll.h"
#include "Opportunities/ValidateAction.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace Orvane {

class AppState;
class EmptyState;

// "Saved Ideas": the kept ideas with their notes.
class SavedIdeasView final : public PageScroll {
    Q_OBJECT

public:
    SavedIdeasView(AppState &state, ValidateAction validate, QWidget *parent = nullptr);

private:
    void render();

    // Becomes null once the state is destroyed.
    QPointer<AppState> m_state;
    ValidateAction m_validate;
    EmptyState *m_empty;
    QWidget *m_rows;
    // Ids in the order last drawn; render() compares against it before rebuilding.
    QList<QUuid> m_shownIDs;
};

} // namespace Orvane
