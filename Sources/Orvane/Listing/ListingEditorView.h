#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Listing/ListingBatchViews.h"
#include "Listing/FieldCard.h"
#include "Listing/LengthBar.h"
#include "Rules/BulkEdit.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class HButton;
class HDropdown;
class FixesPanel;
class ListingEditorStore;
class ListingGridSheet;
class Panel;
class ThemedLabel;
class SymbolView;

// "Your App Store page": one app's listing text, one language at a time, with its checks,
// the footer that stages the edits as one batch, the review sheet and the batch's results.
class ListingEditorView final : public QWidget {
    Q_OBJECT

public:
    ListingEditorView(AppState &state, QWidget *parent = nullptr);
    ~ListingEditorView() override;

    ListingEditorStore &store() const { return m_store; }
    void render();
    // 1 Check, 2 Edit, 3 Send to Apple.
    int currentStep() const;
    // The skeleton in place of the checks and the fields: a check, a language's load, or the
    // load sequence while an app is selected.
    bool isLoading() const;
    // "1 unsaved change · Subtitle (English)".
    QString footerLine() const;
    QString footerHint() const;
    bool canSend() const;
    AsyncButton *sendButton() const { return m_send; }
    BatchReviewSheet *reviewSheet() const { return m_sheet; }
    BatchResultsPanel *resultsPanel() const { return m_results; }
    const std::vector<FieldCard *> &cards() const { return m_cards; }
    HButton *fixButton() const { return m_fix; }
    HButton *stopButton() const { return m_stop; }
    HButton *checkAgainButton() const { return m_checkAgain; }
    HButton *retryCheckButton() const { return m_retryCheck; }
    SymbolView *statusSymbol() const { return m_statusSymbol; }
    HDropdown *languagePicker() const { return m_picker; }
    ThemedLabel *generationText() const { return m_generation; }
    FixesPanel *fixesPanel() const { return m_fixes; }
    HButton *gridButton() const { return m_gridButton; }
    HButton *historyButton() const { return m_historyButton; }
    AsyncButton *refreshButton() const { return m_refresh; }
    QWidget *recentPanel() const { return m_recent; }
    HButton *recentToggle() const { return m_recentToggle; }
    // The lines of the recent changes list, as drawn: "<status> · <summary> · <time>".
    QStringList recentLines() const { return m_recentLines; }
    // The open "Edit several languages" sheet, if any.
    ListingGridSheet *gridSheet() const;
    void openGrid();
    // Runs the page's load sequence (also when shown); ends with the check.
    Completion<> start();

    // The LINKS group shows open: opened by the user, or a link field has an edit.
    bool linksOpen() const;
    // "Showing public values. …", "New language. …" or nothing, above the cards.
    QString fieldNotice() const;

    // The footer's list formatting: "a, b, c +4".
    static QString listed(const QStringList &items);
    static QString changeSummary(const ListingEditorStore &store);

signals:
    // The release requirements, asked for from an error or a refused change.
    void releaseRequested();
    // "History": the listing's versions, whose restore lands in this editor's draft.
    void historyRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildCards();
    void renderLinks();
    void syncSheet();
    // Shows another language: loads it unless loaded, then checks it.
    void showLocale(const QString &code);
    // "<App Store Connect revision>|<connected>": what the loaded listing was read under.
    QString loadKey() const;
    void renderRecent();

    QPointer<AppState> m_state;
    ListingEditorStore &m_store;
    ErrorBanner m_banner;
    ThemedLabel *m_noApp;
    HDropdown *m_picker;
    QWidget *m_pills;
    std::vector<QWidget *> m_pillWidgets;
    QWidget *m_errorBox;
    ThemedLabel *m_errorText;
    HButton *m_aiSettings;
    HButton *m_releaseLink;
    QWidget *m_skeleton;
    Panel *m_summary;
    SymbolView *m_statusSymbol;
    ThemedLabel *m_verdictNote;
    HButton *m_retryCheck;
    ErrorBanner m_checkBanner;
    ThemedLabel *m_status;
    ThemedLabel *m_coverage;
    HButton *m_checkAgain;
    HButton *m_checkConnection;
    HButton *m_fix;
    HButton *m_stop;
    ThemedLabel *m_generation;
    FixesPanel *m_fixes;
    HButton *m_gridButton;
    HButton *m_historyButton;
    AsyncButton *m_refresh;
    QWidget *m_recent;
    HButton *m_recentToggle;
    QWidget *m_recentList;
    QVBoxLayout *m_recentColumn;
    QStringList m_recentLines;
    std::vector<QString> m_recentShown;
    QPointer<ListingGridSheet> m_grid;
    QWidget *m_fields;
    QVBoxLayout *m_fieldColumn;
    std::vector<FieldCard *> m_cards;
    ThemedLabel *m_notice = nullptr;
    HButton *m_linksToggle;
    QWidget *m_links;
    QWidget *m_progressPanel;
    ThemedLabel *m_progressText;
    LengthBar *m_progressBar;
    HButton *m_cancel;
    BatchResultsPanel *m_results;
    QWidget *m_footer;
    ThemedLabel *m_footerLine;
    ThemedLabel *m_footerHint;
    AsyncButton *m_send;
    QPointer<BatchReviewSheet> m_sheet;
    QString m_loadedRevision;
    std::uint64_t m_toastedOccurrence = 0;
    bool m_started = false;
    // Cancelled when the page goes, which ends its load sequences early.
    CancellationToken m_onScreen;
};

} // namespace Orvane
