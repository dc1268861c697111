/*
 * Builds the niche search page and redraws it from the NicheStore. The field and the depth menu
 * write into the store, the Explore button or the Return key starts a run, and the store's changed
 * signal leads back to render(). That method switches the loading, notice, cards and empty parts
 * on or off and rebuilds the cards when the niches or their saved marks differ from what was last
 * drawn. Each card sends its actions back out: saving and app details go to the store, validation
 * to the callback given at construction.
 */
#include "Opportunities/NicheExplorerView.h"

#include "AppWidgets/PageTabs.h"
#include "AppWidgets/ScreenText.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "AppWidgets/VolumeCell.h"
#include "Competitors/CompetitorChangesView.h"
#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/LoadFailed.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ToastHost.h"
#include "Opportunities/NicheStore.h"
#include "Opportunities/OpportunityParts.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

namespace Orvane {

using namespace ScreenText;

using namespace ViewParts;
using namespace OpportunityParts;

QString NicheExplorerView::humanised(const QString &key)
{
    // The ScreenText qualifier is needed: inside this class the plain name finds this very method,
    // which would then call itself without end.
    return ScreenText::humanised(key);
}

NicheExplorerView::NicheExplorerView(AppState &state, ValidateAction validate, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent),
      m_store(new NicheStore(state, this)),
      m_validate(std::move(validate))
{
    setObjectName(QStringLiteral("nicheExplorer"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    HFieldStyle style;
    style.icon = Icon::Magnifyingglass;
    style.clearButton = true;
    m_field = new HField(style, controls);
    m_field->setPlaceholderText(QStringLiteral("Category or problem, e.g. habit tracker, sleep, budgeting"));
    // Filled before textChanged is connected, so restoring the kept seeds does not write them back
    // to the store. render() leaves the field alone, so typing is not disturbed by the redraws it
    // causes.
    m_field->setText(m_store->seeds());
    connect(m_field, &HField::textChanged, m_store, &NicheStore::setSeeds);
    // Return bypasses the Explore button and its enabled state. With no usable seeds, run()
    // finishes at once by itself.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
    // The number in each entry is the value handed to setDepth(); the selection starts from the
    // depth in the store's memory, 12 unless it was changed earlier.
    m_depth = new HDropdown(QStringLiteral("Depth"),
                            {{6, QStringLiteral("Quick · 6"), std::nullopt},
                             {12, QStringLiteral("Normal · 12"), std::nullopt},
                             {24, QStringLiteral("Deep · 24"), std::nullopt}},
                            QStringLiteral("Choose"), std::nullopt, std::nullopt, false, controls);
    m_depth->setSelection(m_store->depth());
    connect(m_depth, &HDropdown::activated, m_store, [this](const QVariant &value) { m_store->setDepth(value.toInt()); });
    // The button awaits the returned run. The guarded pointer covers a store that has been
    // destroyed, in which case an already finished task is returned.
    m_explore = new AsyncButton(
        QStringLiteral("Explore"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, controls);
    boxLayout(controls)->addWidget(m_field, 1);
    boxLayout(controls)->addWidget(m_depth);
    boxLayout(controls)->addWidget(m_explore);
    layout->addWidget(controls);

    m_loading = box(body(), false, metrics().spacing.l);
    boxLayout(m_loading)->addWidget(new BotLoading(
        Bot::Scout, QStringLiteral("Expanding keywords and checking the top apps for each. This can take a few minutes…"),
        BotMood::Thinking, m_loading));
    // The placeholders sit in a box of their own inside m_loading, so render() can hide them while
    // the progress message above stays visible.
    m_skeletons = box(m_loading, false, metrics().spacing.l);
    for (int i = 0; i < 3; ++i)
        boxLayout(m_skeletons)->addWidget(new SkeletonPanel(3, m_skeletons));
    boxLayout(m_loading)->addWidget(m_skeletons);
    layout->addWidget(m_loading);

    m_notice = new NoticeBanner(Icon::InfoCircle,
                                QStringLiteral("Opportunity ranks weak competition. It is not search volume or a revenue "
                                               "forecast. Check demand before deciding."),
                                Theme::secondary, body());
    layout->addWidget(m_notice);
    m_cards = box(body(), false, metrics().spacing.l);
    m_cards->setObjectName(QStringLiteral("nicheCards"));
    layout->addWidget(m_cards);
    m_empty = scoutEmpty(Icon::Lightbulb, QStringLiteral("Explore a market"),
                         QStringLiteral("Enter a topic to explore related niches, compare competitors and review "
                                        "directional opportunity estimates."),
                         body());
    layout->addWidget(m_empty);
    // Takes up the spare height, so the visible parts stay at the top of the page.
    layout->addStretch(1);

    connect(m_store, &NicheStore::changed, this, &NicheExplorerView::render);
    // Drawn once by hand, since the store's memory may already hold niches or a run in progress
    // from an earlier visit and no signal would announce them.
    render();
}

void NicheExplorerView::render()
{
    // The retry can be pressed after this page has gone, so it holds the store through a guarded
    // pointer and does nothing once that is null.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    // Seeds made up of commas and blanks alone parse to an empty list and keep the button
    // disabled.
    m_explore->setEnabled(!m_store->parsed().isEmpty() && !m_store->loading());
    m_explore->setLoading(m_store->loading());
    const QList<OpportunitiesAPI::Niche> niches = m_store->niches();
    m_loading->setVisible(m_store->loading());
    // During a repeated run the old cards stay on screen under the progress message, and the
    // placeholders appear just when there are no niches to show. With 3 old niches and a run in
    // progress, message, notice and cards are visible while placeholders and empty state are
    // hidden.
    m_skeletons->setVisible(niches.isEmpty());
    m_notice->setVisible(!niches.isEmpty());
    m_cards->setVisible(!niches.isEmpty());
    m_empty->setVisible(niches.isEmpty() && !m_store->loading());
    // Saved keywords are collected in card order, so comparing this list with the last one reveals
    // any Save button that has to change.
    QStringList saved;
    for (const OpportunitiesAPI::Niche &niche : niches) {
        if (m_store->isSaved(niche.keyword))
            saved.append(niche.keyword);
    }
    // The store also signals for typed seeds, depth and loading. Without this exit each keystroke
    // would rebuild all the cards. Anything new that a card displays from outside the niche must
    // join this comparison, or the card will go stale.
    if (niches == m_shown && saved == m_shownSaved)
        return;
    m_shown = niches;
    m_shownSaved = saved;
    // The old cards go first, since the loop below appends a panel for each niche and would
    // otherwise leave both sets in the layout.
    clear(m_cards->layout());
    for (const OpportunitiesAPI::Niche &niche : niches)
        boxLayout(m_cards)->addWidget(panelOf(card(niche), m_cards));
}

QWidget *NicheExplorerView::card(const OpportunitiesAPI::Niche &niche)
{
    // Made without a parent; render() hands the finished card to panelOf(), which puts it in a
    // panel under m_cards.
    QWidget *card = box(nullptr, false, metrics().spacing.m);
    QWidget *header = box(card, true, metrics().spacing.l);
    QWidget *left = box(header, false, metrics().spacing.xs);
    boxLayout(left)->addWidget(textLabel(niche.keyword, TextRole::callout, Theme::foreground, left, QFont::DemiBold));
    auto withWord = [](const QString &value, const QString &word) {
        const QString human = humanised(word);
        return human.isEmpty() ? value + QStringLiteral(" · ") : value + QStringLiteral(" · ") + human;
    };
    QWidget *facts = box(left, true, metrics().spacing.l);
    boxLayout(facts)->addWidget(
        textLabel(withWord(QStringLiteral("Difficulty ") + integerText(niche.difficulty), niche.difficultyLabel),
                  TextRole::footnote, Theme::secondary, facts));
    boxLayout(facts)->addWidget(
        textLabel(withWord(QStringLiteral("Demand ") + integerText(niche.demand), niche.verdict), TextRole::footnote,
                  Theme::secondary, facts));
    boxLayout(facts)->addWidget(textLabel(QStringLiteral("Volume"), TextRole::footnote, Theme::secondary, facts));
    boxLayout(facts)->addWidget(new VolumeCell(niche.volume, facts));
    boxLayout(facts)->addStretch(1);
    boxLayout(left)->addWidget(facts);
    boxLayout(header)->addWidget(left, 1);
    QWidget *right = box(header, false, 0);
    // A score of 50 is already good and 49 is not; a niche without a score keeps the plain colour.
    // NicheStore::run() uses the same limit for the mood, so change both together.
    const bool good = niche.score && *niche.score >= 50;
    ThemedLabel *score = textLabel(integerText(niche.score), TextRole::title, good ? Theme::success : Theme::foreground,
                                   right, QFont::DemiBold);
    score->setObjectName(QStringLiteral("score"));
    score->setAlignment(Qt::AlignRight);
    boxLayout(right)->addWidget(score);
    ThemedLabel *word = textLabel(QStringLiteral("opportunity"), TextRole::badge, Theme::muted, right);
    word->setAlignment(Qt::AlignRight);
    boxLayout(right)->addWidget(word);
    boxLayout(header)->addWidget(right);
    boxLayout(card)->addWidget(header);

    QWidget *evidence = box(card, true, metrics().spacing.xl);
    // Three counts drawn alike: a count of 1 or more is shown in the success colour, zero is
    // muted.
    for (const auto &[label, count] : {std::pair{"Weak incumbents", niche.weak}, std::pair{"Outdated leaders", niche.outdated},
                                       std::pair{"New apps growing", niche.recent}}) {
        QWidget *cell = box(evidence, true, metrics().spacing.xs);
        boxLayout(cell)->addWidget(textLabel(QString::number(count), TextRole::footnote,
                                             count >= 1 ? Theme::success : Theme::muted, cell, QFont::DemiBold));
        boxLayout(cell)->addWidget(textLabel(QString::fromUtf8(label), TextRole::footnote, Theme::secondary, cell));
        boxLayout(evidence)->addWidget(cell);
    }
    boxLayout(evidence)->addWidget(textLabel(QStringLiteral("Exact-name matches ") + niche.exactMatches,
                                             TextRole::footnote, Theme::secondary, evidence));
    boxLayout(evidence)->addStretch(1);
    boxLayout(card)->addWidget(evidence);

    if (!niche.themes.isEmpty()) {
        QStringList themes;
        // The first four themes in the order received, with no sorting here; six themes would
        // leave the last two out. Two entries read like "A (3), B (2)".
        for (const auto &[theme, count] : niche.themes.mid(0, 4))
            themes.append(humanised(theme) + QStringLiteral(" (") + QString::number(count) + u')');
        ThemedLabel *complaints =
            textLabel(QStringLiteral("Users complain about: ") + themes.join(QStringLiteral(", ")), TextRole::footnote,
                      Theme::secondary, card);
        complaints->setWordWrap(true);
        boxLayout(card)->addWidget(complaints);
    }

    QWidget *footer = box(card, true, metrics().spacing.m);
    // The icons overlap by a few points, each one a step to the right of the one before.
    const QList<AppRow> shownApps = niche.topApps.mid(0, 5);
    constexpr int iconSize = 26;
    // If spacing.s were 8, the step would be 18, and five icons would need 26 + 18 * 4 = 98 points
    // of width.
    const int step = iconSize - metrics().spacing.s;
    auto *icons = new QWidget(footer);
    // The empty case needs its own branch: with no apps the formula would give iconSize - step and
    // leave a blank strip. No layout manages the icons, so the size has to be set here.
    icons->setFixedSize(shownApps.isEmpty() ? 0 : iconSize + step * int(shownApps.size() - 1), iconSize);
    for (int i = 0; i < shownApps.size(); ++i) {
        const AppRow &app = shownApps[i];
        auto *icon = new AppIcon(app.icon, app.name, iconSize, icons);
        // Placed by hand because of the overlap; Qt stacks later siblings on top, so each icon
        // covers the right edge of the one before.
        icon->move(i * step, 0);
        icon->setToolTip(app.name + QStringLiteral(" · ") + Format::compact(app.ratingCount) + QStringLiteral(" ratings"));
        icon->setCursor(Qt::PointingHandCursor);
        // The filter and the appID property work as a pair: eventFilter() recognises an icon by
        // that property and reads the app to open from it.
        icon->installEventFilter(this);
        icon->setProperty("appID", QVariant::fromValue<qlonglong>(app.id));
    }
    boxLayout(footer)->addWidget(icons);
    boxLayout(footer)->addStretch(1);
    HButton *save = saveButton(m_store->isSaved(niche.keyword), footer);
    // The niche is captured by value, because the list that the reference points into does not
    // outlive render().
    connect(save, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), niche] {
        if (store)
            store->save(niche);
    });
    auto *validate = new HButton(QStringLiteral("Validate"), HButton::Kind::Primary, footer);
    // The keyword is copied for the same reason, and the callback is tested because it may be
    // empty.
    connect(validate, &QAbstractButton::clicked, this, [this, keyword = niche.keyword] {
        if (m_validate)
            m_validate(keyword);
    });
    QWidget *actions = box(footer, true, metrics().spacing.m);
    boxLayout(actions)->addWidget(save);
    boxLayout(actions)->addWidget(validate);
    boxLayout(footer)->addWidget(actions);
    boxLayout(card)->addWidget(footer);
    return card;
}

bool NicheExplorerView::eventFilter(QObject *watched, QEvent *event)
{
    // A top app's icon opens its detail sheet.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant id = watched->property("appID");
        // A widget without the property yields an invalid variant, so its events go on to
        // PageScroll. The release on an icon is consumed here.
        if (id.isValid()) {
            m_store->openDetails(id.toLongLong());
            return true;
        }
    }
    return PageScroll::eventFilter(watched, event);
}

} // namespace Orvane
