#pragma once

#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Tasks/WorkflowEditorStore.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class QComboBox;
class QFormLayout;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;
class QCheckBox;
class QLabel;

namespace Orvane {

class HButton;

// The sheet that creates or edits a scheduled task: the trigger and the inputs a task reads,
// written back into its definition as typed. The engine checks every value; its refusal is shown
// in its words under the field it names (below the form when it names none), and the sheet stays
// open with what was typed. Its save, busy state and error are its store's; the sheet draws them.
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

    using Field = WorkflowEditorStore::Field;

    static QStringList split(const QString &text);
    static QString title(const JSONValue &workflow, bool isNew);

    WorkflowEditor(JSONValue workflow, bool isNew, Save save, QWidget *parent = nullptr);

    Form form() const;
    void setForm(const Form &form);
    WorkflowEditorStore &store() const { return *m_store; }
    std::optional<QString> error() const { return m_store->error(); }
    // Where the error is shown: under this field, or below the form when none.
    std::optional<Field> errorField() const { return m_store->errorField(); }
    // The error line under a field (hidden unless that field holds the error).
    QLabel *fieldError(Field field) const { return m_fieldErrors.at(field); }
    QLabel *formError() const { return m_errorLabel; }
    bool isBusy() const { return m_store->busy(); }
    HButton *saveButton() const { return m_save; }

    // Saves what the form holds; the sheet closes once saved, or shows the refusal and stays.
    Completion<> commit();

private:
    void render();
    void showKind();
    void showError();

    JSONValue m_workflow;
    bool m_isNew = false;
    WorkflowEditorStore *m_store = nullptr;
    // The error as last drawn, with its field.
    std::optional<QString> m_shownError;
    std::optional<Field> m_shownField;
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
    QLabel *m_errorLabel = nullptr;
    std::map<Field, QLabel *> m_fieldErrors;
    HButton *m_cancel = nullptr;
    HButton *m_save = nullptr;
};

} // namespace Orvane
