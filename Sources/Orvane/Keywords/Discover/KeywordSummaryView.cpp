/*
 * Turns a keyword analysis into four text tiles and shows them on a row of metric cards. content()
 * does the wording without touching a widget, the constructor makes the cards once, and
 * setAnalysis() fills them by position. The number and order of tiles must therefore match the
 * cards.
 */
#include "Keywords/Discover/KeywordSummaryView.h"
#include "Support/Format.h"

#include "Keywords/Discover/ResearchText.h"
#include "Kit/MetricCard.h"
#include "Kit/ThemedLabel.h"

#include <QHBoxLayout>

namespace Orvane {

namespace {

const QString dash = QStringLiteral("\u2014");

// A missing score becomes a dash, which keeps it apart from a real score of 0, written "0".
QString scoreText(const KeywordsAPI::Estimate &estimate)
{
    return estimate.score ? QString::number(*estimate.score) : dash;
}

// Strips just spaces and tabs, whereas QString::trimmed() would take line breaks too. For " ab\t"
// start stops at 1 and end at 3, which leaves "ab". Blank text ends with start equal to end and
// gives an empty string.
QString trimSpacesAndTabs(const QString &text)
{
    auto blank = [](QChar character) { return character == u' ' || character == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The volume band as written, underscores as spaces and only the first letter raised.
QString bandLabel(const QString &band)
{
    QString text = band;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    // An empty band has no first character to index. A band such as "very_high" comes out as "Very
    // high".
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// Keeps what follows the first colon, so "a: b: c" gives "b: c". Text without a colon is kept
// whole, and a colon at the end gives an empty string.
QString KeywordSummaryView::explanationTail(const QString &explanation)
{
    const qsizetype colon = explanation.indexOf(QLatin1Char(':'));
    return trimSpacesAndTabs(colon < 0 ? explanation : explanation.mid(colon + 1));
}

QList<KeywordSummaryView::Tile> KeywordSummaryView::content(const KeywordsAPI::KeywordAnalysis &analysis)
{
    const KeywordsAPI::Estimate &difficulty = analysis.difficulty;
    const KeywordsAPI::Estimate &demand = analysis.demand;
    const std::optional<KeywordVolume> &volume = analysis.volume;

    QList<Tile> tiles;
    tiles.append({QStringLiteral("Difficulty"),
                  scoreText(difficulty),
                  ResearchText::displayLabel(difficulty.label) +
                      QStringLiteral(" \u00B7 heuristic estimate"),
                  {}});
    tiles.append({QStringLiteral("Demand"),
                  scoreText(demand),
                  ResearchText::displayLabel(demand.label) +
                      QStringLiteral(" \u00B7 proxy, not search volume"),
                  {}});

    // These values stand when the analysis has no volume. With one, the detail and tooltip are
    // replaced, but the dash stays if the band is "unknown".
    Tile volumeTile{QStringLiteral("Volume"), dash, QStringLiteral("No volume signals"), {}};
    if (volume) {
        if (volume->band != QLatin1String("unknown"))
            volumeTile.value = bandLabel(volume->band);
        // The card has room for the reasons alone, so "Medium: strong apps" with confidence "low"
        // reads "strong apps · low confidence". The tooltip keeps the whole explanation.
        volumeTile.detail = explanationTail(volume->explanation) + QStringLiteral(" \u00B7 ") +
                            volume->confidence + QStringLiteral(" confidence");
        volumeTile.tooltip = volume->explanation + QStringLiteral(". Relative estimate (") +
                             QString::number(volume->score.value_or(0)) +
                             QStringLiteral("/100), not a search count.");
    }
    tiles.append(volumeTile);

    tiles.append({QStringLiteral("Confidence"),
                  ResearchText::displayLabel(analysis.coverage.confidence),
                  Format::count(analysis.coverage.resultsAnalyzed, QStringLiteral("result analysed"),
                                QStringLiteral("results analysed")),
                  {}});
    return tiles;
}

KeywordSummaryView::KeywordSummaryView(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (int index = 0; index < 4; ++index) {
        auto *card = new MetricCard({}, this);
        // Equal tiles whatever their texts, all as tall as the tallest, their titles on one
        // line; a long detail (the volume's reasons) wraps onto up to three lines.
        card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
        card->detailLabel()->setMaximumLines(3);
        m_cards.append(card);
        row->addWidget(card, 1);
    }
    // Fixed height keeps the row at its size hint, so spare height in the page doesn't stretch the
    // cards.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KeywordSummaryView::setAnalysis(const KeywordsAPI::KeywordAnalysis &analysis)
{
    QList<Tile> tiles = content(analysis);
    // The view redraws far more often than the analysis changes, so equal tiles leave the cards
    // untouched.
    if (tiles == m_shown)
        return;
    m_shown = tiles;
    for (int index = 0; index < m_cards.size(); ++index) {
        // Indexing by card is valid because content() returns four tiles for the four cards, with
        // or without a volume.
        const Tile &tile = m_shown[index];
        MetricCard::Content card;
        card.title = tile.title;
        card.value = tile.value;
        card.detail = tile.detail;
        m_cards[index]->setContent(std::move(card));
        // Set for each tile, as an empty text clears the tooltip left by an earlier analysis.
        m_cards[index]->setToolTip(tile.tooltip);
    }
}

} // namespace Orvane
