/*
 * Fills a dropdown from the store's candidates and keeps one chosen id in step with it. Showing
 * the widget starts a load and hiding it cancels one. Each finished load comes back through the
 * store's changed signal to render(), which rebuilds the options and settles the id against them.
 * A pick and a correction both emit appIDChanged, while setAppID() changes the id without a
 * signal.
 */
#include "AppWidgets/AppPicker.h"

#include "Kit/HDropdown.h"
#include "State/AppState.h"

#include <QBoxLayout>

namespace Orvane {

std::optional<std::int64_t> AppPicker::reconciled(std::optional<std::int64_t> appID, const QList<SavedApp> &candidates,
                                                  std::optional<std::int64_t> selectedAppID)
{
    // With candidates 5 and 7 and selected app 9, id 7 stays 7, while id 3 or none gives 9;
    // without a selected app, id 3 gives 5.
    if (appID) {
        for (const SavedApp &app : candidates) {
            if (app.id == *appID)
                return appID;
        }
    }
    if (selectedAppID)
        return selectedAppID;
    if (!candidates.isEmpty())
        return candidates.constFirst().id;
    return std::nullopt;
}

AppPicker::AppPicker(AppState &state, std::optional<std::int64_t> appID, bool includeCompetitors, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new AppPickerStore(state, includeCompetitors, this)), m_appID(appID)
{
    m_dropdown = new HDropdown(QString(), {}, QStringLiteral("Choose an app"), width, std::nullopt, false);
    if (appID)
        m_dropdown->setSelection(QVariant::fromValue(qint64(*appID)));
    connect(m_dropdown, &HDropdown::activated, this, [this](const QVariant &value) {
        const std::optional<std::int64_t> id = value.isValid() ? std::optional<std::int64_t>(value.toLongLong()) : std::nullopt;
        if (id == m_appID)
            return;
        m_appID = id;
        emit appIDChanged(m_appID);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dropdown);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    const auto reread = [this] {
        // A hidden picker can skip the change, because showEvent() loads afresh.
        if (isVisible())
            m_store->follow();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
    connect(m_store, &AppPickerStore::changed, this, &AppPicker::render);
}

void AppPicker::setAppID(std::optional<std::int64_t> id)
{
    // Set before the dropdown, so the activated handler would find the id equal and stop if the
    // selection reported back.
    m_appID = id;
    m_dropdown->setSelection(id ? QVariant::fromValue(qint64(*id)) : QVariant());
}

void AppPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->load();
}

void AppPicker::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store->cancel();
}

void AppPicker::render()
{
    const QList<SavedApp> &candidates = m_store->candidateApps();
    QList<HOption> options;
    for (const SavedApp &app : candidates)
        options.append({QVariant::fromValue(qint64(app.id)), app.name, HOption::Icon::fromApp(app.icon)});
    m_dropdown->setOptions(options);
    const std::optional<std::int64_t> id =
        reconciled(m_appID, candidates, m_state ? m_state->selectedAppID() : std::nullopt);
    // Compared before setAppID() overwrites the old id; that call runs even without a change, to
    // select again among the replaced options.
    const bool changed = id != m_appID;
    setAppID(id);
    if (changed)
        emit appIDChanged(m_appID);
}

} // namespace Orvane
