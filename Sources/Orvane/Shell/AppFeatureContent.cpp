/*
 * Creates the widget that fills the window for a route, and the full-area states and detail sheet
 * that go with it. A single switch maps routes to screens, and routes that are not ready share the
 * same empty state with a coming-soon title. Most screens need only the state and a parent, while
 * settings also gets the shared updater and the running version. Nothing is cached here: each call
 * makes a new widget and passes the given parent to it.
 */
#include "Shell/AppFeatureContent.h"

#include "AppResearch/ResearchPage.h"
#include "ChatScreen/ChatView.h"
#include "Competitors/CompetitorsSection.h"
#include "Keywords/KeywordsPage.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Opportunities/AppDetailSheet.h"
#include "Opportunities/OpportunitiesPage.h"
#include "Overview/OverviewView.h"
#include "Reviews/ReviewsView.h"
#include "Settings/IntegrationsView.h"
#include "Settings/SettingsView.h"
#include "Shell/AppUpdater.h"
#include "State/AppState.h"
#include "Storage/AppVersion.h"
#include "Tasks/ScheduledTasksView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// A page on the theme's background.
class Page final : public QWidget {
public:
    // Asks for a repaint when the theme changes, since the background colour is looked up during
    // painting.
    explicit Page(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::shared().color(Theme::background));
    }
};

QString comingSoonTitle(Route route)
{
    return route.title() + QStringLiteral(" is coming soon");
}

} // namespace

QWidget *AppFeatureContent::make(Route route, AppState &state, QWidget *parent)
{
    // The switch has no default case, so a compiler that checks enum switches can point out a
    // route added without a screen.
    switch (Route::Value(route)) {
    case Route::Analytics:
    case Route::Ads:
        // The empty action title and action leave this state without a button title or anything to
        // run.
        return emptyState(Icon::Clock, comingSoonTitle(route),
                          QStringLiteral("This feature will be available in a future update."), {},
                          {}, parent);
    case Route::Keywords:
        return new KeywordsPage(state, parent);
    case Route::Competitors:
        return new CompetitorsSection(state, parent);
    case Route::Settings: {
        SettingsView::Options options;
        // The controls capture the shared updater by reference, so it must outlive the settings
        // screen that keeps them.
        options.updater = UpdaterControls::of(AppUpdater::shared());
        // Without a current version the label stays unset, and the updates card then reads "Orvane
        // Development build".
        if (const std::optional<AppVersion> version = AppVersion::current())
            options.versionLabel = version->label();
        return new SettingsView(state, std::move(options), parent);
    }
    case Route::Integrations:
        return new IntegrationsView(state, parent);
    case Route::Research:
        return new ResearchPage(state, parent);
    case Route::Opportunities:
        return new OpportunitiesPage(state, parent);
    case Route::ScheduledTasks:
        return new ScheduledTasksView(state, parent);
    case Route::Overview:
        return new OverviewView(state, parent);
    case Route::Chat:
        return new ChatView(state, parent);
    case Route::Reviews:
        return new ReviewsView(state, {}, parent);
    }
    // Every route has its screen above, as the shell's tests check.
    Q_ASSERT_X(false, "AppFeatureContent::make", "a route without a screen");
    // Where assertions are compiled out, an unmatched route ends here and yields a blank themed
    // page, so the caller still gets a widget and not null.
    return new Page(parent);
}

QWidget *AppFeatureContent::emptyState(Icon symbol, const QString &title, const QString &message,
                                       const QString &actionTitle, std::function<void()> action,
                                       QWidget *parent)
{
    EmptyState::Content content;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    // An empty title leaves the optional unset instead of holding an empty string, so "no action"
    // and "an action with a blank name" stay distinct. The action itself is passed on either way.
    if (!actionTitle.isEmpty())
        content.actionTitle = actionTitle;
    content.action = std::move(action);
    // The themed page is the outer widget and the empty state lies inside it without margins, so
    // the background covers the whole area.
    auto *page = new Page(parent);
    page->setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *state = new EmptyState(std::move(content), page);
    state->titleLabel()->setObjectName(QStringLiteral("title"));
    layout->addWidget(state);
    return page;
}

QDialog *AppFeatureContent::appDetailSheet(std::int64_t appID, AppState &state, QWidget *parent)
{
    return new AppDetailSheet(state, appID, parent);
}

} // namespace Orvane
