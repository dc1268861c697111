/*
 * Keeps the chosen tab in the settings and nowhere else, so tab() reads the stored text anew on
 * each call. Changes to the settings, to the storefront and to the app list all lead to one
 * changed() signal, after which the owner asks for the tab and the subtitle again.
 */
#include "Competitors/CompetitorsPageStore.h"

#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/Storefronts.h"

namespace Orvane {

namespace {

const QString tabKey = QStringLiteral("competitorsTab");

} // namespace

CompetitorsPageStore::CompetitorsPageStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_defaults(state.defaults()),
      m_notifier(this, [this] { emit changed(); })
{
    // No key is checked, so a write to another setting also leads to a redraw.
    connect(m_defaults.get(), &UserDefaults::changed, this, [this] { m_notifier.notify(); });
    const auto redraw = [this] {
        m_notifier.notify();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, redraw);
    connect(&state, &AppState::appsChanged, this, redraw);
}

CompetitorsTab CompetitorsPageStore::tab() const
{
    const std::optional<JSONValue> stored = m_defaults->value(tabKey);
    return CompetitorsTab::fromStored(stored ? stored->string() : std::nullopt);
}

void CompetitorsPageStore::setTab(CompetitorsTab tab)
{
    // An equal stored value ends here without a write or a notice. With nothing stored, even
    // Watchlist is written, though tab() already reads as that.
    const std::optional<JSONValue> stored = m_defaults->value(tabKey);
    if (stored && stored->string() == tab.rawValue())
        return;
    m_defaults->set(tabKey, JSONValue(tab.rawValue()));
    m_notifier.notify();
}

void CompetitorsPageStore::appeared()
{
    // Changes is not among the offered tabs, so leaving it stored would select a tab that the row
    // does not have.
    const std::optional<JSONValue> stored = m_defaults->value(tabKey);
    if (stored && stored->string() == CompetitorsTab(CompetitorsTab::Changes).rawValue())
        setTab(CompetitorsTab::Watchlist);
}

QString CompetitorsPageStore::subtitle() const
{
    // The guarded pointer is null once the state is gone; the subtitle is then empty.
    if (!m_state)
        return {};
    const std::optional<SavedApp> app = m_state->selectedApp();
    return subtitle(tab(), m_state->navigation().storefront(),
                    app ? std::optional(app->name) : std::nullopt);
}

QString CompetitorsPageStore::subtitle(CompetitorsTab tab, const QString &storefront,
                                       const std::optional<QString> &appName)
{
    switch (tab) {
    case CompetitorsTab::Watchlist:
        return QStringLiteral("Apps you track in ") + Storefronts::name(storefront)
               + QStringLiteral(". Sync regularly to see changes over time.");
    case CompetitorsTab::Compare:
        return QStringLiteral("Where ") + appName.value_or(QStringLiteral("your app"))
               + QStringLiteral(" leads and lags against your tracked apps.");
    case CompetitorsTab::Changes:
        return QStringLiteral("What competitors changed, and whose ratings are growing fastest.");
    case CompetitorsTab::Overlap:
        return QStringLiteral("Which words each app uses in its title and subtitle, ranked by "
                              "search demand and competition.");
    }
    // Each enumerator returns above; this covers a value outside the enum.
    return {};
}

} // namespace Orvane
