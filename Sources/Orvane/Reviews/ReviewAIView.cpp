/*
 * Draws the AI analysis of an app's reviews and passes user actions on, while ReviewAIModel holds
 * the state of a run. The view's constructor builds the progress, connect and start panels once.
 * Each changed() from the model then calls render(), which picks the panel to show and rebuilds
 * the results only when the analysis differs from the copy in m_built. buildResults() turns that
 * copy into tiles, finding cards, topic chips and version rows, whose clicks hand a title and
 * review ids to m_showReviews. Starting, cancelling, asking the chat and opening settings go back
 * through the model and the app state.
 */
#include "Reviews/ReviewAIView.h"

#include "AI/AIPreferences.h"
#include "Chat/ChatStore.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/MeterBar.h"
#include "Kit/MetricCard.h"
#include "Kit/Panel.h"
#include "Kit/SourceTag.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Reviews/ReviewAIModel.h"
#include "Reviews/ReviewChatContext.h"
#include "State/AppState.h"
#include "Support/Format.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The switch has no default, so a compiler that checks enum switches can point here when a label
// is added. Neutral leaves the switch and shares the muted colour with a value outside the enum.
ColorPair sentimentColor(SentimentLabel label)
{
    switch (label) {
    case SentimentLabel::Positive:
        return Theme::success;
    case SentimentLabel::Mixed:
        return Theme::warning;
    case SentimentLabel::Negative:
        return Theme::danger;
    case SentimentLabel::Neutral:
        break;
    }
    return Theme::muted;
}

// Raises only the first character and keeps the rest as it is: "feature request" becomes "Feature
// request". Empty text comes back unchanged.
QString capitalised(const QString &raw)
{
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1);
}

// Cards in as many columns of at least 260 as the width allows.
class CardGrid final : public QWidget {
public:
    explicit CardGrid(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(Theme::metrics().spacing.l);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Places the cards at once with whatever width the grid has now. That width may not be the
    // final one, so resizeEvent() places them again when it changes the number of columns.
    void add(QWidget *card)
    {
        m_cards.push_back(card);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        // n columns need n * 260 + (n - 1) * 12, so adding one gap to the width lets a plain
        // division count them. A width of 804 gives 816 / 272 = 3 columns, while 803 gives 2. A
        // width below 260 would give 0, which max() raises to 1 and so also keeps the division and
        // modulo below valid.
        const int columns = std::max(1, (width() + 12) / (260 + 12));
        // Most resizes change neither the column count nor the number of cards, and then the
        // layout is left alone. The card count is part of the test because add() has to place a
        // new card even when the columns stay the same.
        if (columns == m_columns && m_placed == m_cards.size())
            return;
        m_columns = columns;
        m_placed = m_cards.size();
        // Taking a card out of the layout neither deletes it nor changes its parent, so the same
        // widgets are put back in their new cells. With 3 columns, card 4 goes to row 1, column 1.
        for (QWidget *card : m_cards)
            m_grid->removeWidget(card);
        for (std::size_t i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], int(i) / columns, int(i) % columns);
        // A column keeps its stretch after its cards have gone. Without the reset to 0, going from
        // 3 columns to 2 would leave an empty third column still claiming a share of the width.
        for (int c = 0; c < 8; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QGridLayout *m_grid;
    std::vector<QWidget *> m_cards;
    // 0 is a count place() can't compute, so its first call always lays the cards out.
    int m_columns = 0;
    std::size_t m_placed = 0;
};

// A capsule chip: a dot in the topic's colour, its name and its number of reviews.
class TopicChip final : public QWidget {
public:
    TopicChip(const ReviewTopic &topic, std::function<void()> open, QWidget *parent)
        : QWidget(parent), m_topic(topic), m_open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
        // The name is filled in last, so a percent sign followed by a digit inside a topic name
        // stays plain text and isn't taken for a placeholder.
        setToolTip(QStringLiteral("Show the %1 reviews about %2").arg(topic.reviewIDs.size()).arg(topic.name));
        setAccessibleName(topic.name);
        // paintEvent() reads its colours from the theme on each paint, so a theme change needs no
        // more than a repaint.
        Theme::repaintOnChange(this);
    }
    // Adds up the same pieces that paintEvent() places by hand: edge 8, dot 6, gap 4, name, gap 4,
    // count, edge 8. A name 40 wide and a count 14 wide give 84. The fonts and numbers must be
    // changed in both places together, or the text is cut off or sits off centre.
    QSize sizeHint() const override
    {
        const int name = Fonts::textSize(textFont(TextRole::footnote), m_topic.name).width();
        const int count =
            Fonts::textSize(textFont(TextRole::caption), QString::number(m_topic.reviewIDs.size())).width();
        return {8 + 6 + 4 + name + 4 + count + 8, 24};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the box in by half a pixel on each side keeps the smoothed edge of the capsule
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(Theme::surfaceSecondary));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setBrush(theme.color(sentimentColor(m_topic.sentiment)));
        painter.drawEllipse(QRectF(8, height() / 2.0 - 3, 6, 6));
        painter.setFont(textFont(TextRole::footnote));
        painter.setPen(theme.color(Theme::foreground));
        const int name = Fonts::textSize(textFont(TextRole::footnote), m_topic.name).width();
        // The text starts at 18, which is the edge, the dot and the gap (8 + 6 + 4). The extra
        // pixel of width guards the last letter against rounding in the measured name.
        painter.drawText(QRect(18, 0, name + 1, height()), Qt::AlignVCenter, m_topic.name);
        painter.setFont(textFont(TextRole::caption));
        painter.setPen(theme.color(Theme::muted));
        // The rectangle runs past the chip's right edge on purpose. The text is left-aligned, so
        // only its start matters: for a name 40 wide that is 18 + 40 + 4 = 62.
        painter.drawText(QRect(18 + name + 4, 0, width(), height()), Qt::AlignVCenter,
                         QString::number(m_topic.reviewIDs.size()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed, even when the pointer has since
        // left it. Checking the position lets the user drop a click by dragging away before
        // letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    ReviewTopic m_topic;
    std::function<void()> m_open;
};

// A whole row that opens something.
class ClickRow final : public QWidget {
public:
    // An empty `open` is allowed: the row still shows the hand cursor, but a click does nothing.
    ClickRow(std::function<void()> open, QWidget *parent) : QWidget(parent), m_open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

// MARK: FindingCard

FindingCard::FindingCard(ReviewFinding finding, std::function<void()> open, QWidget *parent)
    : QWidget(parent), m_finding(std::move(finding)), m_open(std::move(open))
{
    // The constructor lays out only the count, title and quote as widgets. The background, badge
    // and severity dots come from paintEvent(), so a change to the top row has to be made in both.
    setObjectName(QStringLiteral("findingCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Show the %1 reviews behind this finding").arg(m_finding.count));
    setAccessibleName(m_finding.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.l, Theme::metrics().spacing.l,
                               Theme::metrics().spacing.l);
    column->setSpacing(Theme::metrics().spacing.s);
    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::metrics().spacing.s);
    // The badge and the dots are painted; this keeps their room.
    top->addSpacing(QFontMetrics(textFont(TextRole::micro, QFont::Bold))
                        .horizontalAdvance(ReviewEnums::rawValue(m_finding.type).toUpper()) +
                    12 + 6 + 3 * 5 + 2 * 2 + 4);
    top->addStretch(1);
    // Kept as a member because paintEvent() lines the badge and dots up with its centre, and the
    // hover events change its colour.
    m_count = textLabel(Format::count(m_finding.count, QStringLiteral("review"), QStringLiteral("reviews")),
                        TextRole::caption, Theme::muted, this, QFont::Normal, TextFlow::Wrap);
    // The count must stay on one line: if it wrapped in a narrow card, its centre would move down
    // and take the painted badge and dots with it.
    m_count->setWordWrap(false);
    top->addWidget(m_count);
    column->addLayout(top);
    column->addWidget(
        textLabel(m_finding.title, TextRole::body, Theme::foreground, this, QFont::DemiBold, TextFlow::Wrap));
    auto *quote = textLabel(QStringLiteral("\u201C") + m_finding.quote + QStringLiteral("\u201D"), TextRole::footnote,
                            Theme::secondary, this, QFont::Normal, TextFlow::Wrap);
    // Starts from the label's own font, so the size set by its text role stays and only the slant
    // changes.
    QFont italic = quote->font();
    italic.setItalic(true);
    quote->setFont(italic);
    quote->setMaximumLines(3);
    column->addWidget(quote);
    // Cards in one grid row share the height of the tallest. The stretch takes up the spare room
    // at the bottom, so the text of a shorter card stays at the top.
    column->addStretch(1);
    Theme::repaintOnChange(this);
}

// Praise is worded as a strength and shows its severity number as it is. For the other types the
// number is held within the three words: 0 and 1 give "Minor", 2 gives "Notable", 3 and above give
// "Serious".
QString FindingCard::severityHelp(const ReviewFinding &finding)
{
    if (finding.type == FindingType::Praise)
        return QStringLiteral("Strength %1 of 3").arg(finding.severity);
    static const QStringList words{QStringLiteral("Minor"), QStringLiteral("Notable"), QStringLiteral("Serious")};
    return words[std::clamp(finding.severity - 1, 0, 2)];
}

// Bug leaves the switch and takes the danger colour, as does a value outside the enum. The badge
// text, its fill and the filled dots all use this colour.
ColorPair FindingCard::typeColor(FindingType type)
{
    switch (type) {
    case FindingType::Complaint:
        return Theme::warning;
    case FindingType::Request:
        return Theme::accent;
    case FindingType::Praise:
        return Theme::success;
    case FindingType::Bug:
        break;
    }
    return Theme::danger;
}

// Mouse releases end up here, and being public it also lets other code open the reviews without a
// mouse event. Without a callback it does nothing.
void FindingCard::click()
{
    if (m_open)
        m_open();
}

void FindingCard::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path. Half a pixel inwards puts the hover outline on whole
    // pixels, sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(theme.color(Theme::surfaceSecondary));
    QColor outline = theme.color(Theme::accent);
    outline.setAlphaF(0.5);
    painter.setPen(m_hover ? QPen(outline, 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, Theme::metrics().radius.card, Theme::metrics().radius.card);

    const QColor tint = theme.color(typeColor(m_finding.type));
    const QFont badgeFont = textFont(TextRole::micro, QFont::Bold);
    const QString badge = ReviewEnums::rawValue(m_finding.type).toUpper();
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 12;
    // The vertical position comes from the laid-out count label instead of a fixed number, so the
    // badge follows the label when the font or margins change. The capsule is 16 high and starts 8
    // above this line; the dots are 5 high and start 2.5 above it.
    const int line = m_count->geometry().center().y();
    const QRectF capsule(12, line - 8, badgeWidth, 16);
    QColor fill = tint;
    // A faint wash of the same tint lies behind the badge text, which is drawn at full strength.
    fill.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, Theme::metrics().radius.tile, Theme::metrics().radius.tile);
    painter.setFont(badgeFont);
    painter.setPen(tint);
    painter.drawText(capsule, Qt::AlignCenter, badge);
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= 3; ++i) {
        // Severity 2 fills the first two dots and leaves the third in the border colour. A value
        // of 0 or less fills none, and one above 3 fills all three.
        painter.setBrush(i <= m_finding.severity ? tint : theme.color(Theme::border));
        // Dots are 5 wide at steps of 7, so the last one ends 6 + 14 + 5 = 25 past the badge. The
        // space reserved in the constructor is that 25, the 12 of badge padding and 4 to spare,
        // plus the text width; a new dot size or gap must be changed there too.
        painter.drawEllipse(QRectF(capsule.right() + 6 + (i - 1) * 7, line - 2.5, 5, 5));
    }
}

void FindingCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    // The label is recoloured along with the outline, and leaveEvent() undoes both. The flag alone
    // changes nothing on screen until update() asks for a paint.
    m_count->setColor(Theme::accent);
    update();
}

void FindingCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    m_count->setColor(Theme::muted);
    update();
}

void FindingCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QWidget::mouseReleaseEvent(event);
}

// MARK: ReviewAIView

ReviewAIView::ReviewAIView(AppState &state, ReviewAIModel &model, std::int64_t appID, std::optional<QString> appName,
                           std::vector<ReviewsAPI::StoreReview> reviews, ShowReviews showReviews, Now now,
                           QWidget *parent)
    : QWidget(parent), m_state(&state), m_model(&model), m_appID(appID), m_appName(std::move(appName)),
      m_reviews(std::move(reviews)), m_showReviews(std::move(showReviews)),
      m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
{
    // The panels are made once, in the order they appear, and render() only shows or hides them
    // and fills in their texts. An empty `now` falls back to the system clock; passing one fixes
    // the "Analyzed ..." text to a chosen time.
    setObjectName(QStringLiteral("reviewAI"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, Theme::metrics().spacing.xl);
    m_column->setSpacing(Theme::metrics().spacing.xl);

    // Progress.
    auto *progress = new QWidget;
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(Theme::metrics().spacing.m);
    auto *progressRow = new QHBoxLayout;
    m_progressText = textLabel({}, TextRole::body, Theme::foreground, progress, QFont::Medium, TextFlow::Wrap);
    progressRow->addWidget(m_progressText, 1);
    auto *cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, progress);
    cancel->setControlSize(ControlSize::Small);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        // m_model is a QPointer, which turns null when the model is deleted, so a click after that
        // does nothing.
        if (m_model)
            m_model->cancel();
    });
    progressRow->addWidget(cancel);
    progressColumn->addLayout(progressRow);
    m_progressBar = new MeterBar(0, 1, Theme::accent, progress);
    progressColumn->addWidget(m_progressBar);
    progressColumn->addWidget(
        textLabel(QStringLiteral("Usually 1\u20133 minutes. You can switch tabs; the analysis keeps running."),
                  TextRole::caption, Theme::muted, progress, QFont::Normal, TextFlow::Wrap));
    m_progressPanel = new Panel(std::nullopt, nullptr, false, progress, this);
    m_progressPanel->setObjectName(QStringLiteral("progressPanel"));
    m_column->addWidget(m_progressPanel);

    // Connect.
    auto *connectBody = new QWidget;
    auto *connectColumn = new QVBoxLayout(connectBody);
    connectColumn->setContentsMargins(0, 0, 0, 0);
    connectColumn->setSpacing(Theme::metrics().spacing.m);
    auto *connectTitle = new QHBoxLayout;
    connectTitle->setSpacing(Theme::metrics().spacing.s);
    connectTitle->addWidget(new SymbolView(Icon::Sparkles, 14, Theme::accent, connectBody));
    connectTitle->addWidget(textLabel(QStringLiteral("Connect an AI provider"), TextRole::callout, Theme::foreground,
                                      connectBody, QFont::DemiBold, TextFlow::Wrap),
                            1);
    connectColumn->addLayout(connectTitle);
    connectColumn->addWidget(
        textLabel(QStringLiteral("The globally selected AI connection is unavailable. Check its API "
                                 "credentials or CLI installation in Settings \u2192 AI. Your saved "
                                 "analysis remains available."),
                  TextRole::footnote, Theme::secondary, connectBody, QFont::Normal, TextFlow::Wrap));
    auto *openSettings = new HButton(QStringLiteral("Open Settings \u2192 AI"), HButton::Kind::Primary, connectBody);
    openSettings->setControlSize(ControlSize::Small);
    openSettings->setSymbol(Icon::ArrowUpRight);
    connect(openSettings, &QAbstractButton::clicked, this, &ReviewAIView::openAISettings);
    auto *connectRow = new QHBoxLayout;
    connectRow->addWidget(openSettings);
    connectRow->addStretch(1);
    connectColumn->addLayout(connectRow);
    m_connectPanel = new Panel(std::nullopt, nullptr, false, connectBody, this);
    m_connectPanel->setObjectName(QStringLiteral("connectPanel"));
    m_column->addWidget(m_connectPanel);

    // Start.
    auto *startBody = new QWidget;
    auto *startRow = new QHBoxLayout(startBody);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->setSpacing(Theme::metrics().spacing.xl);
    auto *startTexts = new QVBoxLayout;
    startTexts->setSpacing(Theme::metrics().spacing.xs);
    // The title and text start empty because they depend on the number of reviews and the
    // provider's name, which render() fills in.
    m_startTitle = textLabel({}, TextRole::callout, Theme::foreground, startBody, QFont::DemiBold, TextFlow::Wrap);
    m_startText = textLabel({}, TextRole::footnote, Theme::secondary, startBody, QFont::Normal, TextFlow::Wrap);
    startTexts->addWidget(m_startTitle);
    startTexts->addWidget(m_startText);
    startRow->addLayout(startTexts, 1);
    auto *start = new HButton(QStringLiteral("Analyze with AI"), HButton::Kind::Primary, startBody);
    start->setSymbol(Icon::Sparkles);
    connect(start, &QAbstractButton::clicked, this, &ReviewAIView::run);
    startRow->addWidget(start, 0, Qt::AlignVCenter);
    m_startPanel = new Panel(std::nullopt, nullptr, false, startBody, this);
    m_startPanel->setObjectName(QStringLiteral("startPanel"));
    m_column->addWidget(m_startPanel);

    // The holder is a fixed slot in the column. The results inside it are deleted and rebuilt, and
    // without it each new set would have to be inserted again above the closing stretch.
    m_resultsHolder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_resultsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_resultsHolder);
    m_column->addStretch(1);

    // Connected only now that the panels and the holder exist, since render() uses them without
    // checking for null.
    connect(&model, &ReviewAIModel::changed, this, &ReviewAIView::render);
    // A connection chosen in the settings shows at once.
    connect(&AISelectionNotifier::shared(), &AISelectionNotifier::changed, this, [this] {
        if (m_model)
            m_model->refreshProvider();
    });
    // The model may already have an analysis or a run in progress, and no signal will come for
    // that state, so the first picture is drawn by hand.
    render();
}

ReviewAIView::~ReviewAIView()
{
    // QObject drops connections by itself only after this class's members have been destroyed.
    // Cutting the model off first means a changed() sent during the teardown can't reach render()
    // on a half-destroyed view.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
}

// The order of the tests is the rule. A run comes first, even with an older analysis on screen. A
// saved analysis without a provider gives None, so it stays readable without the connect panel.
// With a provider and no analysis the result is Start.
ReviewAIView::Top ReviewAIView::top(bool running, bool hasProvider, bool hasAnalysis)
{
    if (running)
        return Top::Progress;
    if (!hasProvider && !hasAnalysis)
        return Top::Connect;
    return hasAnalysis ? Top::None : Top::Start;
}

QString ReviewAIView::headline(const ReviewAnalysis &analysis)
{
    QString out = QStringLiteral("AI analysis \u00B7 %1 reviews").arg(analysis.reviewCount);
    // One batch is the plain case and isn't mentioned, so a chunkCount of 0 or 1 gives only the
    // number of reviews.
    if (analysis.chunkCount >= 2)
        out += QStringLiteral(" in %1 batches").arg(analysis.chunkCount);
    return out;
}

QString ReviewAIView::droppedText(int count)
{
    // Also covers a negative count. Above that only the plural changes: 1 gives "1 AI finding
    // removed ...".
    if (count <= 0)
        return {};
    return QStringLiteral("%1 AI finding%2 removed because the review IDs or quote didn't check out.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

void ReviewAIView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The connection may have changed while the page was hidden, so the provider is looked up
    // again each time the page is shown.
    if (m_model)
        m_model->refreshProvider();
}

// Brings every part of the view in line with the model and can be called at any time. It runs on
// each changed(), progress steps included, so the costly rebuild sits behind a comparison and the
// rest only sets texts and states.
void ReviewAIView::render()
{
    if (!m_model)
        return;
    const ReviewAIModel &model = *m_model;
    // Stored so that shownTop() reports the same choice the three panels below are set from. At
    // most one of them is visible, and none for Top::None.
    m_top = top(model.running(), model.providerLabel().has_value(), model.analysis().has_value());
    m_progressPanel->setVisible(m_top == Top::Progress);
    m_connectPanel->setVisible(m_top == Top::Connect);
    m_startPanel->setVisible(m_top == Top::Start);
    m_progressText->setText(model.message());
    m_progressBar->setValue(model.progress(), 1);
    m_startTitle->setText(QStringLiteral("Analyze %1 reviews with AI").arg(m_reviews.size()));
    m_startText->setText(QStringLiteral("Sentiment, topics, complaints, bugs, feature requests, praise and version "
                                        "changes. Every finding links to its reviews and quotes are checked word for "
                                        "word. Uses ")
                         + model.providerLabel().value_or(QStringLiteral("your AI provider"))
                         + QStringLiteral("; usage is billed to your account."));
    // The retry holds a QPointer to the view, so choosing it after the view has been deleted does
    // nothing.
    if (model.error())
        m_banner.post(*model.error(), [self = QPointer(this)] {
            if (self)
                self->run();
        });

    // Compares the contents, including the case where one side has no analysis. A new result, a
    // switch to another saved one and a cleared one all rebuild, while a mere progress step leaves
    // the cards and their hover state alone.
    if (model.analysis() != m_built) {
        m_built = model.analysis();
        // Deleting the results also deletes the cards, tiles, buttons and stale label inside them.
        // The plain pointers to those are cleared right here, so the accessors can't hand out
        // deleted widgets when there is no new analysis to build.
        delete m_results;
        m_results = nullptr;
        m_cards.clear();
        m_metrics.clear();
        m_rerun = nullptr;
        m_ask = nullptr;
        m_stale = nullptr;
        if (m_built)
            buildResults(*m_built);
    }
    // buildResults() sets m_results, m_stale and m_rerun together, so this one check covers them
    // all.
    if (m_results) {
        // The label's parent is the row that also holds the warning icon, so hiding the parent
        // hides both.
        m_stale->parentWidget()->setVisible(model.stale());
        // During a run the progress panel offers Cancel instead. The older results may stay on
        // screen meanwhile, without this button.
        m_rerun->setVisible(!model.running());
        m_rerun->setText(model.stale() ? QStringLiteral("Analyze again") : QStringLiteral("Re-run"));
        m_rerun->setKind(model.stale() ? HButton::Kind::Primary : HButton::Kind::Secondary);
        // Without a provider the button stays visible but can't be pressed, and its tooltip says
        // where to connect one.
        m_rerun->setEnabled(model.providerLabel().has_value());
        m_rerun->setToolTip(model.providerLabel() ? QStringLiteral("Run the analysis again (uses your AI provider)")
                                                  : QStringLiteral("Connect an AI provider in Settings \u2192 AI"));
    }
}

// Expects the old results to be deleted and m_cards and m_metrics to be empty, which render() sees
// to, because it only appends to them. What can change without a new analysis, such as the stale
// mark and the state of the re-run button, is left to render().
void ReviewAIView::buildResults(const ReviewAnalysis &analysis)
{
    m_results = new QWidget(m_resultsHolder);
    m_results->setObjectName(QStringLiteral("aiResults"));
    auto *column = new QVBoxLayout(m_results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xl);

    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.l);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Theme::metrics().spacing.xxs);
    auto *title =
        textLabel(headline(analysis), TextRole::body, Theme::foreground, m_results, QFont::DemiBold, TextFlow::Wrap);
    title->setWordWrap(false);
    titles->addWidget(title);
    // The relative time is worked out once, when the results are built, using the view's own
    // clock. The tooltip gives the exact date and time in the user's time zone.
    auto *when = textLabel(QStringLiteral("Analyzed ") + Format::relative(analysis.createdAt, m_now()),
                           TextRole::caption, Theme::muted, m_results, QFont::Normal, TextFlow::Wrap);
    when->setToolTip(Format::abbreviatedDate(analysis.createdAt.toLocalTime()) + QStringLiteral(", ")
                     + QLocale().toString(analysis.createdAt.toLocalTime().time(), QLocale::ShortFormat));
    titles->addWidget(when);
    header->addLayout(titles);
    auto *staleRow = new QWidget(m_results);
    auto *staleLayout = new QHBoxLayout(staleRow);
    staleLayout->setContentsMargins(0, 0, 0, 0);
    staleLayout->setSpacing(Theme::metrics().spacing.xs);
    staleLayout->addWidget(new SymbolView(Icon::ExclamationmarkTriangle, 12, Theme::warning, staleRow));
    // Made visible by default; render() sets the row's visibility straight after the build.
    m_stale = textLabel(QStringLiteral("Reviews changed since this analysis"), TextRole::caption, Theme::warning,
                        staleRow, QFont::Normal, TextFlow::Wrap);
    m_stale->setWordWrap(false);
    staleLayout->addWidget(m_stale);
    header->addWidget(staleRow);
    header->addStretch(1);
    m_ask = new HButton(QStringLiteral("Ask about these reviews"), HButton::Kind::Secondary, m_results);
    m_ask->setControlSize(ControlSize::Small);
    m_ask->setSymbol(Icon::BubbleLeftAndTextBubbleRight);
    connect(m_ask, &QAbstractButton::clicked, this, &ReviewAIView::askInChat);
    header->addWidget(m_ask);
    m_rerun = new HButton(QStringLiteral("Re-run"), HButton::Kind::Secondary, m_results);
    m_rerun->setControlSize(ControlSize::Small);
    m_rerun->setSymbol(Icon::ArrowClockwise);
    connect(m_rerun, &QAbstractButton::clicked, this, &ReviewAIView::run);
    header->addWidget(m_rerun);
    column->addLayout(header);

    // Adds up the findings of several types, so the tile matches the section that groups them: 4
    // complaints and 2 bugs show as 6.
    const auto countOf = [&](std::initializer_list<FindingType> types) {
        int n = 0;
        for (FindingType type : types)
            n += int(analysis.findingsOf(type).size());
        return n;
    };
    auto *cards = new QHBoxLayout;
    cards->setSpacing(Theme::metrics().spacing.xl);
    // The score always carries its sign and two decimals: 0.4 reads "+0.40" and -0.25 reads
    // "-0.25". metrics() returns the tiles in this order.
    const std::vector<MetricCard::Content> tiles{
        {QStringLiteral("Sentiment"), capitalised(ReviewEnums::rawValue(analysis.sentiment.label)),
         QString::asprintf("Score %+.2f \u00B7 AI", analysis.sentiment.score), sentimentColor(analysis.sentiment.label)},
        {QStringLiteral("Complaints & bugs"), QString::number(countOf({FindingType::Complaint, FindingType::Bug})),
         QStringLiteral("findings"), std::nullopt},
        {QStringLiteral("Feature requests"), QString::number(countOf({FindingType::Request})), QStringLiteral("findings"),
         std::nullopt},
        {QStringLiteral("Praise"), QString::number(countOf({FindingType::Praise})), QStringLiteral("findings"),
         std::nullopt}};
    for (const MetricCard::Content &content : tiles) {
        auto *card = new MetricCard(content, m_results);
        m_metrics.push_back(card);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
    if (!analysis.sentiment.summary.isEmpty())
        column->addWidget(textLabel(analysis.sentiment.summary, TextRole::body, Theme::secondary, m_results,
                                    QFont::Normal, TextFlow::Wrap));

    // Each section gathers its types from the full list of findings and keeps their order. m_cards
    // therefore runs section by section, not in the order of analysis.findings.
    const std::vector<std::pair<QString, std::vector<FindingType>>> sections{
        {QStringLiteral("Top complaints & bugs"), {FindingType::Complaint, FindingType::Bug}},
        {QStringLiteral("Feature requests"), {FindingType::Request}},
        {QStringLiteral("What users love"), {FindingType::Praise}}};
    for (const auto &[title, types] : sections) {
        // Starts without a parent, because it is either passed to the panel below or deleted when
        // the section turns out empty.
        auto *grid = new CardGrid(nullptr);
        int shown = 0;
        for (const ReviewFinding &finding : analysis.findings) {
            if (std::find(types.begin(), types.end(), finding.type) == types.end())
                continue;
            // The callback gets its own copies. `finding` refers to an element of m_built, which
            // render() overwrites before it deletes the old cards.
            const QString findingTitle = finding.title;
            const QStringList ids = finding.reviewIDs;
            auto *card = new FindingCard(finding, [this, findingTitle, ids] {
                if (m_showReviews)
                    m_showReviews(findingTitle, ids);
            }, grid);
            m_cards.push_back(card);
            grid->add(card);
            ++shown;
        }
        QWidget *body = grid;
        if (shown == 0) {
            // No card was made for an empty section, so deleting the grid leaves no dead pointer
            // in m_cards.
            delete grid;
            body = textLabel(QStringLiteral("Nothing here in these reviews."), TextRole::footnote, Theme::secondary,
                             nullptr, QFont::Normal, TextFlow::Wrap);
        }
        column->addWidget(new Panel(title, new SourceTag(QStringLiteral("AI \u00B7 quotes verified")), false, body,
                                    m_results));
    }

    if (!analysis.topics.empty()) {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(6, false, chips);
        // At most the first 24 topics are shown, in the order of the analysis; later ones get no
        // chip.
        for (std::size_t i = 0; i < analysis.topics.size() && i < 24; ++i) {
            const ReviewTopic topic = analysis.topics[i];
            flow->addWidget(new TopicChip(topic, [this, topic] {
                if (m_showReviews)
                    m_showReviews(topic.name, topic.reviewIDs);
            }, chips));
        }
        column->addWidget(new Panel(QStringLiteral("Topics"), new SourceTag(QStringLiteral("Click to read")), false,
                                    chips, m_results));
    }

    if (!analysis.versionChanges.empty()) {
        auto *rows = new QWidget;
        auto *rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(Theme::metrics().spacing.l);
        for (const VersionChange &change : analysis.versionChanges) {
            // Used twice: as the text in the row and as the title handed over with the reviews
            // when the row is clicked.
            const QString title = change.fromVersion + QStringLiteral(" \u2192 ") + change.toVersion;
            const QStringList ids = change.reviewIDs;
            auto *row = new ClickRow([this, title, ids] {
                if (m_showReviews)
                    m_showReviews(title, ids);
            }, rows);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(Theme::metrics().spacing.l);
            auto *versions =
                textLabel(title, TextRole::footnote, Theme::foreground, row, QFont::Normal, TextFlow::Wrap);
            versions->setFont(Fonts::monospace(Theme::metrics().font.footnote));
            // A fixed width makes the summaries of all rows start at the same place, however long
            // the version numbers are.
            versions->setFixedWidth(110);
            line->addWidget(versions, 0, Qt::AlignTop);
            line->addWidget(
                textLabel(change.summary, TextRole::footnote, Theme::secondary, row, QFont::Normal, TextFlow::Wrap), 1,
                Qt::AlignTop);
            auto *count = textLabel(QStringLiteral("%1 reviews").arg(change.reviewIDs.size()), TextRole::caption,
                                    Theme::accent, row, QFont::Normal, TextFlow::Wrap);
            count->setWordWrap(false);
            line->addWidget(count, 0, Qt::AlignTop);
            rowsColumn->addWidget(row);
        }
        column->addWidget(new Panel(QStringLiteral("What changed between versions"), new SourceTag(QStringLiteral("AI")),
                                    false, rows, m_results));
    }

    // Skipped when nothing was dropped, as an empty label would still add a gap to the column.
    if (!analysis.dropped.empty())
        column->addWidget(textLabel(droppedText(int(analysis.dropped.size())), TextRole::caption, Theme::muted,
                                    m_results, QFont::Normal, TextFlow::Wrap));
    // A child created after its parent is on screen starts hidden. Adding it to the holder's
    // layout gets it shown, and doing this last means it arrives complete.
    m_resultsHolder->layout()->addWidget(m_results);
}

// Shared by the start button, the re-run button and the retry of an error. The storefront is read
// at the moment of the click, while the app and the reviews are those the view was created with.
// The call returns before the analysis is done; its progress and result arrive through render().
void ReviewAIView::run()
{
    if (m_model && m_state)
        m_model->run(m_appID, m_state->navigation().storefront(), m_appName, ReviewExplorer::inputs(m_reviews));
}

void ReviewAIView::askInChat()
{
    if (!m_model || !m_model->analysis() || !m_state)
        return;
    // A reference into the model's own analysis, not a copy, so it must not be used after anything
    // that could replace that analysis.
    const ReviewAnalysis &analysis = *m_model->analysis();
    ChatStore *chat = ChatStore::of(*m_state);
    if (!chat)
        return;
    // The new chat comes first, so the context and the suggested question are set with it in
    // place. The route changes last, so the chat page opens with everything ready.
    chat->newChat();
    chat->setPendingContext(ChatStore::PendingContext{ReviewChatContext::make(analysis, m_reviews),
                                                      ReviewChatContext::label(analysis, m_appName)});
    chat->setComposerPrefill(ReviewChatContext::suggestedQuestion());
    m_state->navigation().setRoute(Route::Chat);
}

void ReviewAIView::openAISettings()
{
    if (!m_state)
        return;
    // The anchor is set before the route, so the settings page can already find it when it opens.
    m_state->navigation().setSettingsAnchor(QStringLiteral("ai"));
    m_state->navigation().setRoute(Route::Settings);
    if (QWidget *window = this->window()) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace Orvane
