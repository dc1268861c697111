#pragma once

#include "EngineAPI/DiscoveryRow.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QStackedLayout;
class QTableView;

namespace Orvane {

class AsyncButton;
class DiscoveryTableModel;
class KeywordDiscoverStore;
class Spinner;
class SymbolView;
class ThemedLabel;

// The sheet of keyword ideas found in tracked competitors' listings, from which the user adds
// ideas to tracking one at a time or all at once. It is drawn from plain values and actions
// only: the ideas and the busy state live in the research store, so they survive closing the
// sheet; the one state of its own is whether its Track All run is going on.
class CompetitorKeywordDiscoverySheet final : public QDialog {
    Q_OBJECT

public:
    struct Content {
        QList<DiscoveryRow> rows;
        // Lower-cased keywords.
        QSet<QString> tracked;
        QSet<QString> busyKeywords;
        bool isLoading = false;
        std::optional<QString> error;
        std::optional<QString> emptyMessage;
        // The competitor listings the ideas were drawn from.
        std::int64_t competitors = 0;
        // Said under the title when the ideas were drawn from only some of the competitors.
        std::optional<QString> note;

        bool operator==(const Content &) const = default;
        // What the research screen shows: its discovery fields and the tracked set.
        static Content of(const KeywordDiscoverStore &store);
    };

    struct Actions {
        // The keyword as shown, not lower-cased.
        std::function<void(QString)> onTrack;
        std::function<QCoro::Task<>()> onTrackAll;
        std::function<void()> onClose;
        // None: the empty state offers no hand-over to the chat.
        std::function<void()> onFindCompetitors;

        // Track: one add run of that keyword; Track All: the rows not tracked yet, in row order;
        // close: the sheet's flag off; the chat hand-over.
        static Actions of(KeywordDiscoverStore &store);
    };

    enum class Shows { Loading, Rows, Empty };
    static Shows shows(const Content &content);

    // Rows whose lower-cased keyword is not tracked.
    static qsizetype trackableCount(const Content &content);

    struct HeaderButton {
        bool shown = false;
        QString title;
        Icon symbol = Icon::Plus;
        bool enabled = false;
        bool loading = false;
        bool operator==(const HeaderButton &) const = default;
    };
    static HeaderButton headerButton(const Content &content, bool watchingAll);

    struct TrackButton {
        HButtonStyle::Kind kind = HButtonStyle::Kind::Secondary;
        // The spinner in place of the label.
        bool spinner = false;
        QString title;
        Icon symbol = Icon::Plus;
        bool enabled = true;
        bool operator==(const TrackButton &) const = default;
    };
    static TrackButton trackButton(const QString &keyword, const Content &content);

    struct EmptyTexts {
        Icon symbol;
        QString title;
        QString detail;
        bool operator==(const EmptyTexts &) const = default;
    };
    static EmptyTexts emptyTexts(const Content &content);
    // Whether the empty state offers "Find competitors with AI".
    static bool offersFindCompetitors(const Content &content, bool hasAction);

    // The texts of a row's number columns as shown.
    struct RowTexts {
        QString score;
        QString competitors;
        QString bestRank;
        QString yourRank;
        bool operator==(const RowTexts &) const = default;
    };
    // Competitors: how many of the competitors checked rank for the keyword.
    static RowTexts rowTexts(const DiscoveryRow &row, std::int64_t competitors);
    // "25 ideas".
    static QString countText(qsizetype rows);

    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 540;
    static constexpr int idealWidth = 1000;
    static constexpr int idealHeight = 650;
    static constexpr int emptyDetailWidth = 480;

    CompetitorKeywordDiscoverySheet(Content content, Actions actions, ErrorToastCenter &toasts,
                                    QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    void setContent(Content content);
    bool watchingAll() const { return m_watchingAll; }
    Shows showing() const { return shows(m_content); }

    // What Track All runs: marks the sheet watching, awaits the action, clears the mark.
    QCoro::Task<> trackAll();

    AsyncButton *trackAllButton() const { return m_trackAll; }
    HButton *closeButton() const { return m_close; }
    Spinner *spinner() const { return m_spinner; }
    QTableView *table() const { return m_table; }
    DiscoveryTableModel *model() const { return m_model; }
    // The Track button of a row; none off the rows.
    HButton *rowButton(int row) const;
    ThemedLabel *emptyTitle() const { return m_emptyTitle; }
    ThemedLabel *emptyDetail() const { return m_emptyDetail; }
    SymbolView *emptySymbol() const { return m_emptySymbol; }
    HButton *findCompetitorsButton() const { return m_findCompetitors; }
    ThemedLabel *countLabel() const { return m_count; }
    ThemedLabel *noteLabel() const { return m_note; }

public slots:
    // Escape and the window's close run the close action.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<> runTrackAll(QPointer<CompetitorKeywordDiscoverySheet> sheet,
                                     std::function<QCoro::Task<>()> action);
    void render();
    void rebuildRowButtons();

    Content m_content;
    Actions m_actions;
    ErrorBanner m_banner{ErrorWording::Reading};
    bool m_watchingAll = false;

    AsyncButton *m_trackAll;
    HButton *m_close;
    ThemedLabel *m_note;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    Spinner *m_spinner;
    QWidget *m_rowsPage;
    DiscoveryTableModel *m_model;
    QTableView *m_table;
    QList<HButton *> m_rowButtons;
    QWidget *m_emptyPage;
    SymbolView *m_emptySymbol;
    ThemedLabel *m_emptyTitle;
    ThemedLabel *m_emptyDetail;
    HButton *m_findCompetitors;
    ThemedLabel *m_count;
};

} // namespace Orvane
