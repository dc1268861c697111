#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Tasks/WorkflowEditorStore.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QFormLayout;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;
class QCheckBox;

namespace Orvane {

class HButton;

// The sheet that creates or edits a scheduled task: the trigger and the inputs a task reads,
// written back into its definition as typed. The engine checks every value; its refusal, in its
// words (they name the field), is the sheet's toast, drawn in room the sheet makes below its
// buttons, and the sheet stays open with what was typed. Its save, busy state and error are its
// store's; the sheet draws them.
class WorkflowEditor final : public QDialog {
    Q_OBJECT

public:
    using Save = WorkflowEditorStore::Save;

    // The form's values, read from a task and written back into its definition.
    struct Form {
        QString kind;
        int minutes = 1440;
        QDateTime firstRun;
        QString appID;
        QString competitors;
        QString keywords;
        bool includeSuperwall = false;
        QString country;
        QString locale;
        bool enabled = false;

        static Form of(const JSONValue &workflow, const QDateTime &now);
        // The workflow's definition with this trigger and these inputs.
        JSONValue definition(const JSONValue &workflow) const;
    };

    static QStringList split(const QString &text);
    static QString title(const JSONValue &workflow, bool isNew);

    WorkflowEditor(JSONValue workflow, bool isNew, Save save, QWidget *parent = nullptr);

    Form form() const;
    void setForm(const Form &form);
    WorkflowEditorStore &store() const { return *m_store; }
    std::optional<QString> error() const { return m_store->error(); }
    bool isBusy() const { return m_store->busy(); }
    HButton *saveButton() const { return m_save; }
    HButton *cancelButton() const { return m_cancel; }

    // Saves what the form holds; the sheet closes once saved, or shows the refusal and stays.
    Completion<> commit();

private:
    void render();
    void showKind();

    JSONValue m_workflow;
    bool m_isNew = false;
    WorkflowEditorStore *m_store = nullptr;
    // The refusal is shown in the engine's own words.
    ErrorBanner m_banner{ErrorWording::AsWritten};
    // The last refusal posted, taken down as the sheet closes.
    std::optional<QString> m_toasted;
    bool m_accepted = false;

    QComboBox *m_kind = nullptr;
    QFormLayout *m_form = nullptr;
    QSpinBox *m_minutes = nullptr;
    QDateTimeEdit *m_firstRun = nullptr;
    QLineEdit *m_appID = nullptr;
    QLineEdit *m_competitors = nullptr;
    QLineEdit *m_keywords = nullptr;
    QLineEdit *m_country = nullptr;
    QLineEdit *m_locale = nullptr;
    QCheckBox *m_superwall = nullptr;
    QCheckBox *m_enabled = nullptr;
    HButton *m_cancel = nullptr;
    HButton *m_save = nullptr;
};

} // namespace Orvane
