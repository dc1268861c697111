#pragma once

#include "State/AppState.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class HButton;
class KeywordDiscoverStore;
class ThemedLabel;
class TrackedToggle;

// The related searches of the analysed keyword: each one analyses on a click and, with an own
// app selected, tracks or untracks; "Track all" and "Compare all" below, the progress of those
// long actions with "Cancel", and the way to the tracking tab.
class SuggestionsPanel final : public QWidget {
    Q_OBJECT

public:
    // What the panel is drawn from.
    struct Input {
        QStringList suggestions;
        QSet<QString> tracked;
        QStringList trackingKeywords;
        bool loading = false;
        bool bulkLoading = false;
        // Present while an own app is selected.
        std::optional<QString> appName;
        QString storefront;
        // The comparison batch's progress, when it reports one.
        std::optional<AppState::BatchProgress> batch;
        qsizetype comparisonCount = 0;
        // The keyword being untracked, by this panel or another control: only it reads
        // "Removing…", since a keyword just tracked is in flight and tracked too until the
        // request's pause ends.
        QSet<QString> untracking;

        static Input of(const KeywordDiscoverStore &store);
    };

    struct Button {
        QString title;
        bool enabled = true;
        QString help;
        bool operator==(const Button &) const = default;
    };

    struct Row {
        enum class Control { None, Track, Tracked };
        QString keyword;
        Control control = Control::None;
        // The Track button's title, or whether the tracked toggle shows "Removing…".
        QString trackTitle;
        bool removing = false;
        QString help;
        bool operator==(const Row &) const = default;
    };

    struct Content {
        // "No suggestions found." alone.
        bool none = false;
        QString intro;
        QList<Row> rows;
        // Every row's button and control, and "Compare all", follow this.
        bool enabled = true;
        std::optional<Button> trackAll;
        Button compare;
        // The block under the buttons: its progress row (text after the bar), then its line.
        std::optional<AppState::BatchProgress> batch;
        QString batchText;
        std::optional<QString> statusLine;
        bool showsViewTracked = false;
        bool operator==(const Content &) const = default;
    };

    static Content content(const Input &input);

    SuggestionsPanel(KeywordDiscoverStore &store, std::function<void()> onShowTracking,
                     QWidget *parent = nullptr);

    // Draws the store's current state.
    void render();
    const Content &shown() const { return m_shown; }

    // For tests and the screen's own checks.
    QList<AsyncButton *> suggestionButtons() const;
    // The row's track control: an AsyncButton, a TrackedToggle or none.
    QWidget *rowControl(int row) const;
    AsyncButton *trackAllButton() const { return m_trackAll; }
    AsyncButton *compareButton() const { return m_compare; }
    HButton *cancelButton() const { return m_cancel; }
    HButton *viewTrackedButton() const { return m_viewTracked; }
    QWidget *progressBlock() const { return m_block; }

private:
    struct RowWidgets {
        QWidget *line = nullptr;
        AsyncButton *keyword = nullptr;
        QWidget *control = nullptr;
        Row::Control kind = Row::Control::None;
    };

    void rebuildRows(const Content &content);
    void updateRow(RowWidgets &widgets, const Row &row, bool enabled);

    void startUntrack(const QString &keyword);

    QPointer<KeywordDiscoverStore> m_store;
    std::function<void()> m_onShowTracking;
    Content m_shown;
    bool m_drawn = false;

    ThemedLabel *m_none;
    QWidget *m_list;
    ThemedLabel *m_intro;
    QVBoxLayout *m_rowsLayout;
    QList<RowWidgets> m_rows;
    AsyncButton *m_trackAll;
    AsyncButton *m_compare;
    QWidget *m_block;
    QWidget *m_batchRow;
    QProgressBar *m_progress;
    ThemedLabel *m_batchText;
    HButton *m_cancel;
    ThemedLabel *m_statusLine;
    HButton *m_viewTracked;
};

} // namespace Orvane
