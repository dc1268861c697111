/*
 * Builds the three pages of the localize dialog: picking languages, creating and checking
 * translations, and sending them for approval. The constructors lay out the fixed parts, and
 * refresh() fills in the rest from the store and the modal's flow, so a page has no rows until
 * refresh() has run. Clicks change the flow or call the store or modal instead of patching single
 * widgets. The markets page redraws its whole list, the translate page keeps its editor while the
 * language stays the same, and the send page keeps its panels and remakes change cards when the
 * staged ids differ. Widgets are hidden and then deleted from the event loop, because a redraw can
 * start inside a click on one of them.
 */
#include "Localize/LocalizeSteps.h"

#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "Kit/AppIcon.h"
#include "Kit/AsyncButton.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/InlineEmpty.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolButton.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Localize/LocalizeView.h"
#include "Localize/TranslationEditor.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;

namespace {

QWidget *line(QWidget *parent) { return new SettingDivider(parent); }

ThemedLabel *text(const QString &value, qreal size, ColorPair color, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new ThemedLabel(value, Fonts::system(size, weight), color, parent);
    // Inside a row button a label would take the button's text role, which the theme leaves alone.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// QLocale is asked with the upper-cased code. An unknown code yields AnyTerritory, whose name
// would tell the reader nothing, so the code stands in for the name.
QString countryName(const QString &code)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(code.toUpper());
    return territory == QLocale::AnyTerritory ? code.toUpper() : QLocale::territoryToString(territory);
}

// Overlapping competitor icons, each ringed in `ring`.
// `language`: when given, each icon tells that its app supports it.
QWidget *competitorIcons(const std::vector<CompetitorLanguage> &shown, QWidget *parent,
                         const std::optional<QString> &language = std::nullopt)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(3, 0, 0, 0);
    row->setSpacing(-5);
    for (const CompetitorLanguage &one : shown) {
        auto *icon = new AppIcon(one.icon, one.name, 16, box);
        if (language)
            icon->setToolTip(one.name + QStringLiteral(" supports ") + *language);
        row->addWidget(icon);
    }
    return box;
}

// "Big market": accent text on a capsule of the subtle accent.
class MarketTag final : public QWidget {
public:
    explicit MarketTag(QWidget *parent) : QWidget(parent), m_font(Fonts::system(10, QFont::Medium))
    {
        // The colours are looked up while painting, so a theme change needs no more than a
        // repaint. With the tag as the receiver, Qt drops the connection when the tag is
        // destroyed.
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
        setAccessibleName(text());
    }
    static QString text() { return QStringLiteral("Big market"); }
    QSize sizeHint() const override
    {
        const QSize label = Fonts::textSize(m_font, text());
        // The text is drawn centred, so the extra 12 and 2 pixels become 6 at either side and 1
        // above and below. A label of 50 by 13 gives a tag of 62 by 15.
        return {label.width() + 12, label.height() + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A corner radius of half the height turns the short ends into half circles, whatever
        // height the layout gives.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, theme.color(Theme::accentSubtle));
        painter.setFont(m_font);
        painter.setPen(theme.color(Theme::accent));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont m_font;
};

// A pressable area without button chrome whose background follows `picked`.
class PlainRowButton final : public QAbstractButton {
public:
    // A MarketRow paints nothing until it is checked and then gets a soft fill. A Chip has a fill
    // and an outline in both states, and checking changes their colours and the line width.
    enum class Look { MarketRow, Chip };
    PlainRowButton(Look look, QWidget *parent) : QAbstractButton(parent), m_look(look)
    {
        // Checkable so that isChecked() can carry the picked state into paintEvent(). Qt flips it
        // on a click before clicked is emitted; the steps set it again from the flow or the
        // selected language when they rebuild their buttons.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        m_layout = new QHBoxLayout(this);
        if (look == Look::MarketRow)
            m_layout->setContentsMargins(10, 8, 10, 8);
        else
            m_layout->setContentsMargins(12, 9, 12, 9);
        m_layout->setSpacing(look == Look::MarketRow ? 12 : 7);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QHBoxLayout *row() const { return m_layout; }
    QSize sizeHint() const override { return m_layout->sizeHint(); }
    QSize minimumSizeHint() const override { return m_layout->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (m_look == Look::MarketRow) {
            if (!isChecked())
                return;
            QColor fill = theme.color(Theme::accentSubtle);
            fill.setAlphaF(0.6);
            path.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(path, fill);
            return;
        }
        // A pen paints half its width on either side of the path. The path is moved in by that
        // half so the outline isn't cut off at the widget's edge: a checked chip has a 1.5 line
        // and an inset of 0.75.
        const qreal width = isChecked() ? 1.5 : 1.0;
        path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
        painter.fillPath(path, theme.color(isChecked() ? Theme::accentSubtle : Theme::surface));
        painter.setPen(QPen(theme.color(isChecked() ? Theme::accent : Theme::border), width));
        painter.drawPath(path);
    }

private:
    Look m_look;
    QHBoxLayout *m_layout;
};

// Draws up to 16 flags and puts the rest in a "+" count, so a language of many countries can't
// stretch its row. With 40 codes it shows 16 flags and "+24"; the tooltip and the accessible name
// still cover the 40.
QWidget *flagStrip(const LocaleInfo &info, QWidget *parent)
{
    QStringList flags;
    QStringList names;
    for (const QString &code : info.flags) {
        names.append(countryName(code));
        if (flags.size() < 16)
            flags.append(LocalizeText::flag(code));
    }
    QString shown = flags.join(QStringLiteral(" "));
    auto *strip = new QWidget(parent);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(text(shown, 13, Theme::foreground, strip));
    if (info.flags.size() > 16)
        row->addWidget(text(QStringLiteral("+%1").arg(info.flags.size() - 16), 10, Theme::muted, strip, QFont::Medium));
    row->addStretch(1);
    strip->setToolTip(names.join(QStringLiteral(", ")));
    strip->setAccessibleName(QStringLiteral("Reaches %1 countries").arg(info.flags.size()));
    return strip;
}

} // namespace

// MARK: Step base

LocalizeStep::LocalizeStep(LocalizeStepModal &modal, QWidget *parent) : QWidget(parent), m_modal(modal) {}

// Empties a layout for a redraw. The redraw may come from a click on a widget in it, so widgets
// are hidden at once, to leave the screen now, and deleted later, when their signal has returned.
// Nested layouts are emptied one level down; the steps add whole widgets here, whose children go
// with them.
void LocalizeStep::clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is its own layout item, so the delete at the end of the loop frees it
        // too. Its widgets belong to the parent widget, not to the layout, and would stay on
        // screen if they were not taken out first.
        if (QLayout *inner = item->layout())
            while (QLayoutItem *child = inner->takeAt(0)) {
                if (QWidget *widget = child->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete child;
            }
        // takeAt() hands the item over to the caller, and deleting an item doesn't delete its
        // widget.
        delete item;
    }
}

// MARK: Markets

MarketsStep::MarketsStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.xl);
    m_controls = new QWidget(this);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(metrics.spacing.m);
    m_search = new HField(HFieldStyle{Icon::Magnifyingglass, true}, m_controls);
    m_search->setPlaceholderText(QStringLiteral("Search languages"));
    // The query lives in the flow, so a newly made step starts with the last search. It is set
    // before textChanged is connected below; otherwise restoring it would run refresh() while the
    // constructor is still at work.
    m_search->setText(modal.flow().marketQuery);
    m_pickAll = new HButton(QStringLiteral("Pick all suggested"), HButton::Kind::Secondary, m_controls);
    m_clear = new HButton(QStringLiteral("Clear"), HButton::Kind::Ghost, m_controls);
    controls->addWidget(m_search, 1);
    controls->addWidget(m_pickAll);
    controls->addWidget(m_clear);
    layout->addWidget(m_controls);
    m_summary = text({}, 12, Theme::muted, this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QVBoxLayout;
    m_list->setSpacing(metrics.spacing.xl);
    layout->addLayout(m_list);

    // Typing redraws the list under the field. The field sits in m_controls, outside the list that
    // refresh() clears, so it keeps its cursor and focus from one letter to the next.
    connect(m_search, &HField::textChanged, this, [this](const QString &query) {
        m_modal.flow().marketQuery = query;
        refresh();
    });
    // Adds to the picks instead of replacing them. Picks from other groups stay, and a language
    // that is already picked changes nothing because the picks are a set. The save and redraw come
    // once, after the loop.
    connect(m_pickAll, &QAbstractButton::clicked, this, [this] {
        for (const LocaleInfo &info : Rules::suggested(m_modal.store()))
            m_modal.flow().picked.insert(info.code);
        picksChanged();
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_modal.flow().picked.clear();
        picksChanged();
    });
}

// Finds the row of the last redraw. It is null for a language that isn't drawn now, for example
// one filtered out by the search or still behind the "Show more" button. The next refresh()
// replaces the buttons, so don't hold on to the result.
QAbstractButton *MarketsStep::row(const QString &code) const
{
    const auto found = m_rows.find(code);
    return found == m_rows.end() ? nullptr : found->second;
}

QString MarketsStep::summaryText() const { return m_summary->text(); }

void MarketsStep::toggle(const QString &code)
{
    QSet<QString> &picked = m_modal.flow().picked;
    if (picked.contains(code))
        picked.remove(code);
    else
        picked.insert(code);
    picksChanged();
}

// The shared end of a row click, "Pick all suggested" and "Clear". A new way to change the picks
// should end here as well, or the summary would say "saved" without a save having been asked for.
void MarketsStep::picksChanged()
{
    m_modal.saveShortlist();
    refresh();
}

// Redraws the list and takes the first case that fits: first load, no candidates, a search, or the
// groups. The lookups are emptied along with the list, since they point at widgets that are about
// to be deleted.
void MarketsStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    LocalizeFlow &flow = m_modal.flow();
    clear(m_list);
    m_rows.clear();
    m_groups.clear();
    m_showMore = nullptr;

    const std::vector<LocaleInfo> candidates = Rules::candidates(store);
    // The placeholder stands in just while there is nothing to show. A reload with languages
    // already in the store keeps the list usable.
    const bool skeleton = store.loading() && store.locales().empty();
    m_controls->setVisible(!skeleton && !candidates.empty());
    m_summary->setVisible(!skeleton && !candidates.empty());
    if (skeleton) {
        auto *panel = new Panel(std::nullopt, nullptr, false,
                                new SkeletonRows({6, false, 2, QStringLiteral("Loading languages")}), this);
        m_list->addWidget(panel);
        return;
    }
    if (candidates.empty()) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Theme::metrics().spacing.l);
        column->addWidget(new InlineEmpty(Icon::Globe, QStringLiteral("No languages found"),
                                          QStringLiteral("Refresh to try again."), Theme::accent, box));
        const std::int64_t appID = m_modal.appID();
        // The store is held weakly and the app ID is copied, so the task doesn't reach through the
        // step, which may be gone by the time it runs. A store that is gone ends it before the
        // load.
        QPointer<LocalizationStore> target(&m_modal.store());
        auto *refreshButton = new AsyncButton(QStringLiteral("Refresh"), [target, appID]() -> QCoro::Task<> {
            if (!target)
                co_return;
            QCoro::Task<> loading = target->load(appID);
            co_await loading;
        }, HButton::Kind::Secondary, box);
        column->addWidget(refreshButton, 0, Qt::AlignLeft);
        m_list->addWidget(box);
        return;
    }

    const std::vector<LocaleInfo> suggested = Rules::suggested(store);
    m_pickAll->setEnabled(!suggested.empty());
    m_clear->setEnabled(!flow.picked.isEmpty());
    // The summary covers the picks as a whole, whatever the search below it shows, so a picked
    // language that the query filters out is still counted and named here.
    if (flow.picked.isEmpty()) {
        m_summary->setText(QStringLiteral("ⓘ  Tick the languages you want. Changes save automatically."));
        m_summary->setColor(Theme::muted);
    } else {
        m_summary->setText(QStringLiteral("✓  ") + QString::number(flow.picked.size()) + QStringLiteral(" picked: ") +
                           LocalizeSummary::names(store, Rules::sortedPicks(store, flow.picked)) +
                           QStringLiteral(" · saved"));
        m_summary->setColor(Theme::success);
    }

    // A search takes the place of the groups: its hits come as one "Results" group, and the return
    // keeps the suggested, live and other groups from being drawn below it.
    if (!flow.marketQuery.isEmpty()) {
        const std::vector<LocaleInfo> results = Rules::searchResults(store, flow.marketQuery);
        if (results.empty())
            m_list->addWidget(new InlineEmpty(Icon::Magnifyingglass, QStringLiteral("No matching languages"),
                                              QStringLiteral("Try a name like Spanish."), Theme::muted, this));
        else
            addGroup(QStringLiteral("Results"), std::nullopt, results);
        return;
    }
    if (!suggested.empty())
        addGroup(QStringLiteral("Suggested for ") + m_modal.appName(), QStringLiteral("Big App Store markets you don't have yet."),
                 suggested);
    const std::vector<LocaleInfo> live = Rules::alreadyLive(store);
    if (!live.empty())
        addGroup(QStringLiteral("Already on your App Store page"), QStringLiteral("Pick these to improve their local keywords."),
                 live);
    const std::vector<LocaleInfo> others = Rules::otherLanguages(store);
    // A picked language must stay in sight. If one in this group is picked, perhaps through the
    // search, the group opens even though the user hasn't asked for the full list.
    const bool otherPicked = std::any_of(others.begin(), others.end(), [&](const LocaleInfo &info) { return flow.picked.contains(info.code); });
    // The button appears when the list wasn't opened, there are suggestions and no other language
    // is picked. With 4 suggested and 30 others it reads "Show 30 more languages". Without
    // suggestions the others are listed right away, as there would be little else to choose from.
    if (!flow.showAllLanguages && !suggested.empty() && !otherPicked) {
        if (others.empty())
            return;
        m_showMore = new HButton(QStringLiteral("Show %1 more languages").arg(others.size()), HButton::Kind::Ghost, this);
        connect(m_showMore, &QAbstractButton::clicked, this, [this] {
            // Kept in the flow, not in the step, so the list stays open through later redraws. The
            // refresh() that follows removes this very button.
            m_modal.flow().showAllLanguages = true;
            refresh();
        });
        m_list->addWidget(m_showMore, 0, Qt::AlignLeft);
    } else if (!others.empty()) {
        addGroup(QStringLiteral("More languages"), std::nullopt, others);
    }
}

// Adds one titled block of rows and notes its title and codes in drawn order in m_groups. The
// caller skips empty groups, so a title doesn't stand alone.
void MarketsStep::addGroup(const QString &title, const std::optional<QString> &note, const std::vector<LocaleInfo> &rows)
{
    auto *group = new QWidget(this);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(text(title, 13, Theme::foreground, group, QFont::DemiBold));
    if (note)
        column->addWidget(text(*note, 11, Theme::muted, group));
    // The column already puts 3 pixels between its items. Taking them off here makes the gap
    // between the heading and the first row come to spacing.l.
    column->addSpacing(Theme::metrics().spacing.l - 3);
    QStringList codes;
    for (const LocaleInfo &info : rows) {
        column->addWidget(marketRow(info, group));
        codes.append(info.code);
    }
    m_groups.emplace_back(title, codes);
    m_list->addWidget(group);
}

// Builds one language as a single large button: tick, name with tag, reach, flags, competitor
// icons and status. The tick is chosen when the row is built, so a changed pick shows through the
// redraw that picksChanged() starts.
QWidget *MarketsStep::marketRow(const LocaleInfo &info, QWidget *parent)
{
    const LocalizeFlow &flow = m_modal.flow();
    const bool picked = flow.picked.contains(info.code);
    auto *button = new PlainRowButton(PlainRowButton::Look::MarketRow, parent);
    button->setChecked(picked);
    // The click comes long after refresh() has dropped the list that `info` refers to, so the
    // handler needs its own copy of the code.
    const QString code = info.code;
    connect(button, &QAbstractButton::clicked, this, [this, code] { toggle(code); });
    QHBoxLayout *row = button->row();
    row->addWidget(new SymbolView(picked ? Icon::CheckmarkCircleFill : Icon::Circle, 16, picked ? Theme::accent : Theme::muted,
                                  button),
                   0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(text(info.name, 13, Theme::foreground, button, QFont::DemiBold));
    if (Rules::isBigMarket(info)) {
        title->addWidget(new MarketTag(button));
    }
    title->addStretch(1);
    column->addLayout(title);
    auto *reach = text(LocalizeText::reachText(info), 11, Theme::secondary, button);
    reach->setMaximumLines(1);
    column->addWidget(reach);
    if (!info.flags.isEmpty())
        column->addWidget(flagStrip(info, button));
    row->addLayout(column, 1);
    row->addSpacing(Theme::metrics().spacing.m);
    // The cut comes before the names are gathered, so icons and tooltip show the same apps: with 5
    // supporters there are 3 icons and 3 names. The chips of the translate step count and name
    // them all.
    std::vector<CompetitorLanguage> competitors = Rules::supporters(flow.competitorLanguages, info.code);
    if (competitors.size() > 3)
        competitors.resize(3);
    if (!competitors.empty()) {
        QStringList names;
        for (const CompetitorLanguage &one : competitors)
            names.append(one.name);
        QWidget *icons = competitorIcons(competitors, button);
        icons->setToolTip(QStringLiteral("Competitors in this language: ") + names.join(QStringLiteral(", ")));
        row->addWidget(icons);
    }
    auto *status = text(LocalizeText::statusLabel(info), 11, Rules::isLive(info) ? Theme::success : Theme::muted, button,
                        QFont::Medium);
    // A fixed width with right alignment keeps the statuses in one column, and the icons before
    // them in line, however long the words are.
    status->setFixedWidth(110);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(status);
    button->setAccessibleName(info.name + QStringLiteral(", ") + LocalizeText::statusLabel(info));
    m_rows[info.code] = button;
    return button;
}

// MARK: Translate

TranslateStep::TranslateStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(Theme::metrics().spacing.xl);
    // The top is drawn afresh; the review area keeps its editor while the language stays.
    m_layout = new QVBoxLayout;
    m_layout->setSpacing(Theme::metrics().spacing.xl);
    outer->addLayout(m_layout);
    // The review area is a widget of its own, outside m_layout, so clear() on the top part doesn't
    // touch the editor and the area can be hidden as a whole when no language is picked.
    m_reviewBox = new QWidget(this);
    m_review = new QVBoxLayout(m_reviewBox);
    m_review->setContentsMargins(0, 0, 0, 0);
    m_review->setSpacing(0);
    outer->addWidget(m_reviewBox);
}

// Null when the language has no chip, which is also the case during the first load, when grey
// blocks stand in for the chips.
QAbstractButton *TranslateStep::chip(const QString &code) const
{
    const auto found = m_chipButtons.find(code);
    return found == m_chipButtons.end() ? nullptr : found->second;
}

// Both are filled while refresh() builds the widgets and are emptied at its start. The panel texts
// cover the skeletons and message panels, so they are empty while the editor is open.
QString TranslateStep::statusText() const { return m_statusText; }
QStringList TranslateStep::panelTexts() const { return m_panelTexts; }

void TranslateStep::dropEditor()
{
    // Later: the press that asked for another language may come from inside the editor.
    if (!m_editor)
        return;
    m_review->removeWidget(m_editor);
    m_editor->hide();
    m_editor->deleteLater();
    // deleteLater() leaves the object alive until the event loop runs. Clearing the pointer now
    // makes buildReview() create an editor for the new language instead of refreshing the one on
    // its way out.
    m_editor = nullptr;
}

// Rebuilds the top part and any message panel, but leaves the editor for buildReview() to judge.
// Throwing it away here would disturb someone who is typing whenever the store changes.
void TranslateStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    const QStringList codes = m_modal.languageCodes();
    clear(m_layout);
    // The panel sits in the review layout, which clear(m_layout) doesn't reach, so it has to be
    // taken out by hand.
    if (m_panel) {
        m_review->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_chipButtons.clear();
    // These buttons went with the cleared layout or the removed panel. The builders below set just
    // the ones that fit the new state, and the others stay null.
    m_create = m_stop = m_tryAgain = m_settings = nullptr;
    m_competitorNote = nullptr;
    m_statusText.clear();
    m_panelTexts.clear();

    // While the store loads, an empty list isn't an answer yet. That case goes on to the builders,
    // which show placeholders instead of telling the user to pick languages.
    if (codes.isEmpty() && !store.loading()) {
        dropEditor();
        m_reviewBox->hide();
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Theme::metrics().spacing.l);
        column->addWidget(new InlineEmpty(Icon::TextBubble, QStringLiteral("No languages picked yet"),
                                          QStringLiteral("Pick the markets you want first."), Theme::accent, content));
        auto *find = new HButton(QStringLiteral("Find markets"), HButton::Kind::Primary, content);
        connect(find, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Markets); });
        column->addWidget(find, 0, Qt::AlignLeft);
        m_panelTexts = {QStringLiteral("No languages picked yet")};
        m_layout->addWidget(new Panel(std::nullopt, nullptr, false, content, this));
        return;
    }
    // An earlier refresh with no languages may have hidden the area. The order after this matters:
    // buildChips() creates the m_status widget that buildStatus() fills.
    m_reviewBox->show();
    buildChips();
    buildStatus();
    buildReview();
}

void TranslateStep::buildChips()
{
    const LocalizationStore &store = m_modal.store();
    const auto &metrics = Theme::metrics();
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    auto *chips = new QWidget(panel);
    auto *flow = new FlowLayout(8, false, chips);
    if (store.loading() && store.locales().empty()) {
        for (int i = 0; i < 3; ++i)
            flow->addWidget(new SkeletonBlock(110, 34, 10, chips));
        chips->setAccessibleName(QStringLiteral("Loading listing languages"));
    } else {
        const QString selected = m_modal.selectedLocale();
        for (const QString &code : m_modal.languageCodes()) {
            // Null for a language that was picked but has no saved draft yet, hence the checks on
            // `row` below.
            const LocDraftRow *row = store.row(code);
            const bool isSelected = selected == code;
            auto *chip = new PlainRowButton(PlainRowButton::Look::Chip, chips);
            chip->setChecked(isSelected);
            connect(chip, &QAbstractButton::clicked, this, [this, code] { m_modal.setSelectedLocale(code); });
            const QString name = store.name(code);
            chip->row()->addWidget(text(name, 13, Theme::foreground, chip, isSelected ? QFont::DemiBold : QFont::Normal));
            // A language needn't be part of the current run, so it is looked up with find() and
            // compared with end(). A queued language counts as neither working nor failed and
            // keeps the mark of its saved draft.
            const auto state = store.run().find(code);
            const bool working = state != store.run().end() && state->second.kind == LocRunState::Kind::Working;
            const bool failed = state != store.run().end() && state->second.kind == LocRunState::Kind::Failed;
            // One mark at most, by priority. Work in progress comes first; then a draft that can
            // be copied, even if the latest run for that language failed; a failure shows last,
            // from the run or from the saved row. Without any of these the chip has no mark.
            if (working) {
                auto *spinner = new Spinner(chip);
                spinner->setExtent(12);
                chip->row()->addWidget(spinner);
            } else if (row && row->canCopy()) {
                chip->row()->addWidget(new SymbolView(Icon::Checkmark, 12, Theme::success, chip));
            } else if (failed || (row && row->status == QLatin1String("failed"))) {
                chip->row()->addWidget(new SymbolView(Icon::ExclamationmarkCircle, 12, Theme::warning, chip));
            }
            const std::vector<CompetitorLanguage> all = Rules::supporters(m_modal.flow().competitorLanguages, code);
            if (!all.empty()) {
                // The chip has room for three icons, but the tooltip speaks for the whole list:
                // with 5 supporters it shows 3 icons and names 5 apps. The min() keeps the end
                // iterator inside a shorter list.
                std::vector<CompetitorLanguage> shown(all.begin(), all.begin() + std::min<std::size_t>(3, all.size()));
                QStringList names;
                for (const CompetitorLanguage &one : all)
                    names.append(one.name);
                chip->row()->addWidget(competitorIcons(shown, chip, name));
                chip->setToolTip(QStringLiteral("%1 watched competitor%2 support ").arg(all.size()).arg(all.size() == 1 ? "" : "s") +
                                 name + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
            } else {
                chip->setToolTip(QStringLiteral("Show ") + name + QStringLiteral(" translation"));
            }
            chip->setAccessibleName(name);
            m_chipButtons[code] = chip;
            flow->addWidget(chip);
        }
        auto *change = new HButton(QStringLiteral("Change languages"), HButton::Kind::Ghost, chips);
        change->setSymbol(Icon::Plus);
        change->setEnabled(!store.running());
        connect(change, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Markets); });
        flow->addWidget(change);
    }
    column->addWidget(chips);
    // Explains the icons, so it is added when there is competitor data at all. Without it
    // m_competitorNote stays null from the reset in refresh().
    if (!m_modal.flow().competitorLanguages.empty()) {
        auto *note = new QWidget(panel);
        auto *noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(0, 0, 0, 0);
        noteRow->setSpacing(Theme::metrics().spacing.s);
        noteRow->addWidget(new SymbolView(Icon::Person2, 11, Theme::muted, note));
        noteRow->addWidget(text(QStringLiteral("Small icons: watched competitors that support that language."), 11,
                                Theme::muted, note));
        noteRow->addStretch(1);
        note->setToolTip(QStringLiteral("From each app's public supported-language list. A supported app language does not "
                                        "always mean a localized App Store listing."));
        m_competitorNote = note;
        column->addWidget(note);
    }
    // Made anew with the panel and still without a layout. buildStatus() gives it one, and Qt
    // doesn't accept a second layout on the same widget, so buildStatus() must run once per widget
    // made here.
    m_status = new QWidget(panel);
    column->addWidget(m_status);
    m_layout->addWidget(panel);
}

// Fills the line under the chips with the first case that fits: nothing during the first load,
// progress while a run goes on, a summary or the create button when AI can draft, and otherwise
// the way to the AI settings. m_statusText holds the main wording of the chosen case.
void TranslateStep::buildStatus()
{
    const LocalizationStore &store = m_modal.store();
    const auto &metrics = Theme::metrics();
    auto *row = new QHBoxLayout(m_status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics.spacing.l);
    const std::optional<QString> failure = Rules::languageFailure(store, m_modal.selectedLocale());
    const QStringList pending = Rules::pendingLanguages(store);
    if (store.loading() && store.rows().empty()) {
        m_status->hide();
        return;
    }
    if (store.running()) {
        auto *column = new QVBoxLayout;
        column->setSpacing(metrics.spacing.m);
        auto *top = new QHBoxLayout;
        // The counts come from the run, not from the language list. A run of 5 with 2 done reads
        // "2 of 5 finished", and the bar stands at 2 in a range of 0 to 5.
        const int finished = Rules::finishedCount(store);
        const int total = int(store.run().size());
        m_statusText = QStringLiteral("Creating translations · %1 of %2 finished").arg(finished).arg(total);
        top->addWidget(text(m_statusText, 13, Theme::foreground, m_status, QFont::Medium));
        top->addStretch(1);
        m_stop = new HButton(QStringLiteral("Stop"), HButton::Kind::Secondary, m_status);
        connect(m_stop, &QAbstractButton::clicked, this, [this] { m_modal.store().cancel(); });
        top->addWidget(m_stop);
        column->addLayout(top);
        auto *bar = new QProgressBar(m_status);
        // QProgressBar treats a range of 0 to 0 as "busy" and animates without end, so the upper
        // bound is kept at 1 or more.
        bar->setRange(0, std::max(1, total));
        bar->setValue(finished);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // The colours are written into the style sheet as text, so the bar gets new theme colours
        // when refresh() builds it again.
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(Theme::shared().color(Theme::track).name(), Theme::shared().color(Theme::accent).name()));
        column->addWidget(bar);
        column->addWidget(text(QStringLiteral("Researching local keywords and drafting your text. Completed translations stay saved."),
                               11, Theme::secondary, m_status));
        row->addLayout(column, 1);
        return;
    }
    if (m_modal.aiReady()) {
        // No create button when nothing is left to draft. It is also left out when the selected
        // language failed for want of a connection, since buildReview() then offers the settings
        // and a retry for it. An empty ready text adds no label.
        if (pending.isEmpty() || (failure && needsConnection(*failure))) {
            m_statusText = Rules::readyText(LocalizeSummary::of(store).readyCount);
            if (!m_statusText.isEmpty())
                row->addWidget(text(m_statusText, 13, Theme::secondary, m_status));
            row->addStretch(1);
            return;
        }
        m_statusText = Rules::createLabel(int(pending.size()));
        // Create is the main action until a first translation exists. After that it steps back to
        // a secondary button.
        m_create = new HButton(m_statusText, Rules::hasTranslations(store) ? HButton::Kind::Secondary : HButton::Kind::Primary,
                               m_status);
        // A run could replace text that is being edited, so the button waits until the edits are
        // saved. It also needs an engine to draft with.
        m_create->setEnabled(m_modal.hasEngine() && !store.hasUnsavedEdits());
        // The languages are worked out again at the click, because the list counted for the label
        // may have changed since the button was built.
        connect(m_create, &QAbstractButton::clicked, this, [this] {
            m_modal.store().start(m_modal.appID(), Rules::pendingLanguages(m_modal.store()));
        });
        row->addWidget(m_create);
        auto *note = text(QStringLiteral("Local keywords and listing text, ready for you to review."), 13, Theme::secondary, m_status);
        note->setWordWrap(true);
        row->addWidget(note, 1);
        return;
    }
    m_statusText = QStringLiteral("Connect AI to create translations. Your saved drafts are still available.");
    auto *note = text(m_statusText, 13, Theme::secondary, m_status);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    auto *open = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, m_status);
    connect(open, &QAbstractButton::clicked, this, [this] { m_modal.openAISettings(); });
    row->addWidget(open);
}

// Shows what belongs to the selected language: a skeleton while it is loading or being created,
// the editor when there is a draft to work on, or a panel that says why there is none. The old
// editor is dropped before anything else is placed, so the two don't stand together.
void TranslateStep::buildReview()
{
    const LocalizationStore &store = m_modal.store();
    const QString selected = m_modal.selectedLocale();
    const LocDraftRow *row = store.row(selected);
    const auto skeleton = [&](const QString &label) {
        m_panelTexts = {label};
        m_panel = TranslationEditor::skeleton(label, m_reviewBox);
        m_review->addWidget(m_panel);
    };
    // These three statuses open the editor. Any other status, such as "failed", and a language
    // without a row go to the message panel further down.
    const bool opensEditor = row && (row->status == QLatin1String("draft") || row->status == QLatin1String("staged") ||
                                     row->status == QLatin1String("rejected"));
    // The draft must also be steady: not in the first load and not part of the running work. If a
    // new run starts for the open language, the editor gives way to the skeleton, and a new one is
    // made once the work is over.
    const bool editor = opensEditor && !(store.loading() && store.rows().empty()) && !Rules::isWorking(store, selected);
    if (m_editor && (!editor || m_editor->locale() != selected))
        dropEditor();
    if (store.loading() && store.rows().empty())
        return skeleton(QStringLiteral("Loading saved translations"));
    if (Rules::isWorking(store, selected)) {
        // at() throws for a language outside the run, so this relies on isWorking() having just
        // found it there. A queued language counts as working too, and the kind decides between
        // "Waiting to create" and "Creating".
        const bool queued = store.run().at(selected).kind == LocRunState::Kind::Queued;
        return skeleton((queued ? QStringLiteral("Waiting to create ") : QStringLiteral("Creating ")) + store.name(selected) +
                        QStringLiteral(" translation"));
    }
    if (opensEditor) {
        // An editor that is still here belongs to this language, since any other was dropped
        // above. Refreshing it in place keeps the widget the user may be typing in.
        if (!m_editor) {
            m_editor = new TranslationEditor(m_modal, selected, m_reviewBox);
            m_review->addWidget(m_editor);
        } else {
            m_editor->refresh();
        }
        return;
    }
    const auto &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    if (!selected.isEmpty()) {
        column->addWidget(text(store.name(selected), metrics.font.headline, Theme::foreground, content, QFont::DemiBold));
        m_panelTexts.append(store.name(selected));
        const std::optional<QString> failure = Rules::languageFailure(store, selected);
        if (failure) {
            auto *heading = new QHBoxLayout;
            heading->setSpacing(metrics.spacing.s);
            heading->addWidget(new SymbolView(Icon::ExclamationmarkCircle, 14, Theme::warning, content));
            heading->addWidget(text(QStringLiteral("This translation isn't ready yet."), 13, Theme::warning, content, QFont::Medium));
            heading->addStretch(1);
            column->addLayout(heading);
            // The text selectable below is this friendlier message. needsConnection() is asked
            // about the raw failure instead, so the choice of buttons doesn't depend on the
            // wording shown.
            const QString message = UserFacingError::fromRaw(*failure).message();
            auto *detail = text(message, 13, Theme::secondary, content);
            detail->setWordWrap(true);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(detail);
            m_panelTexts.append(QStringLiteral("This translation isn't ready yet."));
            m_panelTexts.append(message);
            auto *actions = new QHBoxLayout;
            actions->setSpacing(metrics.spacing.m);
            if (needsConnection(*failure)) {
                m_settings = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, content);
                connect(m_settings, &QAbstractButton::clicked, this, [this] { m_modal.openAISettings(); });
                actions->addWidget(m_settings);
            }
            m_tryAgain = new HButton(QStringLiteral("Try again"), HButton::Kind::Secondary, content);
            // The button stays in view but is off while a retry can't start: AI or the engine
            // isn't there, a run or a load is going on, or edits are unsaved. A failed language
            // looked at during a run for others is one such case.
            m_tryAgain->setEnabled(m_modal.aiReady() && m_modal.hasEngine() && !store.running() && !store.loading() &&
                                   !store.hasUnsavedEdits());
            // `selected` is copied, so the retry is for the language this panel was built for. It
            // starts that one alone, while the create button above starts the pending ones
            // together.
            connect(m_tryAgain, &QAbstractButton::clicked, this, [this, selected] {
                m_modal.store().start(m_modal.appID(), QStringList{selected});
            });
            actions->addWidget(m_tryAgain);
            actions->addStretch(1);
            column->addLayout(actions);
        } else {
            const QString note = QStringLiteral("Not translated yet. Use Create translation above. Nothing changes on the App Store.");
            auto *label = text(note, 13, Theme::secondary, content);
            label->setWordWrap(true);
            column->addWidget(label);
            m_panelTexts.append(note);
        }
    } else if (!store.loading()) {
        column->addWidget(new InlineEmpty(Icon::TextBubble, QStringLiteral("Your app, in more languages"),
                                          QStringLiteral("Pick a language above to check its translation."), Theme::accent,
                                          content));
        m_panelTexts.append(QStringLiteral("Your app, in more languages"));
    } else {
        // Reached while a reload is going on and no language is selected: there is nothing useful
        // to say yet. The content has no parent at this point, so nobody else would free it, and
        // it can go at once because it was never shown.
        delete content;
        return;
    }
    // Remembered in m_panel so the next refresh() can take it out of the review layout.
    m_panel = new Panel(std::nullopt, nullptr, false, content, m_reviewBox);
    m_review->addWidget(m_panel);
}

// MARK: Send

SendStep::SendStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    // Creates the notice and the four panels once, in the order they stand on the page. refresh()
    // then shows or hides them and fills in the lines, cards, counts and titles.
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.xl);
    m_notice = new NoticeBanner(Icon::InfoCircle,
                                QStringLiteral("Connect App Store Connect in Integrations to send from here. You can also "
                                               "copy each listing and paste it into App Store Connect."),
                                Theme::secondary, this);
    layout->addWidget(m_notice);
    SkeletonRows::Options loading{3, false, 2, QStringLiteral("Loading translations"), {180, 140, 210, 160, 120, 190}};
    m_loading = new Panel(std::nullopt, nullptr, false, new SkeletonRows(loading), this);
    layout->addWidget(m_loading);

    auto *ready = new QWidget;
    auto *readyColumn = new QVBoxLayout(ready);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(0);
    m_readyLines = new QVBoxLayout;
    m_readyLines->setSpacing(0);
    readyColumn->addLayout(m_readyLines);
    readyColumn->addSpacing(metrics.spacing.l);
    auto *footer = new QHBoxLayout;
    footer->addWidget(text(QStringLiteral("Next, you'll approve each change before anything is written."), 11, Theme::muted, ready));
    footer->addStretch(1);
    // The button starts without text; refresh() writes the count into it. The languages are read
    // from the store at the press, not from m_ready, so a draft that changed after the last redraw
    // is judged as it is now.
    m_prepare = new AsyncButton(QString(), [this]() -> QCoro::Task<> {
        const QStringList locales = LocalizeSummary::of(m_modal.store()).readyToSend;
        QCoro::Task<> approving = m_modal.addOrApprove(locales);
        co_await approving;
    }, HButton::Kind::Primary, ready);
    footer->addWidget(m_prepare);
    readyColumn->addLayout(footer);
    m_readyTag = new SourceTag(QString(), this);
    m_readyPanel = new Panel(QStringLiteral("Ready to send"), m_readyTag, false, ready, this);
    layout->addWidget(m_readyPanel);

    auto *cards = new QWidget;
    m_cardList = new QVBoxLayout(cards);
    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(metrics.spacing.l);
    auto *proposals = new Panel(QStringLiteral("Waiting for your approval"), new SourceTag(QStringLiteral("One per language")),
                                false, cards, this);
    m_proposals = proposals;
    // The panel is made once, but its title changes with the state of the proposals, so the label
    // is kept for refresh() to rewrite.
    m_proposalsTitle = proposals->titleLabel();
    layout->addWidget(m_proposals);

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(metrics.spacing.l);
    emptyColumn->addWidget(new InlineEmpty(Icon::ArrowUpCircle, QStringLiteral("Nothing to send yet"),
                                           QStringLiteral("Check a translation in the Translate step first."), Theme::accent,
                                           empty));
    m_goTranslate = new HButton(QStringLiteral("Go to Translate"), HButton::Kind::Primary, empty);
    connect(m_goTranslate, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Translate); });
    emptyColumn->addWidget(m_goTranslate, 0, Qt::AlignLeft);
    m_empty = new Panel(std::nullopt, nullptr, false, empty, this);
    layout->addWidget(m_empty);
}

// Null when the language isn't among the ready lines of the last refresh(), which makes the
// buttons anew.
HButton *SendStep::copyButton(const QString &locale) const
{
    const auto found = m_copyButtons.find(locale);
    return found == m_copyButtons.end() ? nullptr : found->second;
}

// isHidden() tells whether the panel itself was hidden, not whether it is on screen. The title is
// therefore found even while the dialog is closed, and it is empty once refresh() has hidden the
// panel.
QString SendStep::proposalsTitle() const { return m_proposals->isVisible() || !m_proposals->isHidden() ? m_proposalsTitle->text() : QString(); }

std::vector<ChangeCard *> SendStep::cards() const
{
    std::vector<ChangeCard *> out;
    // A card may have been destroyed since it was listed; its QPointer is null then and is passed
    // over.
    for (const QPointer<ChangeCard> &card : m_cards)
        if (card)
            out.push_back(card);
    return out;
}

// These ask for the widget's own hidden state as well, so the answer is the one refresh() set and
// doesn't depend on the window being shown.
bool SendStep::showsNotice() const { return !m_notice->isHidden(); }
bool SendStep::showsEmpty() const { return !m_empty->isHidden(); }

// Brings the page in line with the store. During the first load the placeholder panel stands in
// for the other three panels. After that the ready and proposal panels can show together, as with
// 2 checked and 1 staged language, and the empty panel appears when there are neither.
void SendStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    const LocalizeSummary summary = LocalizeSummary::of(store, m_modal.changes());
    // Tells that sending needs a connection. Copying doesn't, so the ready lines and their Copy
    // buttons are shown all the same.
    m_notice->setVisible(!store.ascConnected());
    const bool loading = store.loading() && store.rows().empty();
    m_loading->setVisible(loading);
    m_ready = summary.readyToSend;
    m_readyPanel->setVisible(!loading && !m_ready.isEmpty());
    m_proposals->setVisible(!loading && !store.staged().empty());
    m_empty->setVisible(!loading && m_ready.isEmpty() && store.staged().empty());
    m_goTranslate->setEnabled(!m_modal.languageCodes().isEmpty());

    clear(m_readyLines);
    m_copyButtons.clear();
    const auto &metrics = Theme::metrics();
    for (int i = 0; i < m_ready.size(); ++i) {
        const LocDraftRow *row = store.row(m_ready[i]);
        if (!row)
            continue;
        auto *line = new QWidget(m_readyPanel);
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, metrics.spacing.m, 0, metrics.spacing.m);
        lineRow->setSpacing(metrics.spacing.m);
        lineRow->addWidget(new SymbolView(Icon::CheckmarkCircleFill, 14, Theme::success, line));
        lineRow->addWidget(text(store.name(row->locale), 13, Theme::foreground, line, QFont::Medium));
        auto *name = text(row->value(LocalizationRules::Field::Name), 13, Theme::secondary, line);
        name->setMaximumLines(1);
        lineRow->addWidget(name, 1);
        auto *copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Ghost, line);
        copy->setSymbol(Icon::DocOnDoc);
        // The handler keeps the locale instead of the row pointer, because the store may have
        // changed its rows by the time of the click. The row is looked up again then, so the
        // current text is copied, and nothing happens if it is gone.
        const QString locale = row->locale;
        connect(copy, &QAbstractButton::clicked, this, [this, locale] {
            if (const LocDraftRow *current = m_modal.store().row(locale))
                m_modal.copy(*current);
        });
        lineRow->addWidget(copy);
        m_copyButtons[locale] = copy;
        m_readyLines->addWidget(line);
        // Puts a divider after a line unless it is the last. The full name ::Orvane::line is
        // needed because the local variable `line` hides the function.
        if (row->locale != m_ready.last())
            m_readyLines->addWidget(::Orvane::line(m_readyPanel));
    }
    if (auto *tag = qobject_cast<SourceTag *>(m_readyTag)) {
        // The tag's text is fixed when made; a new count makes a new tag in its place.
        if (tag->text() != QStringLiteral("%1 checked").arg(m_ready.size())) {
            auto *fresh = new SourceTag(QStringLiteral("%1 checked").arg(m_ready.size()), tag->parentWidget());
            // replaceWidget() puts the new tag at the old one's place, also inside nested layouts,
            // and returns the old layout item for the caller to delete. It returns null when the
            // old tag isn't found.
            if (QLayout *holder = tag->parentWidget()->layout())
                if (QLayoutItem *swapped = holder->replaceWidget(tag, fresh))
                    delete swapped;
            tag->deleteLater();
            m_readyTag = fresh;
        }
    }
    m_prepare->setText(QStringLiteral("Prepare %1 for approval").arg(m_ready.size()));
    // Preparing waits for a steady state: connected, no run in progress, no unsaved edits and no
    // approval already under way. Otherwise the approval could be built from text that is about to
    // change.
    m_prepare->setEnabled(store.ascConnected() && !store.running() && !store.hasUnsavedEdits() && !store.approving());
    // Two signs of work are joined: an approval the store reports, which needn't have begun at
    // this button, and the button's own task.
    m_prepare->setLoading(store.approving() || m_prepare->isRunning());

    m_proposalsTitle->setText(Rules::titleText(Rules::proposalsTitle(store, m_modal.changes())));
    QStringList ids;
    for (const StagedChange &change : store.staged())
        ids.append(change.id);
    // Cards are kept while the staged ids are the same and in the same order, so a redraw doesn't
    // reset a card that is in use. Going from a, b to b, a counts as a change and makes them all
    // again.
    if (ids != m_cardIDs) {
        for (const QPointer<ChangeCard> &card : m_cards)
            if (card) {
                // The change that leads here may come from a press inside a card, so the card is
                // hidden now and deleted once that press has returned. The layout lets go of it
                // when it is destroyed.
                card->hide();
                card->deleteLater();
            }
        m_cards.clear();
        for (const StagedChange &change : store.staged()) {
            auto *card = new ChangeCard(change, {}, m_modal.state(), m_modal.changes(), m_proposals);
            m_cardList->addWidget(card);
            m_cards.emplace_back(card);
        }
        // Stored after the cards are built, as the record of what they show. The next refresh()
        // compares with it.
        m_cardIDs = ids;
    }
}

} // namespace Orvane
