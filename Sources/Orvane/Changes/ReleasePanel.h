#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/Icons.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QPlainTextEdit;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class ChangeCard;
class HButton;
class HDropdown;
class HField;
class Panel;
class ReleasePanelStore;
class SkeletonText;
class SymbolView;
class ThemedLabel;

// The release card of one app: a three-step stepper (new version, build, review), the engine's
// sentence on what to do next, the step's action (create the version, upload guidance, submit
// a build), what still blocks a submission, release notes per language proposed as staged
// changes, and the last proposal's change card. Creating and submitting ask first. The panel
// hides itself while App Store Connect is not connected. Built once, updated in place.
class ReleasePanel final : public QWidget {
    Q_OBJECT

public:
    // Asks the user; true to go ahead. Tests answer without a dialog.
    using Confirm = std::function<bool(QWidget *parent, const QString &title, const QString &message,
                                       const QString &action)>;

    ReleasePanel(AppState *state, std::int64_t appID, QWidget *parent = nullptr);
    ~ReleasePanel() override;

    ReleasePanelStore *store() const { return m_store; }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // For tests: the controls as they stand.
    HButton *createButton() const { return m_create; }
    HButton *submitButton() const { return m_submit; }
    HField *versionField() const { return m_version; }
    HDropdown *buildPicker() const { return m_builds; }
    HButton *notesToggle() const { return m_notesToggle; }
    QPlainTextEdit *noteEditor(const QString &locale) const;
    HButton *reviewNotesButton(const QString &locale) const;
    ChangeCard *changeCard() const { return m_card; }
    QString errorText() const;
    QString stepLabelsText() const;

    void render();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct NoteRow {
        QWidget *row = nullptr;
        QPlainTextEdit *editor = nullptr;
        ThemedLabel *count = nullptr;
        HButton *review = nullptr;
    };

    void build();
    void renderNotes();
    void askCreate();
    void askSubmit();

    ReleasePanelStore *m_store;
    Confirm m_confirm;
    Panel *m_panel = nullptr;
    AsyncButton *m_refresh = nullptr;
    SkeletonText *m_skeleton = nullptr;
    QWidget *m_content = nullptr;
    SymbolView *m_stepIcons[3] = {};
    ThemedLabel *m_stepLabels[3] = {};
    ThemedLabel *m_live = nullptr;
    ThemedLabel *m_nextStep = nullptr;
    QWidget *m_createRow = nullptr;
    HField *m_version = nullptr;
    HButton *m_create = nullptr;
    QWidget *m_uploadColumn = nullptr;
    ThemedLabel *m_uploadTitle = nullptr;
    ThemedLabel *m_uploadGuidance = nullptr;
    QWidget *m_submitRow = nullptr;
    HDropdown *m_builds = nullptr;
    HButton *m_submit = nullptr;
    QWidget *m_blockers = nullptr;
    QVBoxLayout *m_blockerLines = nullptr;
    // One label per blocker shown so far; the ones past the model's blockers are hidden.
    QList<ThemedLabel *> m_blockerLabels;
    QWidget *m_notes = nullptr;
    HButton *m_notesToggle = nullptr;
    QWidget *m_notesBody = nullptr;
    QVBoxLayout *m_noteRows = nullptr;
    bool m_notesOpen = false;
    std::map<QString, NoteRow> m_noteWidgets;
    QStringList m_noteLocales;
    QWidget *m_cardHolder = nullptr;
    ChangeCard *m_card = nullptr;
    QString m_cardID;
    ThemedLabel *m_error = nullptr;
    ErrorBanner m_banner;
};

} // namespace Orvane
