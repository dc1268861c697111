#include "AppWidgets/AppPicker.h"

#include "Kit/HDropdown.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QSet>

namespace Orvane {

QList<SavedApp> AppPicker::candidates(const QList<SavedApp> &mine, const QList<AppRow> &competitors)
{
    QList<SavedApp> all = mine;
    QSet<std::int64_t> own;
    for (const SavedApp &app : mine)
        own.insert(app.id);
    for (const AppRow &row : competitors) {
        if (own.contains(row.id))
            continue;
        all.append(SavedApp{row.id, row.name, row.developer, row.icon, std::nullopt});
    }
    return all;
}

std::optional<std::int64_t> AppPicker::reconciled(std::optional<std::int64_t> appID, const QList<SavedApp> &candidates,
                                                  std::optional<std::int64_t> selectedAppID)
{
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

AppPicker::LoadKey AppPicker::loadKey(const AppState &state)
{
    return {state.navigation().storefront(), state.myApps().size()};
}

AppPicker::AppPicker(AppState &state, std::optional<std::int64_t> appID, bool includeCompetitors, QWidget *parent)
    : QWidget(parent), m_state(&state), m_appID(appID), m_includeCompetitors(includeCompetitors)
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
        if (m_state && isVisible() && m_loader.key() != loadKey(*m_state))
            reload();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
}

void AppPicker::setAppID(std::optional<std::int64_t> id)
{
    m_appID = id;
    m_dropdown->setSelection(id ? QVariant::fromValue(qint64(*id)) : QVariant());
}

void AppPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_state)
        reload();
}

void AppPicker::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_loader.cancel();
}

void AppPicker::reload()
{
    QPointer<AppState> state = m_state;
    const QList<SavedApp> mine = state->myApps();
    const bool includeCompetitors = m_includeCompetitors;
    m_loader.run(
        loadKey(*state),
        [state, mine, includeCompetitors](LoadKey, CancellationToken) { return load(state, mine, includeCompetitors); },
        [this](QList<SavedApp> candidates) { apply(std::move(candidates)); });
}

QCoro::Task<QList<SavedApp>> AppPicker::load(QPointer<AppState> state, QList<SavedApp> mine, bool includeCompetitors)
{
    if (!includeCompetitors || !state)
        co_return mine;
    // A failed lookup still offers the user's own apps, without a word about it.
    try {
        const QList<std::int64_t> ids = co_await state->requests().competitorIDs();
        if (!state)
            co_return mine;
        const QList<AppRow> rows = co_await state->requests().appRows(ids);
        co_return candidates(mine, rows);
    } catch (const std::exception &) {
        co_return mine;
    }
}

void AppPicker::apply(QList<SavedApp> candidates)
{
    ++m_loads;
    m_candidates = std::move(candidates);
    QList<HOption> options;
    for (const SavedApp &app : std::as_const(m_candidates))
        options.append({QVariant::fromValue(qint64(app.id)), app.name, HOption::Icon::fromApp(app.icon)});
    m_dropdown->setOptions(options);
    const std::optional<std::int64_t> id =
        reconciled(m_appID, m_candidates, m_state ? m_state->selectedAppID() : std::nullopt);
    const bool changed = id != m_appID;
    setAppID(id);
    if (changed)
        emit appIDChanged(m_appID);
}

} // namespace Orvane
