#pragma once

#include "EngineAPI/CompetitorsAPI.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace Orvane {

class ArtworkCache;
class HButton;

// One recorded change of a competitor's listing: which app changed which field, when and where,
// the value before and after (screenshots and icons as thumbnails, prices and lists on one line,
// texts as a word comparison), and the app's rating, chart and keyword places before the change
// and seven days after. It draws from the event alone and cannot fail: every missing member has
// its stand-in.
class CompetitorEventCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    static constexpr qreal cornerRadius = 10;
    static constexpr int collapsedLines = 6;
    // Longer texts than this offer "Show full text".
    static constexpr int expandableLength = 300;

    // Which middle section a field key selects.
    enum class Section { Media, Icon, Line, Words };
    static Section sectionFor(const QString &field);

    using Event = CompetitorsAPI::CompetitorChange;

    explicit CompetitorEventCard(Event event, QWidget *parent = nullptr, ArtworkCache *cache = nullptr);

    // About the height a card of `event` takes at `width`, from the font sizes and the texts'
    // lengths alone (no card is made): what a long list reserves for cards not made yet.
    static int estimatedHeight(const Event &event, int width);

    const Event &event() const { return m_event; }
    Section section() const { return m_section; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    // The word comparison's two sides; absent for the other sections.
    QLabel *beforeText() const { return m_beforeText; }
    QLabel *afterText() const { return m_afterText; }
    // The one-line "before → after"; absent for the other sections.
    QLabel *lineText() const { return m_line; }
    // "Show full text" / "Show less"; absent for short texts.
    HButton *expandButton() const { return m_expand; }
    // The measurement lines, heading and footnote included.
    QStringList contextTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *header(ArtworkCache *cache);
    QWidget *mediaRow(const QString &title, const QStringList &images, ArtworkCache *cache);
    QWidget *words();
    QWidget *context();
    void renderWords();

    Event m_event;
    QString m_field;
    Section m_section;
    bool m_expanded = false;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_beforeText = nullptr;
    QLabel *m_afterText = nullptr;
    QLabel *m_line = nullptr;
    HButton *m_expand = nullptr;
    QWidget *m_context = nullptr;
};

} // namespace Orvane
