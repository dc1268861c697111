/*
 * Shows the starting plan and keeps it in step with the flow model. The constructor builds the
 * fixed frame once; after that, each change of the model runs refresh, which first matches the
 * rows to the plan and then sets the ticks, since the ticks are set on boxes found by item id. A
 * tick by the user goes straight to the model, and the main button or Return starts the tracking.
 * Rows that still fit are reused from one refresh to the next. The model is held weakly, so the
 * handlers check for it before use.
 */
#include "Onboarding/FinaleView.h"

#include "Kit/AppNameCell.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/OnboardingPieces.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <vector>

namespace Orvane {

namespace {

// The win's number in a filled accent circle.
class WinNumber final : public QWidget {
public:
    WinNumber(int number, QWidget *parent) : QWidget(parent), m_number(number)
    {
        setFixedSize(24, 24);
        // The accent is read at each paint, so a repaint is all that a theme change needs.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Theme::shared().color(Theme::accent));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
        painter.setPen(Qt::white);
        painter.setFont(Fonts::system(Theme::metrics().font.body, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A box's label drawn beside it (a competitor's icon and name): a click on it ticks or unticks
// the box, as a click on a box's own text does.
class TicksBox final : public QObject {
public:
    // The filter is a child of the label and goes away with it, while the box is held weakly, so
    // either may be deleted first. The label's inner widgets let the mouse through, so that a
    // press on the icon or the name reaches the label, the one object being filtered. Parts added
    // to the label after this would not be covered.
    TicksBox(QCheckBox *box, QWidget *label) : QObject(label), m_box(box)
    {
        for (QWidget *part : label->findChildren<QWidget *>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt reports the second press of a quick pair as a double click. Two fast clicks arrive as
        // press, release, double click, release, and taking all of them makes the box toggle
        // twice, as it would by itself.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
            && event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_box || !m_box->isEnabled())
            return false;
        // The press is taken so that the release comes back here; the release inside ticks.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint()))
            m_box->click();
        // Also taken when the release falls outside the label: the click is then abandoned and the
        // tick stays as it was.
        return true;
    }

private:
    QPointer<QCheckBox> m_box;
};

// Lays the kept rows out in `order` after the first `skip` items of `layout`, when they are not so already.
void place(QVBoxLayout *layout, int skip, const std::vector<QWidget *> &order)
{
    // With a heading to skip and two rows, the count has to be 3. Checking it first also keeps
    // every index in the loop below in range.
    bool same = layout->count() == skip + int(order.size());
    for (int i = 0; same && i < int(order.size()); ++i)
        same = layout->itemAt(skip + i)->widget() == order[std::size_t(i)];
    if (same)
        return;
    // takeAt gives up the layout item, not the widget. Deleting the item leaves the row alive
    // under its parent, ready to be added again in its new position; rows just dropped leave the
    // layout here too.
    while (layout->count() > skip)
        delete layout->takeAt(skip);
    for (QWidget *row : order)
        layout->addWidget(row);
}

// A row that is no longer in the plan; later, as its tick may be the press that changed the plan.
void drop(QWidget *row)
{
    // Hidden at once, because the deletion waits for the event loop.
    row->hide();
    row->deleteLater();
}

} // namespace

FinaleView::FinaleView(OnboardingFlowModel &model, std::function<void()> onSkip, QWidget *parent)
    : QWidget(parent), m_model(&model), m_onSkip(std::move(onSkip))
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(OnboardingLook::screenMargin, OnboardingLook::screenMargin,
                               OnboardingLook::screenMargin, OnboardingLook::screenMargin);
    column->setSpacing(metrics.spacing.xxxl);

    auto *header = new QWidget(content);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(metrics.spacing.m);
    auto *bot = new BotView(Bot::Tune, 64, header);
    bot->setMood(BotMood::Excited, 0);
    headerColumn->addWidget(bot, 0, Qt::AlignHCenter);
    ThemedLabel *title = textLabel(QStringLiteral("Your starting plan"), TextRole::hero, Theme::foreground, header,
                                   QFont::Bold, TextFlow::Wrap);
    title->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(title);
    m_subtitle = textLabel(QString(), TextRole::callout, Theme::secondary, header, QFont::Normal, TextFlow::Wrap);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(m_subtitle);
    Entrance::staggered(header, 0, 0.12, 10);
    column->addWidget(header);

    m_wins = new QWidget(content);
    m_winColumn = new QVBoxLayout(m_wins);
    m_winColumn->setContentsMargins(0, 0, 0, 0);
    m_winColumn->setSpacing(metrics.spacing.m);
    column->addWidget(m_wins);

    m_picks = new QWidget(content);
    auto *picks = new QHBoxLayout(m_picks);
    picks->setContentsMargins(0, 0, 0, 0);
    picks->setSpacing(metrics.spacing.xxxl);
    picks->setAlignment(Qt::AlignTop);
    // Makes one pick list and returns its box, which refresh shows or hides. The layout for the
    // rows comes back through `items`, with the heading as its first item; showItems relies on
    // that when it leaves one item in place.
    const auto list = [&](const QString &heading, QVBoxLayout *&items) {
        auto *box = new QWidget(m_picks);
        items = new QVBoxLayout(box);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(metrics.spacing.s);
        items->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        items->addWidget(
            textLabel(heading, TextRole::footnote, Theme::secondary, box, QFont::DemiBold, TextFlow::Wrap));
        picks->addWidget(box, 1, Qt::AlignTop);
        return box;
    };
    m_keywords = list(QStringLiteral("Keywords to track"), m_keywordColumn);
    m_competitors = list(QStringLiteral("Competitors to watch"), m_competitorColumn);
    column->addWidget(m_picks);

    auto *actions = new QHBoxLayout;
    m_notNow = new HButton(QStringLiteral("Not now"), HButton::Kind::Ghost, content);
    m_notNow->setObjectName(QStringLiteral("notNow"));
    connect(m_notNow, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a view made without a skip handler does
        // nothing here.
        if (m_onSkip)
            m_onSkip();
    });
    actions->addWidget(m_notNow);
    actions->addStretch(1);
    // The button's task holds the model weakly and looks at it when a press starts the task, not
    // when the view is built. Nothing after the await touches the model or the view; the outcome
    // is shown by refresh.
    QPointer<OnboardingFlowModel> target = m_model;
    m_start = new AsyncButton(
        QStringLiteral("Start tracking"),
        [target]() -> QCoro::Task<> {
            if (!target)
                co_return;
            const Completion<bool> saving = target->startTracking();
            co_await saving;
        },
        HButton::Kind::Primary, content);
    m_start->setObjectName(QStringLiteral("start"));
    // A failed save's toast stays off the button that tries again.
    ToastHost::keepClear(m_start);
    actions->addWidget(m_start);
    column->addLayout(actions);

    m_note = textLabel(
        QStringLiteral("Tracking saves these on this computer. It doesn't change anything in your App Store listing."),
        TextRole::caption, Theme::muted, content, QFont::Normal, TextFlow::Wrap);
    column->addWidget(m_note);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CenteredScroll(content, 760, this));

    // Return presses the main button from the moment the screen shows (see showEvent); a
    // click anywhere on it gives it back the keys.
    setFocusPolicy(Qt::ClickFocus);
    connect(&model, &OnboardingFlowModel::changed, this, &FinaleView::refresh);
    // The first fill takes the same path as later changes. It comes last because refresh touches
    // widgets made throughout the constructor.
    refresh();
}

void FinaleView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Return gets to keyPressEvent when this view has the focus, or when a focused child leaves
    // the key unhandled.
    takeScreenFocus(this);
}

QCheckBox *FinaleView::keywordBox(const QString &id) const
{
    // An id that has no row in the current plan gives null. The box found stays valid only until a
    // refresh drops its row.
    const auto found = m_keywordRows.find(id);
    return found == m_keywordRows.end() ? nullptr : found->second.box;
}

QCheckBox *FinaleView::competitorBox(const QString &id) const
{
    const auto found = m_competitorRows.find(id);
    return found == m_competitorRows.end() ? nullptr : found->second.box;
}

int FinaleView::winCount() const
{
    // The column of wins has no heading, so each item in it is one win.
    return m_winColumn->count();
}

// Matches the rows to the plan. Each row that still fits moves from m_winRows to `wins`, so
// whatever is left in the old map after the loop belongs to no win any more and is dropped.
void FinaleView::showPlan()
{
    const OnboardingPlan &plan = m_model->plan();
    const ThemeMetrics &metrics = Theme::metrics();
    // A win's row is kept while its place, title and detail stay.
    std::map<QString, QWidget *> wins;
    std::vector<QWidget *> winOrder;
    int number = 0;
    for (const OnboardingPlan::Win &win : plan.wins) {
        ++number;
        // The control character between the parts keeps "ab" with "c" apart from "a" with "bc".
        // The number is in the key because the row paints it: a win that moves from second to
        // first place gets a new row.
        const QString key = QString::number(number) + QChar(0x1f) + win.title + QChar(0x1f) + win.detail;
        QWidget *row = nullptr;
        if (const auto kept = m_winRows.find(key); kept != m_winRows.end()) {
            row = kept->second;
            m_winRows.erase(kept);
        } else {
            auto *box = new RoundedBox(OnboardingLook::boxRadius, false, m_wins);
            auto *line = new QHBoxLayout(box);
            line->setContentsMargins(metrics.spacing.l, metrics.spacing.l, metrics.spacing.l, metrics.spacing.l);
            line->setSpacing(metrics.spacing.l);
            line->setAlignment(Qt::AlignTop);
            line->addWidget(new WinNumber(number, box), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(metrics.spacing.xxs);
            texts->addWidget(
                textLabel(win.title, TextRole::subheadline, Theme::foreground, box, QFont::DemiBold, TextFlow::Wrap));
            texts->addWidget(textLabel(win.detail, TextRole::body, Theme::secondary, box, QFont::Normal, TextFlow::Wrap));
            line->addLayout(texts, 1);
            box->setAccessibleName(win.title + QStringLiteral(". ") + win.detail);
            row = box;
        }
        wins.emplace(key, row);
        winOrder.push_back(row);
    }
    for (const auto &[key, row] : m_winRows)
        drop(row);
    // Done before the next refresh can look for rows, so the map holds only live ones.
    m_winRows = std::move(wins);
    place(m_winColumn, 0, winOrder);
    showItems(m_keywordColumn, m_keywordRows, plan.keywords, false);
    showItems(m_competitorColumn, m_competitorRows, plan.competitors, true);
}

// Does for one pick list what showPlan does for the wins, but finds rows by item id, so a row can
// change its place and still be kept. Ids have to be unique within a list.
void FinaleView::showItems(QVBoxLayout *items, std::map<QString, ItemRow> &rows,
                           const std::vector<OnboardingPlan::Item> &plan, bool competitor)
{
    const ThemeMetrics &metrics = Theme::metrics();
    std::map<QString, ItemRow> shown;
    std::vector<QWidget *> order;
    for (const OnboardingPlan::Item &item : plan) {
        // An item's row is kept while its title and icon stay; its tick follows the model.
        const QString look = item.title + QChar(0x1f) + (item.icon ? QStringLiteral("1") + *item.icon : QString());
        auto kept = rows.find(item.id);
        // The title or icon changed, so the row is dropped and built again under the same id. The
        // tick is not lost, as refresh sets it from the model afterwards. The "1" in `look` tells
        // an empty icon string from no icon. Erasing invalidates `kept`, hence the reset to the
        // end.
        if (kept != rows.end() && kept->second.look != look) {
            drop(kept->second.row);
            rows.erase(kept);
            kept = rows.end();
        }
        ItemRow made;
        if (kept != rows.end()) {
            // Copied out first, since erasing the entry destroys it.
            made = kept->second;
            rows.erase(kept);
        } else {
            auto *row = new QWidget(items->parentWidget());
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(metrics.spacing.s);
            // A title is plain text: no mnemonic in "Pot & Petal".
            QString label = item.title;
            label.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // With an icon, the box carries no text, because the cell beside it shows the name.
            // Without one, "Pot && Petal" is drawn as "Pot & Petal".
            auto *box = new QCheckBox(item.icon ? QString() : label, row);
            box->setObjectName(QStringLiteral("pick:") + item.id);
            box->setFont(Fonts::system(metrics.font.body));
            // Takes the title itself: the box's own text may be empty or have doubled ampersands.
            box->setAccessibleName(item.title);
            line->addWidget(box);
            if (item.icon) {
                auto *cell = new AppNameCell(item.title, std::nullopt, item.icon, 22, row);
                // Owned by the cell, so no pointer to it is kept.
                new TicksBox(box, cell);
                line->addWidget(cell);
            }
            line->addStretch(1);
            // A copy, because `item` refers into a plan that can be replaced while the row lives
            // on.
            const QString id = item.id;
            // This also runs when refresh sets a tick from code, but then it passes the model the
            // value it already holds.
            connect(box, &QCheckBox::toggled, this, [this, id, competitor](bool on) {
                if (!m_model)
                    return;
                competitor ? m_model->setCompetitorPicked(id, on) : m_model->setKeywordPicked(id, on);
            });
            made = ItemRow{row, box, look};
        }
        order.push_back(made.row);
        shown.emplace(item.id, made);
    }
    // As with the wins, what is left in the old map has no item in the plan.
    for (const auto &[id, row] : rows)
        drop(row.row);
    rows = std::move(shown);
    // The heading stays first.
    place(items, 1, order);
}

void FinaleView::refresh()
{
    if (!m_model)
        return;
    const OnboardingFlowModel &model = *m_model;
    const bool sample = model.app() && model.app()->isSample;
    // Without an app the subtitle is blank and `sample` is false, so the button and note keep
    // their usual form.
    m_subtitle->setText(model.app() ? QStringLiteral("Quick wins for ") + model.app()->name + QStringLiteral(".")
                                    : QString());
    // Has to come before the loops below: they look boxes up by id, and a newly made box starts
    // unticked even when the model has its item picked.
    showPlan();
    for (const OnboardingPlan::Item &item : model.plan().keywords) {
        if (QCheckBox *box = keywordBox(item.id); box && box->isChecked() != model.pickedKeywords().contains(item.id))
            box->setChecked(model.pickedKeywords().contains(item.id));
    }
    for (const OnboardingPlan::Item &item : model.plan().competitors) {
        if (QCheckBox *box = competitorBox(item.id);
            box && box->isChecked() != model.pickedCompetitors().contains(item.id))
            box->setChecked(model.pickedCompetitors().contains(item.id));
    }
    m_keywords->setVisible(!model.plan().keywords.empty());
    m_competitors->setVisible(!model.plan().competitors.empty());
    // Hidden as a whole when both lists are empty, so that the column leaves no gap for it.
    m_picks->setVisible(!model.plan().keywords.empty() || !model.plan().competitors.empty());
    m_start->setText(sample ? QStringLiteral("Continue") : QStringLiteral("Start tracking"));
    // This blocks Return during a save too, as keyPressEvent asks whether the button is enabled.
    m_start->setEnabled(!model.saving());
    m_note->setVisible(!sample);
    // Reached at each refresh while a problem stands, not once per failure. The occurrence goes
    // along with the text, so that two failures with the same wording can be told apart.
    if (model.saveProblem())
        m_banner.post(*model.saveProblem(), model.saveProblemOccurrence());
}

void FinaleView::keyPressEvent(QKeyEvent *event)
{
    // Covers both Return and the keypad's Enter. The running check keeps a held key, which
    // repeats, from starting the task twice. When the button can't start, the key goes on to
    // QWidget and from there to the parent.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_start->isEnabled()
        && !m_start->isRunning()) {
        m_start->start();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Orvane
