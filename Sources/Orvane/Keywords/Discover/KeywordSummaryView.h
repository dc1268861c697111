#pragma once

#include "EngineAPI/KeywordsAPI.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace Orvane {

class MetricCard;

// The four tiles over a keyword analysis: difficulty, demand, volume and confidence, each
// with a line saying how far the figure can be trusted.
class KeywordSummaryView final : public QWidget {
    Q_OBJECT

public:
    struct Tile {
        QString title;
        QString value;
        QString detail;
        // Empty: no tooltip.
        QString tooltip;
        bool operator==(const Tile &) const = default;
    };

    static constexpr int spacing = 16;

    static QList<Tile> content(const KeywordsAPI::KeywordAnalysis &analysis);
    // The explanation after its first ":" (all of it without one), spaces and tabs trimmed.
    static QString explanationTail(const QString &explanation);

    explicit KeywordSummaryView(QWidget *parent = nullptr);

    void setAnalysis(const KeywordsAPI::KeywordAnalysis &analysis);
    const QList<MetricCard *> &cards() const { return m_cards; }

private:
    QList<MetricCard *> m_cards;
    QList<Tile> m_shown;
};

} // namespace Orvane
