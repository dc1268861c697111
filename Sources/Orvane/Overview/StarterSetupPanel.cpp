/*
 * Builds the set-up panel for a freshly added app and keeps it in step with its store. The
 * constructor lays out a skeleton, two tick columns, an error line and the start button, then
 * draws once and starts the load. The suggestions, picks and save state live in the store, and
 * render() reads them back and brings the widgets into line. A tick goes from checkbox to
 * setPicked, to the store, and back through render(). Store signals and theme changes lead to the
 * same render(), and a finished save also runs the owner's callback.
 */
#include "Overview/StarterSetupPanel.h"

#include "AppWidgets/ViewParts.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppNameCell.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/LoadFailed.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

// The app is moved into the store, so the parameter must not be read afterwards; the panel's title
// takes the name from m_store->app(). The store is a child of this widget and is destroyed with
// it.
StarterSetupPanel::StarterSetupPanel(AppState &state, SavedApp app, std::function<void()> done, QWidget *parent)
    : QWidget(parent), m_store(new StarterSetupStore(state, std::move(app), this)), m_done(std::move(done))
{
    const auto &spacing = Theme::metrics().spacing;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing.l);
    auto *intro =
        new ThemedLabel(QStringLiteral("Pick competitors and keywords to track. You can change these any time."),
                        textFont(TextRole::body), Theme::secondary);
    intro->setWordWrap(true);
    column->addWidget(intro);

    // The skeleton and m_columns share one place in the layout: render() shows the first while the
    // store is loading and the second otherwise.
    m_skeleton = new QWidget;
    auto *waiting = new QVBoxLayout(m_skeleton);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(spacing.l);
    waiting->addWidget(new BotLoading(Bot::Watch, QStringLiteral("Finding similar apps and keyword ideas\u2026"),
                                      BotMood::Thinking));
    auto *skeletonRow = new QHBoxLayout;
    waiting->addLayout(skeletonRow);
    skeletonRow->setContentsMargins(0, 0, 0, 0);
    skeletonRow->setSpacing(spacing.xxxl);
    skeletonRow->addWidget(new SkeletonRows({4, true, 0, QStringLiteral("Finding similar apps")}), 1);
    skeletonRow->addWidget(new SkeletonText(5, 10), 1);
    column->addWidget(m_skeleton);

    m_columns = new QWidget;
    auto *columns = new QHBoxLayout(m_columns);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(spacing.xxxl);
    // These two inner layouts start empty and are filled by render(). The headings sit outside
    // them, in appSide and keywordSide, so clearing a list for a rebuild leaves its heading in
    // place.
    m_appColumn = new QVBoxLayout;
    m_appColumn->setSpacing(spacing.s);
    m_keywordColumn = new QVBoxLayout;
    m_keywordColumn->setSpacing(spacing.s);
    auto *appSide = new QVBoxLayout;
    appSide->addWidget(new ThemedLabel(QStringLiteral("Competitors"), textFont(TextRole::footnote, QFont::DemiBold),
                                       Theme::foreground));
    appSide->addLayout(m_appColumn);
    appSide->addStretch(1);
    auto *keywordSide = new QVBoxLayout;
    keywordSide->addWidget(
        new ThemedLabel(QStringLiteral("Keywords"), textFont(TextRole::footnote, QFont::DemiBold), Theme::foreground));
    keywordSide->addLayout(m_keywordColumn);
    keywordSide->addStretch(1);
    columns->addLayout(appSide, 1);
    columns->addLayout(keywordSide, 1);
    column->addWidget(m_columns);

    m_errorLabel = new ThemedLabel({}, textFont(TextRole::footnote), Theme::danger);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    // The count of 0 is a placeholder until the first render() sets the title. The click hands
    // save()'s Completion back to the button.
    m_start = new AsyncButton(buttonTitle(0), [this] { return save(); }, AsyncButton::Kind::Primary);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_start);
    column->addLayout(bottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Panel(QStringLiteral("Set up ") + m_store->app().name, nullptr, false, body));
    // The ticks' labels follow the appearance like the kit's text does.
    connect(&Theme::shared(), &Theme::changed, this, [this] { render(); });
    connect(m_store, &StarterSetupStore::changed, this, &StarterSetupPanel::render);
    // Drawn as the suggestions arrive, so a panel no longer loading shows them.
    connect(m_store, &StarterSetupStore::loaded, this, &StarterSetupPanel::render);
    // The callback is copied to a local before it runs. If it destroys the panel, m_done goes too,
    // but the copy being executed stays alive, and no member is touched after it.
    connect(m_store, &StarterSetupStore::saved, this, [this] {
        render();
        if (std::function<void()> done = m_done)
            done();
    });
    // This must follow the construction of every widget above, because render() uses their
    // pointers and the header gives them no initial value. Before the first read has ended the
    // store counts as loading, so this draws the skeleton.
    render();
    load();
}

// Drawing here directly updates the tick and the button's count without waiting for the store's
// changed(), which comes once per turn. The render also runs when the store finds the value
// unchanged and does not notify.
void StarterSetupPanel::setPicked(std::int64_t appID, bool picked)
{
    m_store->setPicked(appID, picked);
    render();
}

// Keywords have no id, so the text itself is the key, and it must match the suggestion exactly to
// be counted as ticked.
void StarterSetupPanel::setPicked(const QString &keyword, bool picked)
{
    m_store->setPicked(keyword, picked);
    render();
}

// Safe to repeat with the same state: it sets every widget from the store and builds ticks only
// when needed. The references below point into the store, so they show its present lists and sets
// without copying them.
void StarterSetupPanel::render()
{
    const bool loading = m_store->loading();
    const bool saving = m_store->saving();
    const std::optional<QString> error = m_store->error();
    const QList<AppRow> &competitors = m_store->competitors();
    const QStringList &keywords = m_store->keywords();
    const QSet<std::int64_t> &pickedApps = m_store->pickedApps();
    const QSet<QString> &pickedKeywords = m_store->pickedKeywords();
    const std::optional<QString> &competitorsProblem = m_store->competitorsProblem();
    const std::optional<QString> &keywordsProblem = m_store->keywordsProblem();
    m_skeleton->setVisible(loading);
    m_columns->setVisible(!loading);
    // The error here is that of the last save. A list that failed to load is explained inside its
    // own column instead.
    m_errorLabel->setVisible(error.has_value());
    m_errorLabel->setText(error.value_or(QString()));
    // Both kinds count together: four apps and three keywords ticked give "Start Tracking 7
    // Items". With nothing ticked the button stays visible but disabled.
    const qsizetype picked = pickedApps.size() + pickedKeywords.size();
    m_start->setText(buttonTitle(picked));
    m_start->setEnabled(!loading && !saving && picked > 0);
    m_start->setVisible(!loading);

    // The ticks are rebuilt only when the lists change; a tick keeps its box.
    const bool rebuild = m_appBoxes.size() != std::min<qsizetype>(shownApps, competitors.size()) ||
                         m_keywordBoxes.size() != std::min<qsizetype>(shownKeywords, keywords.size()) ||
                         (m_appColumn->count() == 0 && m_keywordColumn->count() == 0);
    // Box counts are compared with the capped list lengths, so nine similar apps expect six boxes.
    // Two empty lists would match zero boxes and never get their notes, hence the extra check for
    // empty columns. During a load nothing is rebuilt, as the columns are hidden.
    if (rebuild && !loading) {
        ViewParts::clearLater(m_appColumn);
        ViewParts::clearLater(m_keywordColumn);
        // The pointer lists are emptied together with the layouts, or the loops below would go on
        // using boxes that have been taken out of the panel.
        m_appBoxes.clear();
        m_keywordBoxes.clear();
        // An empty list that failed to load says why, not that there is nothing to find.
        const auto failed = [this](const std::optional<QString> &problem, const QString &title) -> QWidget * {
            // The retry stays empty when trying again cannot help. Otherwise it holds a QPointer,
            // so a call after the panel is gone does nothing. The lambda dereferences the problem,
            // so its callers test for one first.
            std::function<void()> retry;
            if (UserFacingError::retryCanHelp(*problem))
                retry = [self = QPointer(this)] {
                    if (self)
                        self->load();
                };
            return new LoadFailed(title, problem, std::move(retry), nullptr, ErrorWording::Reading);
        };
        if (competitors.isEmpty() && competitorsProblem)
            m_appColumn->addWidget(failed(competitorsProblem, QStringLiteral("Couldn\u2019t load similar apps")));
        else if (competitors.isEmpty())
            m_appColumn->addWidget(new ThemedLabel(QStringLiteral("No similar apps found. Add them later in Competitors."),
                                                   textFont(TextRole::footnote), Theme::muted));
        // At most six apps are shown, while the store ticks up to the first four in advance, so no
        // advance tick is out of sight. The keywords keep the same relation with ten and three.
        for (const AppRow &row : competitors.mid(0, shownApps)) {
            // A count that tests false gives a dash, so the cell reads "— ratings" rather than
            // claiming a number.
            const QString count = row.ratingCount ? Format::compact(row.ratingCount) : QStringLiteral("—");
            // A tick beside the app's name cell: icon, name and its ratings.
            auto *line = new QWidget;
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 0, 0, 0);
            lineRow->setSpacing(Theme::metrics().spacing.m);
            auto *box = new QCheckBox(line);
            box->setAccessibleName(row.name);
            lineRow->addWidget(box);
            auto *cell = new AppNameCell(row.name, count + QStringLiteral(" ratings"), row.icon, 24, line);
            cell->setObjectName(QStringLiteral("competitorCell"));
            lineRow->addWidget(cell, 1);
            // The id is copied for the handler, because the row belongs to a temporary list that
            // ends with the loop.
            const std::int64_t id = row.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setPicked(id, on); });
            m_appBoxes.append(box);
            m_appColumn->addWidget(line);
        }
        if (keywords.isEmpty() && keywordsProblem)
            m_keywordColumn->addWidget(failed(keywordsProblem, QStringLiteral("Couldn\u2019t load keyword ideas")));
        else if (keywords.isEmpty())
            m_keywordColumn->addWidget(new ThemedLabel(QStringLiteral("No suggestions. Find keywords in Keywords & ASO."),
                                                       textFont(TextRole::footnote), Theme::muted));
        for (const QString &keyword : keywords.mid(0, shownKeywords)) {
            auto *box = new QCheckBox(keyword);
            box->setFont(textFont(TextRole::body));
            connect(box, &QCheckBox::toggled, this, [this, keyword](bool on) { setPicked(keyword, on); });
            m_keywordBoxes.append(box);
            m_keywordColumn->addWidget(box);
        }
    }
    // The colours are applied on every render, not just to new boxes, since a theme change usually
    // rebuilds nothing.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::foreground));
    palette.setColor(QPalette::Text, Theme::shared().color(Theme::foreground));
    for (QCheckBox *box : m_appBoxes + m_keywordBoxes)
        box->setPalette(palette);
    // Box i stands for competitors[i], because boxes are appended in list order from the front;
    // inserting or skipping a row above would shift the ticks. The blocker keeps setChecked() from
    // emitting toggled, which would re-enter render() through setPicked().
    for (qsizetype i = 0; i < m_appBoxes.size(); ++i) {
        const QSignalBlocker quiet(m_appBoxes[i]);
        m_appBoxes[i]->setChecked(pickedApps.contains(competitors[i].id));
        m_appBoxes[i]->setEnabled(!saving);
    }
    // Same pairing by position for the keywords. Boxes are disabled during a save, so the ticks on
    // screen stay those that were sent.
    for (qsizetype i = 0; i < m_keywordBoxes.size(); ++i) {
        const QSignalBlocker quiet(m_keywordBoxes[i]);
        m_keywordBoxes[i]->setChecked(pickedKeywords.contains(keywords[i]));
        m_keywordBoxes[i]->setEnabled(!saving);
    }
}

} // namespace Orvane
