/*
 * Lets the user find an app by name or link and hands the choice to the flow model. Typing stores
 * the text in the model and restarts a short wait; when the wait ends the model searches, and its
 * change signal brings control back to refresh. That shows at most one of three things under the
 * field: a placeholder, a problem or the matches. A click on a match, or Return for the first one,
 * passes it to the model. The view itself remembers only which matches it has built rows for.
 */
#include "Onboarding/FirstRunAppPicker.h"

#include "EngineOnboarding/OnboardingSample.h"
#include "Kit/AppNameCell.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/OnboardingPieces.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The field's box: the surface colour in a rounded rectangle, ringed in the accent while the
// input has focus.
class SearchBox final : public QWidget {
public:
    SearchBox(QLineEdit *input, QWidget *parent) : QWidget(parent), m_input(input)
    {
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        // The focus belongs to the input, not to this box, so a change of focus doesn't repaint
        // the box by itself; the picker's eventFilter asks for that.
        const bool focused = m_input->hasFocus();
        const qreal width = focused ? 2 : 1;
        // A pen draws half its width to each side of the path. Moving the path in by that half, 1
        // for the focused ring and 0.5 otherwise, keeps the whole line inside the widget.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const QPainterPath shape = Painting::continuousRect(box, OnboardingLook::fieldRadius);
        painter.fillPath(shape, theme.color(Theme::surface));
        painter.setPen(QPen(theme.color(focused ? Theme::accent : Theme::border), width));
        painter.drawPath(shape);
    }

private:
    QLineEdit *m_input;
};

// One match: the whole row is the button.
class ResultRow final : public QAbstractButton {
public:
    ResultRow(const AppRow &row, QWidget *parent) : QAbstractButton(parent)
    {
        const ThemeMetrics &metrics = Theme::metrics();
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(row.name + QStringLiteral(", ") + row.developer);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(metrics.spacing.l, metrics.spacing.m, metrics.spacing.l, metrics.spacing.m);
        const QString subtitle = FirstRunAppPicker::rowSubtitle(row.developer, row.category);
        // An empty subtitle is passed as none, not as an empty string.
        auto *cell = new AppNameCell(row.name, subtitle.isEmpty() ? std::nullopt : std::optional(subtitle),
                                     row.icon, 40, this);
        // Lets hover and clicks through to the row, which is the button.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(cell, 1);
        // An absent rating and a rating of zero both leave the star out. A rating of 4.56 reads "★
        // 4.6".
        if (row.rating && *row.rating > 0) {
            auto *rating = new ThemedLabel(QStringLiteral("★ ") + QString::asprintf("%.1f", *row.rating),
                                           Fonts::system(metrics.font.footnote), Theme::secondary, this);
            rating->setObjectName(QStringLiteral("rating"));
            line->addWidget(rating);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool focused = Painting::showsFocus(*this);
        // At rest the row paints nothing of its own; its children draw the icon and the texts.
        if (!underMouse() && !focused)
            return;
        QPainter painter(this);
        if (underMouse())
            painter.fillRect(rect(), Painting::faded(Theme::shared().color(Theme::foreground), 0.04));
        if (focused)
            Painting::focusRing(painter, QRectF(rect()), Theme::metrics().radius.control,
                                Theme::shared().color(Theme::accent));
    }
    // The tint depends on underMouse, so entering and leaving each need a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

// Joins the parts that are known: "Acme" and "Games" give "Acme · Games", and "Acme" with a
// missing category gives "Acme" and no separator. When neither is known the result is empty.
QString FirstRunAppPicker::rowSubtitle(const QString &developer, const QString &category)
{
    QStringList parts;
    for (const QString &part : {developer, category}) {
        if (part != Format::missing() && !part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

FirstRunAppPicker::FirstRunAppPicker(OnboardingFlowModel &model, std::function<void()> onSkip,
                                     std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_model(&model), m_onSkip(std::move(onSkip)), m_clock(std::move(clock))
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(OnboardingLook::screenMargin, OnboardingLook::screenMargin,
                               OnboardingLook::screenMargin, OnboardingLook::screenMargin);
    column->setSpacing(metrics.spacing.xxxl);
    column->setAlignment(Qt::AlignHCenter);

    m_bot = new BotView(Bot::Scope, 96, content);
    m_bot->setPokeable(true);
    column->addWidget(m_bot, 0, Qt::AlignHCenter);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(metrics.spacing.m);
    ThemedLabel *title = textLabel(QStringLiteral("Which app should we look at?"), TextRole::hero, Theme::foreground,
                                   content, QFont::Bold, TextFlow::Wrap);
    title->setAlignment(Qt::AlignHCenter);
    heading->addWidget(title);
    ThemedLabel *line = textLabel(QStringLiteral("Type its name or paste its App Store link. No account needed."),
                                  TextRole::subheadline, Theme::secondary, content, QFont::Normal, TextFlow::Wrap);
    line->setAlignment(Qt::AlignHCenter);
    heading->addWidget(line);
    column->addLayout(heading);

    auto *search = new QWidget(content);
    // One fixed width for the field, placeholder, problem and matches, so that they line up and
    // don't shift as one replaces another.
    search->setFixedWidth(560);
    auto *searchColumn = new QVBoxLayout(search);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->setSpacing(metrics.spacing.m);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("search"));
    // The frame, the macOS focus ring and the background are all turned off, because SearchBox
    // paints its own behind the field.
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("App name or App Store link"));
    m_field->setAccessibleName(QStringLiteral("App name or App Store link"));
    m_field->setFont(textFont(OnboardingLook::searchText));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->setText(model.query());
    m_fieldBox = new SearchBox(m_field, search);
    auto *fieldLine = new QHBoxLayout(m_fieldBox);
    fieldLine->setContentsMargins(metrics.spacing.xl, Theme::metrics().spacing.card, metrics.spacing.xl,
                                  Theme::metrics().spacing.card);
    // SearchBox needs the input when it is constructed, so the field is made without a parent and
    // moves into its box here.
    m_field->setParent(m_fieldBox);
    fieldLine->addWidget(m_field);
    m_field->installEventFilter(this);
    searchColumn->addWidget(m_fieldBox);

    SkeletonRows::Options skeleton;
    skeleton.count = 3;
    skeleton.icon = true;
    skeleton.columns = 0;
    skeleton.label = QStringLiteral("Searching the App Store");
    m_skeleton = new SkeletonRows(skeleton, search);
    searchColumn->addWidget(m_skeleton);

    m_problemRow = new QWidget(search);
    auto *problemLine = new QHBoxLayout(m_problemRow);
    problemLine->setContentsMargins(metrics.spacing.l, metrics.spacing.l, metrics.spacing.l, metrics.spacing.l);
    problemLine->setSpacing(metrics.spacing.l);
    auto *confused = new BotView(Bot::Scope, 36, m_problemRow);
    confused->setMood(BotMood::Confused, 0);
    problemLine->addWidget(confused);
    m_problem = textLabel(QString(), TextRole::body, Theme::secondary, m_problemRow, QFont::Normal, TextFlow::Wrap);
    problemLine->addWidget(m_problem, 1);
    searchColumn->addWidget(m_problemRow);

    m_results = new RoundedBox(OnboardingLook::fieldRadius, false, search);
    m_resultColumn = new QVBoxLayout(m_results);
    m_resultColumn->setContentsMargins(0, 0, 0, 0);
    m_resultColumn->setSpacing(0);
    searchColumn->addWidget(m_results);
    column->addWidget(search, 0, Qt::AlignHCenter);

    m_sample = new HButton(QStringLiteral("Try a sample app"), HButton::Kind::Secondary, content);
    m_sample->setObjectName(QStringLiteral("sample"));
    column->addWidget(m_sample, 0, Qt::AlignHCenter);
    m_skip = new HButton(QStringLiteral("Skip, take me to the app"), HButton::Kind::Ghost, content);
    m_skip->setObjectName(QStringLiteral("skip"));
    column->addWidget(m_skip, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CenteredScroll(content, std::nullopt, this));

    // textEdited is sent for the user's own edits but not for setText. That is why refresh can
    // write the model's query into the field without starting another search.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setQuery(text);
        scheduleSearch();
    });
    connect(m_sample, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->begin(OnboardingSample::app());
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
    connect(&model, &OnboardingFlowModel::changed, this, &FirstRunAppPicker::refresh);
    // Sets the first state; until this runs, the placeholder, the problem row and the results box
    // have not been told whether to show.
    refresh();
}

FirstRunAppPicker::~FirstRunAppPicker()
{
    // The pending wait is tied to the model, which can outlive this view, so without this a search
    // could still start after the picker is gone.
    m_debounce.cancel();
}

void FirstRunAppPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
    // A query already in the model when the screen appears is searched for without a keystroke.
    scheduleSearch();
}

bool FirstRunAppPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        // The box is only repainted; the event still goes on to the field, which needs it for its
        // cursor.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_fieldBox->update();
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (m_model && !m_model->results().isEmpty())
                    m_model->choose(m_model->results().first());
                // Taken even when there are no matches, so that Return doesn't travel on to a
                // parent.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FirstRunAppPicker::scheduleSearch()
{
    // Each call replaces the wait before it, so several letters typed faster than `debounce` lead
    // to one search, after the last of them. The new wait gets a token of its own, because the old
    // one has been cancelled.
    m_debounce.cancel();
    m_debounce = CancellationToken();
    // The callback holds the model weakly and no text: the search uses whatever query the model
    // has when the wait ends.
    Clock::after(m_clock, debounce, m_model, m_debounce, [model = m_model] {
        if (model)
            model->search();
    });
}

void FirstRunAppPicker::refresh()
{
    if (!m_model)
        return;
    const OnboardingFlowModel &model = *m_model;
    m_bot->setMood(model.searching() ? BotMood::Searching : BotMood::Happy, 0);
    // Writing the same text again would send the cursor to the end while the user edits in the
    // middle, so the field is set only when it differs.
    if (m_field->text() != model.query())
        m_field->setText(model.query());
    // The placeholder comes first, then the problem, then the rows, and each rules out the ones
    // after it. A new search with five earlier matches and no problem keeps those rows on screen
    // instead of the placeholder. With no search, problem or matches, all three are false and
    // nothing shows below the field.
    const bool skeleton = model.searching() && model.results().isEmpty();
    const bool problem = !skeleton && model.searchProblem().has_value();
    const bool rows = !skeleton && !problem && !model.results().isEmpty();
    m_skeleton->setVisible(skeleton);
    m_problemRow->setVisible(problem);
    if (problem) {
        m_problem->setText(*model.searchProblem());
        m_problemRow->setAccessibleName(*model.searchProblem());
    }
    // Runs before the box is shown, so that it appears with the current matches, and also while it
    // stays hidden, so that old rows don't linger.
    rebuildRows();
    m_results->setVisible(rows);
}

void FirstRunAppPicker::rebuildRows()
{
    QList<std::int64_t> ids;
    for (const AppRow &row : m_model->results())
        ids.append(row.id);
    // The model can change without new matches, for example when a search begins. Leaving the rows
    // alone while the ids and their order are the same keeps their focus and hover.
    if (ids == m_shownIDs)
        return;
    m_shownIDs = ids;
    // takeAt returns null once the column is empty, which ends the loop. The item is ours to
    // delete at once, but the widget is deleted later, because the click that led here can come
    // from one of these very rows.
    while (QLayoutItem *item = m_resultColumn->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // These pointers are about to dangle.
    m_rows.clear();
    const QList<AppRow> &results = m_model->results();
    for (qsizetype i = 0; i < results.size(); ++i) {
        auto *row = new ResultRow(results.at(i), m_results);
        // Keeps its own copy of the match rather than an index, so a click chooses the app the row
        // shows even if the model's list has changed since.
        connect(row, &QAbstractButton::clicked, this, [this, chosen = results.at(i)] {
            if (m_model)
                m_model->choose(chosen);
        });
        m_resultColumn->addWidget(row);
        m_rows.append(row);
        // Dividers go between rows only: three matches give two dividers and five items in the
        // column.
        if (i + 1 < results.size())
            m_resultColumn->addWidget(new SettingDivider(m_results));
    }
}

} // namespace Orvane
