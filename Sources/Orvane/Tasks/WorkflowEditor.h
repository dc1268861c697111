#pragma once

#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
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
// written back into its definition as typed. The engine checks every value; a field it refuses
// is shown in its words and the sheet stays open with what was typed.
class WorkflowEditor final : public QDialog {
    Q_OBJECT

public:
    // Throws on failure; the text of the error is shown in the sheet.
    using Save = std::function<QCoro::Task<>(JSONValue definition, bool enabled)>;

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
    const std::optional<QString> &error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    HButton *saveButton() const { return m_save; }

    QCoro::Task<> commit();

private:
    void showKind();
    void setBusy(bool busy);

    JSONValue m_workflow;
    bool m_isNew = false;
    Save m_onSave;
    bool m_busy = false;
    std::optional<QString> m_error;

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
    HButton *m_cancel = nullptr;
    HButton *m_save = nullptr;
};

} // namespace Orvane
