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
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/Format.h"
#include "Tracking/TrackingData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

StarterSetupPanel::StarterSetupPanel(AppState &state, SavedApp app, std::function<void()> done, QWidget *parent)
    : QWidget(parent), m_state(&state), m_app(std::move(app)), m_done(std::move(done))
{
    const auto &spacing = Theme::metrics().spacing;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing.l);
    auto *intro = new ThemedLabel(QStringLiteral("Pick competitors and keywords to track. You can change these any time."),
                                  Fonts::system(13), Theme::secondary);
    intro->setWordWrap(true);
    column->addWidget(intro);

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
    m_appColumn = new QVBoxLayout;
    m_appColumn->setSpacing(spacing.s);
    m_keywordColumn = new QVBoxLayout;
    m_keywordColumn->setSpacing(spacing.s);
    auto *appSide = new QVBoxLayout;
    appSide->addWidget(new ThemedLabel(QStringLiteral("Competitors"), Fonts::system(12, QFont::DemiBold), Theme::foreground));
    appSide->addLayout(m_appColumn);
    appSide->addStretch(1);
    auto *keywordSide = new QVBoxLayout;
    keywordSide->addWidget(new ThemedLabel(QStringLiteral("Keywords"), Fonts::system(12, QFont::DemiBold), Theme::foreground));
    keywordSide->addLayout(m_keywordColumn);
    keywordSide->addStretch(1);
    columns->addLayout(appSide, 1);
    columns->addLayout(keywordSide, 1);
    column->addWidget(m_columns);

    m_errorLabel = new ThemedLabel({}, Fonts::system(12), Theme::danger);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    m_start = new AsyncButton(buttonTitle(0), [this] { return save(); }, AsyncButton::Kind::Primary);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_start);
    column->addLayout(bottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Panel(QStringLiteral("Set up ") + m_app.name, nullptr, false, body));
    // The ticks' labels follow the appearance like the kit's text does.
    connect(&Theme::shared(), &Theme::changed, this, [this] { render(); });
    render();
    Async::detach(load());
}

QList<AppRow> StarterSetupPanel::recommendedRows(const StoreDataAPI::SimilarApps &answer)
{
    // The first list the answer has decides, even when it is empty.
    if (answer.competitorRecommendations) {
        QList<AppRow> rows;
        for (const StoreDataAPI::Recommendation &recommendation : *answer.competitorRecommendations)
            rows.append(recommendation.row);
        return rows;
    }
    return answer.inferredListed ? answer.inferred : answer.direct;
}

QList<AppRow> StarterSetupPanel::candidates(const QList<AppRow> &recommended, std::int64_t ownID)
{
    QList<AppRow> rows;
    for (const AppRow &row : recommended) {
        if (row.id != ownID && row.id != 0)
            rows.append(row);
    }
    return rows;
}

void StarterSetupPanel::setPicked(std::int64_t appID, bool picked)
{
    if (picked)
        m_pickedApps.insert(appID);
    else
        m_pickedApps.remove(appID);
    render();
}

void StarterSetupPanel::setPicked(const QString &keyword, bool picked)
{
    if (picked)
        m_pickedKeywords.insert(keyword);
    else
        m_pickedKeywords.remove(keyword);
    render();
}

QCoro::Task<> StarterSetupPanel::load() { return runLoad(QPointer(this)); }
QCoro::Task<> StarterSetupPanel::save() { return runSave(QPointer(this)); }

QCoro::Task<> StarterSetupPanel::runLoad(QPointer<StarterSetupPanel> self)
{
    if (!self || !self->m_state)
        co_return;
    self->m_loading = true;
    self->render();
    QPointer<AppState> state = self->m_state;
    const SavedApp app = self->m_app;
    QList<AppRow> rows;
    std::optional<QString> rowsProblem;
    try {
        const StoreDataAPI::SimilarAppsRequest request{app.id, state->navigation().storefront(), true, std::nullopt};
        QCoro::Task<StoreDataAPI::SimilarApps> asking = StoreDataAPI::similarApps(state->requests().engineCaller(), request);
        const StoreDataAPI::SimilarApps answer = co_await asking;
        rows = candidates(recommendedRows(answer), app.id);
    } catch (...) {
        // No similar apps: the keyword ideas are still asked for.
        rowsProblem = UserFacingError::describe(std::current_exception());
    }
    if (!self || !state)
        co_return;
    QStringList rivals;
    for (const AppRow &row : rows)
        rivals.append(row.name);
    QStringList ideas;
    std::optional<QString> ideasProblem;
    try {
        QCoro::Task<QStringList> thinking = TrackingData::keywordIdeas(state, app, rivals, ideaLimit);
        ideas = co_await thinking;
    } catch (...) {
        ideasProblem = UserFacingError::describe(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_competitors = rows;
    self->m_keywords = ideas;
    self->m_competitorsProblem = rowsProblem;
    self->m_keywordsProblem = ideasProblem;
    self->m_pickedApps.clear();
    for (const AppRow &row : rows.mid(0, pickedAppCount))
        self->m_pickedApps.insert(row.id);
    self->m_pickedKeywords = QSet<QString>(ideas.begin(), ideas.begin() + std::min<qsizetype>(pickedKeywordCount, ideas.size()));
    self->m_loading = false;
    self->render();
}

QCoro::Task<> StarterSetupPanel::runSave(QPointer<StarterSetupPanel> self)
{
    if (!self || !self->m_state || self->m_saving)
        co_return;
    self->m_saving = true;
    self->m_error.reset();
    self->render();
    QStringList keywords;
    for (const QString &keyword : self->m_keywords) {
        if (self->m_pickedKeywords.contains(keyword))
            keywords.append(keyword);
    }
    // In the order shown, so a retry sends the same sequence.
    QList<std::int64_t> apps;
    for (const AppRow &row : self->m_competitors) {
        if (self->m_pickedApps.contains(row.id))
            apps.append(row.id);
    }
    QPointer<AppState> state = self->m_state;
    const std::int64_t appID = self->m_app.id;
    std::optional<QString> failure;
    try {
        QCoro::Task<> starting = state->requests().startTracking(keywords, apps, appID);
        co_await starting;
    } catch (...) {
        failure = UserFacingError::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        std::function<void()> done = self->m_done;
        self->m_saving = false;
        self->render();
        if (done)
            done();
        co_return;
    }
    self->m_error = failure;
    self->m_saving = false;
    self->render();
}

void StarterSetupPanel::render()
{
    m_skeleton->setVisible(m_loading);
    m_columns->setVisible(!m_loading);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    const qsizetype picked = m_pickedApps.size() + m_pickedKeywords.size();
    m_start->setText(buttonTitle(picked));
    m_start->setEnabled(!m_loading && !m_saving && picked > 0);
    m_start->setVisible(!m_loading);

    // The ticks are rebuilt only when the lists change; a tick keeps its box.
    const bool rebuild = m_appBoxes.size() != std::min<qsizetype>(shownApps, m_competitors.size()) ||
                         m_keywordBoxes.size() != std::min<qsizetype>(shownKeywords, m_keywords.size()) ||
                         (m_appColumn->count() == 0 && m_keywordColumn->count() == 0);
    if (rebuild && !m_loading) {
        ViewParts::clearLater(m_appColumn);
        ViewParts::clearLater(m_keywordColumn);
        m_appBoxes.clear();
        m_keywordBoxes.clear();
        // An empty list that failed to load says why, not that there is nothing to find.
        const auto failed = [this](const std::optional<QString> &problem, const QString &title) -> QWidget * {
            std::function<void()> retry;
            if (UserFacingError::retryCanHelp(*problem))
                retry = [self = QPointer(this)] {
                    if (self)
                        Async::detach(self->load());
                };
            return new LoadFailed(title, problem, std::move(retry), nullptr, ErrorWording::Reading);
        };
        if (m_competitors.isEmpty() && m_competitorsProblem)
            m_appColumn->addWidget(failed(m_competitorsProblem, QStringLiteral("Couldn\u2019t load similar apps")));
        else if (m_competitors.isEmpty())
            m_appColumn->addWidget(new ThemedLabel(QStringLiteral("No similar apps found. Add them later in Competitors."),
                                                   Fonts::system(12), Theme::muted));
        for (const AppRow &row : m_competitors.mid(0, shownApps)) {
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
            const std::int64_t id = row.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setPicked(id, on); });
            m_appBoxes.append(box);
            m_appColumn->addWidget(line);
        }
        if (m_keywords.isEmpty() && m_keywordsProblem)
            m_keywordColumn->addWidget(failed(m_keywordsProblem, QStringLiteral("Couldn\u2019t load keyword ideas")));
        else if (m_keywords.isEmpty())
            m_keywordColumn->addWidget(new ThemedLabel(QStringLiteral("No suggestions. Find keywords in Keywords & ASO."),
                                                       Fonts::system(12), Theme::muted));
        for (const QString &keyword : m_keywords.mid(0, shownKeywords)) {
            auto *box = new QCheckBox(keyword);
            box->setFont(Fonts::system(13));
            connect(box, &QCheckBox::toggled, this, [this, keyword](bool on) { setPicked(keyword, on); });
            m_keywordBoxes.append(box);
            m_keywordColumn->addWidget(box);
        }
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::foreground));
    palette.setColor(QPalette::Text, Theme::shared().color(Theme::foreground));
    for (QCheckBox *box : m_appBoxes + m_keywordBoxes)
        box->setPalette(palette);
    for (qsizetype i = 0; i < m_appBoxes.size(); ++i) {
        const QSignalBlocker quiet(m_appBoxes[i]);
        m_appBoxes[i]->setChecked(m_pickedApps.contains(m_competitors[i].id));
        m_appBoxes[i]->setEnabled(!m_saving);
    }
    for (qsizetype i = 0; i < m_keywordBoxes.size(); ++i) {
        const QSignalBlocker quiet(m_keywordBoxes[i]);
        m_keywordBoxes[i]->setChecked(m_pickedKeywords.contains(m_keywords[i]));
        m_keywordBoxes[i]->setEnabled(!m_saving);
    }
}

} // namespace Orvane
