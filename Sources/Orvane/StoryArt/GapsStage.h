#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

class QVBoxLayout;

namespace Orvane {

class GapKeywordList;
class GapKeywordRow;

// The phone of the gaps card: an App Store search for the selected keyword with the first
// result, a dashed "You're not here yet" row for the user's app, then the other results. It
// walks through the keywords by itself, 2.6 s each, until one is picked.
class GapsPhone final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{350, 643};
    static constexpr double walkSeconds = 2.6;

    GapsPhone(GapStory story, QString name, std::optional<QString> icon, QWidget *parent = nullptr);

    // The gaps shown: the story's first five.
    const std::vector<GapStory::Gap> &gaps() const { return m_gaps; }
    int selected() const;
    bool touched() const { return m_touched; }
    // The user picks a keyword: it is selected at once and the walk stops for good.
    void pick(int index);

    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

signals:
    void selectionChanged();

protected:
    void paintArt(QPainter &painter) override;

private:
    int walkedAt(double t) const;
    // The results of gap `index` from `top`.
    void paintResults(QPainter &painter, int index, qreal top);

    std::vector<GapStory::Gap> m_gaps;
    QString m_name;
    std::optional<QString> m_icon;
    bool m_touched = false;
    int m_picked = 0;
    int m_before = 0;
    double m_pickedAt = 0;
    int m_lastSelected = 0;
};

// The whole gaps card once its story is ready: on the left the card's heading, the gap
// keywords with their rival counts, a note on the data and the next button; on the right the
// phone. The frame hands in its heading and button widgets.
class GapsStage final : public QWidget {
    Q_OBJECT

public:
    GapsStage(GapStory story, QString name, std::optional<QString> icon, QWidget *parent = nullptr);

    void setHeading(QWidget *heading);
    void setNextButton(QWidget *button);
    void setAppearance(std::optional<Appearance> appearance);
    void setReduceMotion(bool reduce);

    GapsPhone *phone() const { return m_phone; }
    GapKeywordList *keywords() const { return m_keywords; }

    static QString rivals(std::int64_t count);

private:
    QVBoxLayout *m_column;
    QWidget *m_heading = nullptr;
    QWidget *m_next = nullptr;
    GapKeywordList *m_keywords;
    GapsPhone *m_phone;
};

// The keyword rows of the gaps card (one button each) and the note under them.
class GapKeywordList final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal rowHeight = 35;

    explicit GapKeywordList(GapsPhone *phone, QWidget *parent = nullptr);
    // The row under a point, if any.
    std::optional<int> rowAt(QPointF point) const;
    const std::vector<GapKeywordRow *> &rows() const { return m_rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    GapsPhone *m_phone;
    std::vector<GapKeywordRow *> m_rows;
};

} // namespace Orvane
