/*
 * Loads the store listing of one app, turns it into label and value rows, and adds the app to the
 * competitors or to the user's own apps. load() runs fetchListing() through the loader, keeps the
 * answer in m_listing, and reports an error when the app was not found; facts() and storeURL()
 * read that kept listing. The two add actions run as coroutines that report their outcome through
 * the toast signal rather than through the loader.
 */
#include "Opportunities/AppDetailStore.h"

#include "AppWidgets/ScreenText.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QUrl>

namespace Orvane {

using namespace ScreenText;

namespace {

// A storefront that does not list the app answers as one without details, so the sheet words
// it by itself; every other failure stays what it is.
QCoro::Task<ResearchAPI::Listing> fetchListing(EngineRequests::SenderRef engine, std::int64_t id, QString country,
                                               CancellationToken token)
{
    ResearchAPI::ListingRequest request{id, country, std::nullopt};
    try {
        QCoro::Task<ResearchAPI::Listing> reading = engine.call(ResearchAPI::listing, request, token);
        ResearchAPI::Listing listing = co_await reading;
        co_return listing;
    } catch (...) {
        // Other failures are rethrown with their original type, so the loader can still report
        // them as they are.
        if (!ResearchAPI::isAppNotFound(std::current_exception()))
            throw;
    }
    // Reached after a not-found answer. The empty listing lets load() finish normally and word the
    // message with the storefront's name.
    co_return ResearchAPI::Listing{};
}

} // namespace

AppDetailStore::AppDetailStore(AppState &state, std::int64_t appID, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_appID(appID),
      m_engine(state.requests().sender()),
      m_notifier(this, [this] { emit changed(); })
{
}

Completion<> AppDetailStore::load()
{
    if (!m_state)
        return Completion<>::done();
    // Read once, so the request and the message name the same storefront even if the user switches
    // while the answer is on its way.
    const QString country = m_state->navigation().storefront();
    EngineRequests::SenderRef engine = m_engine;
    return m_loader.run(
        m_appID,
        [engine, country](std::int64_t id, CancellationToken token) { return fetchListing(engine, id, country, token); },
        [this, country](ResearchAPI::Listing listing) {
            // Taken before the move on the next line, after which the local listing should no
            // longer be read.
            const bool found = listing.found;
            m_listing = std::move(listing);
            // The listing is kept even when nothing was found, so a filled m_listing does not
            // prove that the app has details; its found flag does.
            if (!found)
                m_loader.report(QStringLiteral("No details came back for this app. It may not be available in ")
                                + Storefronts::name(country) + u'.');
        });
}

// Gives nothing before a load has finished, when the listing has no address, or when the address
// fails isStoreURL().
std::optional<QUrl> AppDetailStore::storeURL() const
{
    if (!m_listing || !m_listing->url)
        return std::nullopt;
    const QUrl url(*m_listing->url, QUrl::StrictMode);
    return isStoreURL(url) ? std::optional(url) : std::nullopt;
}

// Hosts are compared whole, so a longer name that merely contains or ends with one of these two is
// refused. User info is refused too, since text before an @ can pass for the host at a glance.
bool AppDetailStore::isStoreURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("apps.apple.com") || host == QLatin1String("itunes.apple.com");
}

QList<AppDetailStore::Fact> AppDetailStore::facts() const
{
    if (!m_listing)
        return {};
    const ResearchAPI::Listing &app = *m_listing;
    auto orMissing = [](const std::optional<QString> &text) { return text.value_or(Format::missing()); };
    // One decimal, then the count: 4.56 shows as 4.6, followed by the compact count in brackets. A
    // missing rating still shows its count.
    const QString rating = (app.rating ? QString::asprintf("%.1f", *app.rating) : Format::missing())
                           + QStringLiteral(" (") + Format::compact(app.ratingCount) + u')';
    // The humanised text can be empty even when a model is present, which is why the row below
    // tests it again.
    QString model = app.monetizationModel ? humanised(*app.monetizationModel) : Format::missing();
    // Bytes are divided by 1024 * 1024, as a double to keep fractions: 157286400 bytes give 150
    // MB.
    const QString size = app.sizeBytes ? Format::compact(*app.sizeBytes / 1048576.0) + QStringLiteral(" MB")
                                       : Format::missing();
    // Updated prefers the date, then the engine's day count if it passes as an integer, then the
    // missing mark. The order here is the order of the returned list.
    return {
        {QStringLiteral("Rating"), rating},
        {QStringLiteral("Price"), Format::price(app.price, app.currency, app.free)},
        {QStringLiteral("Category"), orMissing(app.category)},
        {QStringLiteral("Version"), orMissing(app.version)},
        {QStringLiteral("Updated"),
         app.lastUpdated ? Format::updateAge(app.lastUpdated, QDateTime::currentDateTime())
                         : (checkedInteger(app.daysSinceUpdate) ? Format::days(app.daysSinceUpdate) : Format::missing())},
        {QStringLiteral("Released"), app.released ? Format::abbreviatedDate(*app.released) : Format::missing()},
        {QStringLiteral("Languages"), orMissing(app.languages)},
        {QStringLiteral("Size"), size},
        {QStringLiteral("Age rating"), orMissing(app.contentRating)},
        {QStringLiteral("Requires iOS"), orMissing(app.minimumOS)},
        {QStringLiteral("Monetization"), model.isEmpty() ? Format::missing() : model},
        {QStringLiteral("App ID"), QString::number(m_appID)},
    };
}

Completion<> AppDetailStore::trackCompetitor()
{
    return Async::completionOf(trackingCompetitor());
}

QCoro::Task<> AppDetailStore::trackingCompetitor()
{
    // The store can be destroyed while the coroutine waits, so everything needed afterwards is
    // held in locals and self is tested before a signal is emitted.
    QPointer<AppDetailStore> self = this;
    QPointer<AppState> state = m_state;
    const std::int64_t id = m_appID;
    try {
        if (state) {
            QCoro::Task<> adding = state->requests().addCompetitor(id);
            co_await adding;
        }
        if (self)
            emit self->toast(QStringLiteral("Added to competitors."), false);
    } catch (...) {
        // The true flag marks the toast as a failure. The exception ends here and is not passed on
        // to whoever awaits the completion.
        if (self)
            emit self->toast(UserFacingError::describe(std::current_exception()), true);
    }
}

Completion<> AppDetailStore::addMyApp()
{
    return Async::completionOf(addingMyApp());
}

QCoro::Task<> AppDetailStore::addingMyApp()
{
    // Same guard as in trackingCompetitor(): after the wait, the members may be gone and self
    // tells whether they are.
    QPointer<AppDetailStore> self = this;
    QPointer<AppState> state = m_state;
    const std::int64_t id = m_appID;
    try {
        if (state) {
            const Completion<> adding = state->requests().accounts().addMyApp(id);
            co_await adding;
        }
        if (self)
            emit self->toast(QStringLiteral("Added to your apps."), false);
    } catch (...) {
        if (self)
            emit self->toast(UserFacingError::describe(std::current_exception()), true);
    }
}

} // namespace Orvane
