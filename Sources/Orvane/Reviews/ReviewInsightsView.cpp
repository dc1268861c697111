/*
 * The whole page is built once, in the constructor, from the reviews and the theme counts passed
 * in. ReviewInsights and ReviewExplorer work out the figures, and the code here picks wording,
 * colours and limits and lays the results out from top to bottom. The complaint keys have to be
 * gathered before the quotes, since their order decides which theme picks a quote first.
 * Afterwards the one path out is a click on "Read", which goes through read to the search
 * callback.
 */
#include "Reviews/ReviewInsightsView.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/MeterBar.h"
#include "Kit/MetricCard.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SourceTag.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "ReviewAnalysis/ReviewThemes.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Returns the widget and hands its layout back through the reference, so the caller can fill the
// layout and place the widget separately. The margins are zero so that nested columns line up with
// the one around them.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout *&layout)
{
    auto *body = new QWidget(parent);
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return body;
}

// The colour follows the unrounded average: below 3 is danger, from 3 up to but not including 4 is
// warning, and 4 or more is success. An average of 3.96 is therefore printed as 4.0 in the warning
// colour.
ColorPair averageColor(double average)
{
    if (average < 3)
        return Theme::danger;
    return average >= 4 ? Theme::success : Theme::warning;
}

} // namespace

ReviewInsightsView::ReviewInsightsView(std::vector<ReviewsAPI::StoreReview> reviews, JSONValue themes, Search search,
                                       QWidget *parent)
    : QWidget(parent), m_search(std::move(search))
{
    setObjectName(QStringLiteral("reviewInsights"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(Theme::metrics().spacing.xl);

    const int count = int(reviews.size());
    // Fifty reviews is the smallest sample that gets the neutral notice. With 49 or fewer, down to
    // none, the warning is shown.
    if (count > 49)
        m_notice = new NoticeBanner(Icon::InfoCircle,
                                    QStringLiteral("Based on %1 recent reviews. Themes are grouped by keyword matching, "
                                                   "so read the quotes before acting.")
                                        .arg(count),
                                    Theme::secondary, this);
    else
        m_notice = new NoticeBanner(Icon::ExclamationmarkTriangle,
                                    QStringLiteral("Only %1 reviews. Treat these as anecdotes, not trends.").arg(count),
                                    Theme::warning, this);
    page->addWidget(m_notice);

    const double negative = ReviewInsights::negativeShare(reviews);
    // Worked out once for two uses: the card counts all of these reviews, while the list at the
    // bottom shows no more than eight.
    const std::vector<ReviewsAPI::StoreReview> asks = ReviewInsights::requests(reviews);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(Theme::metrics().spacing.xl);
    MetricCard::Content positiveCard{QStringLiteral("Positive (4\u20135\u2605)"),
                                     ReviewExplorer::percentText(ReviewInsights::positiveShare(reviews)),
                                     std::nullopt, Theme::success};
    // Only a share above 0.3 turns the card red: 3 of 10 keeps the default colour, 4 of 10 does
    // not. Three-star reviews are in neither share, so the two cards need not add up to 100%.
    MetricCard::Content negativeCard{QStringLiteral("Negative (1\u20132\u2605)"), ReviewExplorer::percentText(negative),
                                     std::nullopt, negative > 0.3 ? std::optional(Theme::danger) : std::nullopt};
    MetricCard::Content requestCard{QStringLiteral("Feature requests"), QString::number(asks.size()),
                                    QStringLiteral("reviews asking for something"), std::nullopt};
    // This order is also the order in which metrics() returns the cards.
    for (const MetricCard::Content &content : {positiveCard, negativeCard, requestCard}) {
        auto *card = new MetricCard(content, this);
        m_metrics.push_back(card);
        cards->addWidget(card, 1);
    }
    page->addLayout(cards);

    // Complaints and versions side by side.
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::metrics().spacing.xl);
    QVBoxLayout *complaints = nullptr;
    QWidget *complaintBody = column(this, 12, complaints);
    // These counts come from the themes argument, not from the reviews, so a theme can have
    // mentions here and still find no quote below.
    const std::vector<std::pair<QString, std::int64_t>> counts = ReviewExplorer::themeCounts(themes);
    if (counts.empty())
        complaints->addWidget(textLabel(QStringLiteral("No recurring complaint themes."), TextRole::body,
                                        Theme::secondary, complaintBody, QFont::Normal, TextFlow::Wrap));
    const std::size_t shown = std::min<std::size_t>(counts.size(), 5);
    for (std::size_t i = 0; i < shown; ++i)
        m_keys.append(counts[i].first);
    // Only the themes on show are passed, so one below the cut cannot use up a review that a
    // visible theme could quote.
    const std::map<QString, QString> quotes = ReviewInsights::distinctQuotes(reviews, m_keys);
    // The first count is the full scale of every bar, which relies on the list starting with its
    // largest. With counts of 8 and 4 the second bar gets 4 out of 8. The fallback of 1 is never
    // drawn, because without counts the loop does not run.
    const double largest = counts.empty() ? 1 : double(counts.front().second);
    for (std::size_t i = 0; i < shown; ++i) {
        const QString key = counts[i].first;
        QVBoxLayout *item = nullptr;
        QWidget *itemBody = column(complaintBody, 4, item);
        auto *head = new QHBoxLayout;
        head->setSpacing(Theme::metrics().spacing.m);
        head->addWidget(textLabel(ReviewThemes::label(key), TextRole::body, Theme::foreground, itemBody, QFont::Medium,
                                  TextFlow::Wrap),
                        1);
        head->addWidget(textLabel(QStringLiteral("%1 mentions").arg(counts[i].second), TextRole::footnote,
                                  Theme::secondary, itemBody, QFont::Normal, TextFlow::Wrap));
        auto *read = new HButton(QStringLiteral("Read"), HButton::Kind::Ghost, itemBody);
        read->setControlSize(ControlSize::Small);
        // The key is captured by value because it must outlive this loop. The explicit this-> is
        // needed as the local button has the same name as the method. With the view as context
        // object, the connection ends when the view is destroyed.
        connect(read, &QAbstractButton::clicked, this, [this, key] { this->read(key); });
        head->addWidget(read);
        item->addLayout(head);
        item->addWidget(new MeterBar(double(counts[i].second), largest, Theme::danger, itemBody));
        // A lookup with find leaves the line out when no low-star review matched the theme or an
        // earlier theme took the ones that did.
        if (const auto quote = quotes.find(key); quote != quotes.end()) {
            auto *said = textLabel(QStringLiteral("\u201C") + quote->second + QStringLiteral("\u201D"),
                                   TextRole::footnote, Theme::secondary, itemBody, QFont::Normal, TextFlow::Wrap);
            // Changing a copy of the label's own font keeps the size and weight of its text role.
            QFont italic = said->font();
            italic.setItalic(true);
            said->setFont(italic);
            said->setMaximumLines(2);
            m_quotes.push_back(said);
            item->addWidget(said);
        }
        complaints->addWidget(itemBody);
    }
    // The stretch takes any spare height, so the entries stay together at the top.
    complaints->addStretch(1);
    // Aligned to the top, each of the two panels keeps its own height instead of being stretched
    // to match the other.
    row->addWidget(new Panel(QStringLiteral("Top complaints"), new SourceTag(QStringLiteral("Keyword heuristic")), false,
                             complaintBody, this),
                   1, Qt::AlignTop);

    QVBoxLayout *versions = nullptr;
    QWidget *versionBody = column(this, 8, versions);
    const std::vector<ReviewInsights::VersionRating> byVersion = ReviewInsights::byVersion(reviews);
    // Empty means that no version reached three reviews, which can happen with a large sample too.
    if (byVersion.empty())
        versions->addWidget(textLabel(QStringLiteral("Not enough reviews per version."), TextRole::body,
                                      Theme::secondary, versionBody, QFont::Normal, TextFlow::Wrap));
    for (const ReviewInsights::VersionRating &version : byVersion) {
        auto *line = new QHBoxLayout;
        line->setSpacing(Theme::metrics().spacing.m);
        auto *name = textLabel(version.version, TextRole::footnote, Theme::foreground, versionBody, QFont::Normal,
                               TextFlow::Wrap);
        // Equal digit widths let the version numbers be compared down the column.
        name->setFont(Fonts::monospace(Theme::metrics().font.footnote));
        line->addWidget(name, 1);
        // Ratings averaging 11 / 3 read as 3.7 with a star, in the warning colour.
        line->addWidget(textLabel(QString::asprintf("%.1f\u2605", version.average), TextRole::body,
                                  averageColor(version.average), versionBody, QFont::Medium, TextFlow::Wrap));
        auto *countLabel = textLabel(QString::number(version.count), TextRole::caption, Theme::muted, versionBody,
                                     QFont::Normal, TextFlow::Wrap);
        countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A fixed width with right alignment puts the counts of all lines in one column.
        countLabel->setFixedWidth(28);
        line->addWidget(countLabel);
        versions->addLayout(line);
    }
    if (!byVersion.empty())
        versions->addWidget(
            textLabel(QStringLiteral("A drop after an update often points to a bug or an unpopular change."),
                      TextRole::caption, Theme::muted, versionBody, QFont::Normal, TextFlow::Wrap));
    auto *versionPanel = new Panel(QStringLiteral("Rating by version"), nullptr, false, versionBody, this);
    // The complaints panel has the only stretch in this row, so it takes all the width beyond
    // these 300 pixels.
    versionPanel->setFixedWidth(300);
    row->addWidget(versionPanel, 0, Qt::AlignTop);
    page->addLayout(row);

    QVBoxLayout *requestList = nullptr;
    QWidget *requestBody = column(this, 12, requestList);
    if (asks.empty())
        requestList->addWidget(textLabel(QStringLiteral("No reviews asking for features in this sample."),
                                         TextRole::body, Theme::secondary, requestBody, QFont::Normal, TextFlow::Wrap));
    // The requests arrive newest first, so the eight shown are the latest ones.
    for (std::size_t i = 0; i < asks.size() && i < 8; ++i) {
        const ReviewsAPI::StoreReview &ask = asks[i];
        QVBoxLayout *item = nullptr;
        QWidget *itemBody = column(requestBody, 2, item);
        // A review without a title gets a plain heading, so the entry does not open with an empty
        // line.
        item->addWidget(textLabel(ask.title.isEmpty() ? QStringLiteral("Review") : ask.title, TextRole::footnote,
                                  Theme::foreground, itemBody, QFont::Medium, TextFlow::Wrap));
        auto *body = textLabel(ask.text, TextRole::footnote, Theme::secondary, itemBody, QFont::Normal, TextFlow::Wrap);
        body->setMaximumLines(3);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        item->addWidget(body);
        item->addWidget(textLabel(QStringLiteral("%1\u2605 \u00B7 ").arg(ask.rating) +
                                      (ask.date ? Format::abbreviatedDate(*ask.date) : Format::missing()),
                                  TextRole::caption, Theme::muted, itemBody, QFont::Normal, TextFlow::Wrap));
        requestList->addWidget(itemBody);
    }
    page->addWidget(new Panel(QStringLiteral("Feature requests"),
                              new SourceTag(QStringLiteral("Reviews that ask for something")), false, requestBody,
                              this));
    page->addStretch(1);
}

void ReviewInsightsView::read(const QString &key) const
{
    // Calling an empty std::function throws, so without a callback the button does nothing. The
    // term is the theme's first word, not its key: "pricing" searches for "price".
    if (m_search)
        m_search(ReviewInsights::readTerm(key));
}

} // namespace Orvane
