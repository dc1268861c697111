#pragma once

#include "Changes/ChangeStore.h"
#include "StagedChanges/StagedChange.h"
#include "Kit/Clock.h"
#include "Kit/Icons.h"
#include "Kit/RowStack.h"
#include "Kit/Theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>

namespace Orvane {

class AppState;
class BotView;
class ChangeRowView;
class DraftLintStrip;
class HButton;
class StatusPill;

// The approval card of one staged change: what would change, row by row, with the user's
// choice of rows and edits, a live listing check of the edited text, what earlier attempts
// said, and exactly the actions that fit the change's status. Every action goes through the
// screen's store, asked for by the action's name, and so do the user's choices kept as drafts;
// the card never calls the engine nor writes the workspace.
class ChangeCard final : public QWidget {
    Q_OBJECT

public:
    using Texts = std::map<QString, QString>;

    struct Note {
        Icon symbol;
        QString text;
        ColorPair color;
        bool operator==(const Note &) const = default;
    };

    // What the card derives from a change and the user's choices.
    static QString subtitle(const StagedChange &change);
    static QString stars(std::int64_t rating);
    static std::vector<StagedChange::Row> selectedRows(const StagedChange &change, const QSet<QString> &chosen);
    static QString applyLabel(const StagedChange &change, const QSet<QString> &chosen);
    static bool hasInvalidEdit(const StagedChange &change, const QSet<QString> &chosen, const Texts &edits);
    // Asked first unless every chosen row goes live only after review.
    static bool needsConfirmation(const StagedChange &change, const QSet<QString> &chosen);
    // None when every row is chosen (the whole change is applied).
    static std::optional<QStringList> fieldsToSend(const StagedChange &change, const QSet<QString> &chosen);
    // Only chosen rows whose edit differs from the proposal.
    static Texts overridesToSend(const StagedChange &change, const QSet<QString> &chosen, const Texts &edits);
    static std::vector<Note> notes(const StagedChange &change);
    // What the live check sees: the host's context overlaid by each row's shown value.
    static Texts lintFields(const StagedChange &change, const Texts &context, const Texts &edits);

    ChangeCard(StagedChange initial, Texts lintContext, AppState *state, ChangeStore *store,
               QWidget *parent = nullptr, std::shared_ptr<Clock> clock = Clock::system());

    // The store's copy when it holds one, else the change the host gave.
    StagedChange change() const;
    bool isWorking() const;
    QSet<QString> chosen() const;
    const std::optional<QSet<QString>> &selected() const { return m_selected; }
    const Texts &edits() const { return m_edits; }
    const std::optional<QString> &editing() const { return m_editing; }

    void toggle(const QString &field);
    void startEdit(const QString &field);
    void endEdit();
    void resetEdit(const QString &field);
    void setEditText(const QString &field, const QString &text);

    // The apply button's action: at once, or after the go-live confirmation.
    void requestApply();
    Completion<> apply();

    HButton *applyButton() const { return m_apply; }
    // The footer's action buttons by title ("Discard", "Undo", ...), the apply button included.
    const std::map<QString, HButton *> &footerButtons() const { return m_footerButtons; }
    const std::map<QString, ChangeRowView *> &rowViews() const { return m_rowViews; }
    DraftLintStrip *lintStrip() const { return m_lint; }
    QDialog *confirmation() const { return m_confirm; }
    QString footerText() const { return m_footerText; }
    const std::vector<Note> &shownNotes() const { return m_notes; }
    std::optional<QString> shownDirections() const { return m_directions; }
    BotView *mascot() const { return m_mascot; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderHeader(const StagedChange &change);
    void renderRows(const StagedChange &change);
    void renderFooter(const StagedChange &change);
    void persistEdits() const;
    void persistSelection() const;
    void loadChoices();
    HButton *actionButton(const QString &title, ChangeStore::Action action, bool primary);

    StagedChange m_initial;
    Texts m_lintContext;
    QPointer<AppState> m_state;
    QPointer<ChangeStore> m_store;

    std::optional<QSet<QString>> m_selected;
    Texts m_edits;
    std::optional<QString> m_editing;

    BotView *m_mascot;
    QWidget *m_titleBox;
    StatusPill *m_status;
    QWidget *m_summaryBox;
    QWidget *m_rowsBox;
    std::map<QString, ChangeRowView *> m_rowViews;
    // One view per field, kept while its field is listed.
    std::unique_ptr<RowStack<QString>> m_rowParts;
    DraftLintStrip *m_lint;
    QWidget *m_notesBox;
    QWidget *m_footerBox;
    QWidget *m_directionsBox;
    QString m_footerKey;
    // The parts drawn from a key of their own, made again when it changes.
    QPointer<QWidget> m_titlePart;
    QPointer<QWidget> m_summaryPart;
    QPointer<QWidget> m_footerLine;
    QPointer<QWidget> m_directionsPart;
    std::unique_ptr<RowStack<Note>> m_noteParts;
    QString m_footerText;
    std::map<QString, HButton *> m_footerButtons;
    HButton *m_apply = nullptr;
    std::vector<Note> m_notes;
    std::optional<QString> m_directions;
    QString m_headerKey;
    QPointer<QDialog> m_confirm;
};

} // namespace Orvane
