/*
 * Builds a heading once and, under it, a lower part that setContent swaps between placeholder
 * rows, a notice and a list of suggestions. The last suggestions and loaded flag are remembered in
 * m_shown, and the lower part is rebuilt only when they differ; busy keywords change no more than
 * the buttons' text and enabled state. A click on a track button runs m_actions.track, and the
 * list itself changes only through the next setContent.
 */
#include "Tracking/TrackingEmptyState.h"

#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "AppWidgets/VolumeCell.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

} // namespace

TrackingEmptyState::TrackingEmptyState(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Theme::metrics().spacing.xl);
    auto *heading = new QWidget(this);
    auto *lines = new QVBoxLayout(heading);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(Theme::metrics().spacing.s);
    auto *title = new ThemedLabel(QStringLiteral("Track where you show up in search"),
                                  Fonts::system(Theme::metrics().font.headline, QFont::DemiBold),
                                  Theme::foreground, heading);
    title->setAlignment(Qt::AlignHCenter);
    auto *message =
        new ThemedLabel(QStringLiteral("Pick short phrases people type into the App Store."),
                        Fonts::system(Theme::metrics().font.body), Theme::secondary, heading);
    message->setAlignment(Qt::AlignHCenter);
    lines->addWidget(title);
    lines->addWidget(message);
    m_column->addWidget(heading);
    // m_shown is still empty here, so this call builds the placeholder although its arguments
    // carry nothing.
    setContent({}, false, {});
}

void TrackingEmptyState::setContent(const QList<TrackingSuggestion> &suggestions, bool suggestionsLoaded,
                                    const QSet<QString> &busyKeywords)
{
    const bool busy = !busyKeywords.isEmpty();
    const auto shown = std::make_tuple(suggestions, suggestionsLoaded);
    // Busy keywords stay out of this comparison: a call that only marks keywords busy must not
    // delete the buttons whose run caused it.
    if (m_shown != shown) {
        m_shown = shown;
        // The buttons and the no-ideas view go with the old lower part, so the pointers to them
        // are cleared before anything new is built. Deleting the widget also takes it out of
        // m_column.
        delete m_lower;
        m_trackAll = nullptr;
        m_trackButtons.clear();
        m_noIdeas = nullptr;
        // Loading wins over content: suggestions passed with suggestionsLoaded false are not
        // shown.
        if (!suggestionsLoaded) {
            m_shows = Shows::Placeholder;
            m_lower = new SkeletonRows({.count = 6, .icon = false, .columns = 1,
                                        .label = QStringLiteral("Finding keyword ideas"),
                                        .widths = {180, 140, 210, 160, 120, 190}},
                                       this);
        } else if (suggestions.isEmpty()) {
            m_shows = Shows::NoIdeas;
            EmptyState::Content content;
            content.bot = Bot::Tune;
            content.symbol = Icon::TextformatAbc;
            content.title = QStringLiteral("No keyword ideas yet");
            content.message = QStringLiteral("Search for a keyword in Discover, then track the ones you like.");
            content.actionTitle = QStringLiteral("Find keywords");
            content.action = [this] {
                // findKeywords may be left empty, and the button then does nothing; track is
                // called without such a test.
                if (m_actions.findKeywords)
                    m_actions.findKeywords();
            };
            m_noIdeas = new EmptyState(std::move(content), this);
            m_lower = m_noIdeas;
        } else {
            m_shows = Shows::Ideas;
            QStringList all;
            for (const TrackingSuggestion &suggestion : suggestions)
                all.append(suggestion.keyword);
            // Both kinds of button go through here: a row passes a list of one keyword, "Track
            // all" the full list, copied when the rows were built.
            const auto track = [this](QStringList keywords) -> QCoro::Task<> {
                return m_actions.track(std::move(keywords));
            };
            m_trackAll = new AsyncButton(QStringLiteral("Track all"), [track, all] { return track(all); },
                                         HButton::Kind::Primary);
            m_trackAll->setControlSize(ControlSize::Small);
            auto *rows = new QWidget;
            auto *list = new QVBoxLayout(rows);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(0);
            for (const TrackingSuggestion &suggestion : suggestions) {
                auto *row = new QWidget(rows);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, Theme::metrics().spacing.m, 0,
                                         Theme::metrics().spacing.m);
                line->setSpacing(Theme::metrics().spacing.l);
                line->addWidget(new ThemedLabel(
                    suggestion.keyword, Fonts::system(Theme::metrics().font.body, QFont::Medium),
                    Theme::foreground, row));
                line->addStretch(1);
                line->addWidget(new VolumeCell(suggestion.volume, row));
                auto *button = new AsyncButton(
                    QStringLiteral("Track"), [track, keyword = suggestion.keyword] { return track({keyword}); },
                    HButton::Kind::Secondary, row);
                button->setControlSize(ControlSize::Small);
                // The button's text changes while tracking, so the keyword is kept as a property
                // for the update loop at the end to read.
                button->setProperty("keyword", suggestion.keyword);
                line->addWidget(button);
                m_trackButtons.append(button);
                list->addWidget(row);
                list->addWidget(new SettingDivider(rows));
            }
            m_lower = new Panel(std::nullopt, m_trackAll, false, rows, this);
        }
        m_column->addWidget(m_lower);
    }
    // From here on the code runs on each call, rebuilt or not. Outside the ideas list m_trackAll
    // is null and m_trackButtons empty, so nothing happens.
    if (m_trackAll)
        m_trackAll->setEnabled(!busy);
    // With busyKeywords holding just "photo editor", that row reads "Tracking…" and the others
    // "Track", yet all are disabled. Once the set is empty, all are enabled again.
    for (AsyncButton *button : m_trackButtons) {
        const QString keyword = button->property("keyword").toString();
        button->setText(busyKeywords.contains(keyword) ? QStringLiteral("Tracking\u2026") : QStringLiteral("Track"));
        button->setEnabled(!busy);
    }
}

} // namespace Orvane
