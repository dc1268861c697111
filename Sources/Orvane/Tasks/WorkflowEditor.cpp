/*
 * Lets the user edit a workflow's trigger, inputs and enabled flag in a dialog. Form::of reads the
 * JSON into a plain Form and setForm puts that into the widgets; on saving, form() reads them back
 * and Form::definition merges the result into the old definition. The save runs through
 * WorkflowEditorStore, whose changed signal drives render: it locks the buttons while busy, posts
 * a failure as a toast, and closes the dialog only once the save has succeeded.
 */
#include "Tasks/WorkflowEditor.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Support/Completion.h"
#include "Workflows/ScheduledTaskOrder.h"
#include "Workflows/WorkflowRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeZone>
#include <QVBoxLayout>

namespace Orvane {

namespace {

const QString weeklyReport = QStringLiteral("weekly_report");

// Treats a missing parent, a missing key and a member that is not an object alike, as nullopt.
// That lets calls be chained, definition to trigger, without a check between them.
std::optional<JSONValue> objectMember(const std::optional<JSONValue> &parent, const char *key)
{
    if (!parent || !parent->isObject())
        return std::nullopt;
    const std::optional<JSONValue> member = parent->find(QString::fromUtf8(key));
    if (!member || !member->isObject())
        return std::nullopt;
    return member;
}

// Keeps strings and numbers and drops other elements: ["x", null, "y"] becomes "x, y". Anything
// but an array gives an empty text. Numbers are saved back as strings, since split works on the
// text.
QString joinedTexts(const JSONValue &list)
{
    if (!list.isArray())
        return {};
    QStringList texts;
    for (const JSONValue &element : list.arrayValue()) {
        if (element.isString())
            texts.append(*element.string());
        else if (element.isNumber())
            texts.append(JSONValue::numberText(*element.doubleValue()));
    }
    return texts.join(QStringLiteral(", "));
}

// Strips spaces and tabs only, where QString::trimmed would take line breaks too. Two spaces, "12"
// and a tab stop at from 2 and to 4, which leaves "12"; a text of blanks ends with from equal to
// to and gives an empty string.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

struct Choice {
    const char *label;
    const char *value;
};

// The first two values are trigger kinds, the others event names; Form::definition tells them
// apart by comparing with "schedule" and "manual". A new event needs just a row here.
constexpr Choice triggerChoices[] = {
    {"Schedule", "schedule"},
    {"Manual", "manual"},
    {"Competitor change", "competitor_change"},
    {"Rank drop of 5+ places", "rank_drop"},
};

} // namespace

// Order and duplicates are kept, blank items are not: "a, ,b," gives a and b.
QStringList WorkflowEditor::split(const QString &text)
{
    QStringList items;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

QString WorkflowEditor::title(const JSONValue &workflow, bool isNew)
{
    if (isNew)
        return QStringLiteral("New scheduled task");
    return QStringLiteral("Edit ") + WorkflowRecord::text(workflow, QStringLiteral("name")).value_or(QStringLiteral("workflow"));
}

// Each missing member gets a default, so a workflow without a definition still fills the form.
WorkflowEditor::Form WorkflowEditor::Form::of(const JSONValue &workflow, const QDateTime &now)
{
    Form form;
    const std::optional<JSONValue> definition = objectMember(workflow, "definition");
    const std::optional<JSONValue> trigger = objectMember(definition, "trigger");
    const std::optional<JSONValue> inputs = objectMember(definition, "inputs");

    const std::optional<QString> kind = trigger ? WorkflowRecord::text(*trigger, QStringLiteral("kind")) : std::nullopt;
    // Kind and event are folded into one field to match the single picker: kind "event" with event
    // "rank_drop" becomes "rank_drop". Form::definition unfolds it again.
    if (kind == QStringLiteral("event"))
        form.kind = WorkflowRecord::text(*trigger, QStringLiteral("event")).value_or(QStringLiteral("competitor_change"));
    else
        form.kind = kind.value_or(QStringLiteral("schedule"));
    // Without a stored interval the task repeats daily: 1440 minutes are 24 hours.
    form.minutes = trigger ? int((*trigger)[QStringLiteral("every_minutes")].intOr(1440)) : 1440;
    form.firstRun = ScheduledTaskSchedule::firstRun(trigger, now);
    if (inputs) {
        form.appID = WorkflowRecord::text(*inputs, QStringLiteral("app_id")).value_or(QString());
        form.competitors = joinedTexts((*inputs)[QStringLiteral("competitor_ids")]);
        form.keywords = joinedTexts((*inputs)[QStringLiteral("keywords")]);
        form.includeSuperwall = (*inputs)[QStringLiteral("include_superwall")].boolOr(false);
        form.country = WorkflowRecord::text(*inputs, QStringLiteral("country")).value_or(QStringLiteral("US"));
        form.locale = WorkflowRecord::text(*inputs, QStringLiteral("locale")).value_or(QStringLiteral("en-US"));
    } else {
        form.country = QStringLiteral("US");
        form.locale = QStringLiteral("en-US");
    }
    form.enabled = workflow[QStringLiteral("enabled")].boolOr(false);
    return form;
}

// Starts from the old definition so that members the form knows nothing of survive the edit.
// Inputs and trigger are replaced as a whole, so within those two only what is written here
// remains. The enabled flag is not part of the result; commit passes it separately.
JSONValue WorkflowEditor::Form::definition(const JSONValue &workflow) const
{
    JSONValue::Object members;
    const JSONValue old = workflow[QStringLiteral("definition")];
    if (old.isObject())
        members = old.objectValue();

    JSONValue::Array competitorIDs;
    for (const QString &id : split(competitors))
        competitorIDs.emplace_back(id);
    JSONValue::Array keywordList;
    for (const QString &keyword : split(keywords))
        keywordList.emplace_back(keyword);
    // Written as typed, only upper-cased: the engine checks the values and refuses bad ones.
    JSONValue::Object inputs{
        {QStringLiteral("country"), JSONValue(country.toUpper())},
        {QStringLiteral("locale"), JSONValue(locale)},
        {QStringLiteral("include_superwall"), JSONValue(includeSuperwall)},
        {QStringLiteral("competitor_ids"), JSONValue(std::move(competitorIDs))},
        {QStringLiteral("keywords"), JSONValue(std::move(keywordList))},
    };
    const QString app = trimSpacesAndTabs(appID);
    // A blank ID leaves the key out altogether instead of writing an empty string.
    if (!app.isEmpty())
        inputs.emplace(QStringLiteral("app_id"), JSONValue(app));
    members[QStringLiteral("inputs")] = JSONValue(std::move(inputs));

    JSONValue::Object trigger;
    // The interval and first run are written only for a schedule, so saving as another kind drops
    // them. The anchor goes out in UTC: 09:00 at UTC+2 becomes 07:00 with a trailing Z.
    if (kind == QStringLiteral("schedule")) {
        trigger = {{QStringLiteral("kind"), JSONValue("schedule")},
                   {QStringLiteral("every_minutes"), JSONValue(minutes)},
                   {QStringLiteral("anchor"), JSONValue(firstRun.toUTC().toString(Qt::ISODate))}};
    } else if (kind == QStringLiteral("manual")) {
        trigger = {{QStringLiteral("kind"), JSONValue("manual")}};
    } else {
        trigger = {{QStringLiteral("kind"), JSONValue("event")}, {QStringLiteral("event"), JSONValue(kind)}};
    }
    members[QStringLiteral("trigger")] = JSONValue(std::move(trigger));
    return JSONValue(std::move(members));
}

// Builds the widgets and connections first and fills in the form last, because setForm touches
// every field and the form layout. The store is a child of the dialog and is destroyed with it.
WorkflowEditor::WorkflowEditor(JSONValue workflow, bool isNew, Save save, QWidget *parent)
    : QDialog(parent), m_workflow(std::move(workflow)), m_isNew(isNew),
      m_store(new WorkflowEditorStore(std::move(save), this))
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(550);
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl);
    column->setSpacing(Theme::metrics().spacing.group);

    column->addWidget(new ThemedLabel(title(m_workflow, m_isNew), Fonts::system(metrics.font.title3 + 4, QFont::Bold),
                                      Theme::foreground, this));

    auto *form = new QFormLayout;
    form->setSpacing(metrics.spacing.m);
    m_kind = new QComboBox(this);
    for (const Choice &choice : triggerChoices)
        m_kind->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.value));
    form->addRow(QStringLiteral("Trigger"), m_kind);

    m_minutes = new QSpinBox(this);
    // A spin box clamps what it is given, and its default maximum of 99 would turn a stored 1440
    // into 99. The wide range, below zero too, lets such values show unchanged.
    m_minutes->setRange(-1000000, 100000000);
    form->addRow(QStringLiteral("Repeat every (minutes)"), m_minutes);
    m_firstRun = new QDateTimeEdit(this);
    m_firstRun->setDisplayFormat(QStringLiteral("d MMM yyyy, h:mm AP"));
    m_firstRun->setCalendarPopup(true);
    form->addRow(QStringLiteral("First run"), m_firstRun);
    m_form = form;

    const auto field = [&](const QString &label) {
        auto *edit = new QLineEdit(this);
        form->addRow(label, edit);
        return edit;
    };
    m_appID = field(QStringLiteral("Your App Store ID"));
    m_competitors = field(QStringLiteral("Competitor IDs (comma separated)"));
    m_keywords = field(QStringLiteral("Keywords (comma separated)"));
    m_country = field(QStringLiteral("Storefront (e.g. US)"));
    m_locale = field(QStringLiteral("Listing locale (e.g. en-US)"));
    m_superwall = new QCheckBox(QStringLiteral("Include Superwall paywall observations"), this);
    // Elsewhere the box is in no layout and must be hidden, or it would appear over the dialog's
    // corner. Its value is still loaded and saved, so a stored flag is kept.
    if (WorkflowRecord::id(m_workflow) == weeklyReport)
        form->addRow(m_superwall);
    else
        m_superwall->hide();
    m_enabled = new QCheckBox(QStringLiteral("Enabled"), this);
    form->addRow(m_enabled);
    column->addLayout(form);

    auto *caption = new ThemedLabel(
        QStringLiteral("Leave app and keyword inputs empty to use your tracked items. Listing improvement requires "
                       "your app ID. Event triggers check observations from background sync; they do not receive "
                       "live Apple events."),
        Fonts::system(metrics.font.footnote), Theme::secondary, this);
    caption->setWordWrap(true);
    column->addWidget(caption);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, this);
    m_save = new HButton(m_isNew ? QStringLiteral("Create task") : QStringLiteral("Save changes"), HButton::Kind::Primary, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Saving does not close the dialog here; render does so when the store reports success, which
    // leaves the input in place after a failure.
    connect(m_save, &QAbstractButton::clicked, this, [this] { commit(); });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { showKind(); });

    connect(m_store, &WorkflowEditorStore::changed, this, &WorkflowEditor::render);

    setForm(Form::of(m_workflow, QDateTime::currentDateTime()));
    // Below the buttons, so the toast covers neither the form being corrected nor the save.
    toastHost(this, ErrorToastCenter::shared(), ToastPlacement::BelowContent);
    // A refusal is about this sheet's form: it goes with the sheet.
    connect(this, &QDialog::finished, this, [this] {
        // Runs for both accept and reject, and does nothing if no save has failed.
        if (m_toasted)
            withdrawErrorToast(ErrorToastCenter::shared(), *m_toasted);
    });
}

WorkflowEditor::Form WorkflowEditor::form() const
{
    Form form;
    // Index -1 means the kind is not in the picker, so the value setForm put aside is used.
    form.kind = m_kind->currentIndex() >= 0 ? m_kind->currentData().toString() : m_kind->property("otherKind").toString();
    form.minutes = m_minutes->value();
    form.firstRun = m_firstRun->dateTime();
    form.appID = m_appID->text();
    form.competitors = m_competitors->text();
    form.keywords = m_keywords->text();
    form.includeSuperwall = m_superwall->isChecked();
    form.country = m_country->text();
    form.locale = m_locale->text();
    form.enabled = m_enabled->isChecked();
    return form;
}

void WorkflowEditor::setForm(const Form &form)
{
    // An event outside the picker's list shows no choice and is written back as it was.
    m_kind->setProperty("otherKind", form.kind);
    // For an unlisted event such as "price_change", findData returns -1 and the picker goes blank;
    // form() then reads the property, and definition writes the same event back. The property has
    // to be set before this line, since the index change can run showKind, which reads it.
    m_kind->setCurrentIndex(m_kind->findData(form.kind));
    m_minutes->setValue(form.minutes);
    m_firstRun->setDateTime(form.firstRun);
    m_appID->setText(form.appID);
    m_competitors->setText(form.competitors);
    m_keywords->setText(form.keywords);
    m_superwall->setChecked(form.includeSuperwall);
    m_country->setText(form.country);
    m_locale->setText(form.locale);
    m_enabled->setChecked(form.enabled);
    // Called directly because the picker signals only a change of index: a scheduled task keeps
    // the initial index 0, and no signal would come.
    showKind();
}

void WorkflowEditor::showKind()
{
    const bool scheduled = m_kind->currentIndex() >= 0 ? m_kind->currentData().toString() == QStringLiteral("schedule")
                                                       : m_kind->property("otherKind").toString() == QStringLiteral("schedule");
    // Hiding a row does not reset its field, so switching to Manual and back finds the interval
    // and first run as they were.
    m_form->setRowVisible(m_minutes, scheduled);
    m_form->setRowVisible(m_firstRun, scheduled);
    // Fits the height to the rows left visible; the width stays fixed.
    adjustSize();
}

void WorkflowEditor::render()
{
    const bool busy = m_store->busy();
    m_save->setText(busy ? QStringLiteral("Saving…") : (m_isNew ? QStringLiteral("Create task") : QStringLiteral("Save changes")));
    // With both buttons off during a save, neither can start a second one or dismiss the sheet
    // midway.
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    // Each failed save is its own toast, even with the words of the one before.
    if (const std::optional<ScreenError> &failure = m_store->failure()) {
        m_banner.post(failure->text, failure->occurrence);
        // Remembered for the finished handler, which withdraws the toast by its text.
        m_toasted = failure->text;
    }
    // The store may signal again after a successful save; the flag, set before accept() runs its
    // handlers, makes the dialog accept once.
    if (m_store->saved() && !m_accepted) {
        m_accepted = true;
        accept();
    }
}

Completion<> WorkflowEditor::commit()
{
    // Takes one snapshot of the widgets, so the definition and the enabled flag come from the same
    // moment. Values are not checked here; a refusal comes back through the store's failure.
    const Form values = form();
    return m_store->save(values.definition(m_workflow), values.enabled);
}

} // namespace Orvane
