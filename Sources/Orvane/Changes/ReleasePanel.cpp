/*
 * Shows an app's release status as a three-step panel and lets the user create a version, pick a
 * build, submit it and edit release notes. The widgets hold little state of their own: input goes
 * to ReleasePanelStore, and its changed signal leads to render(), which writes the model back into
 * the widgets. build() runs once, before the first render, and makes the fixed widgets; note rows,
 * blocker lines and the change card come and go with the model. Creating and submitting first pass
 * through a confirmation question.
 */
#include "Changes/ReleasePanel.h"

#include "Changes/ChangeCard.h"
#include "Changes/ReleasePanelStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Indexed by step, in the same order as m_stepIcons, m_stepLabels and the model's stepPosition().
const char *const stepTitles[3] = {"New version", "Build", "Review"};

// Wraps a layout in a widget without margins, so a whole row can be hidden with one setVisible().
// setLayout() gives the widget ownership of the layout and reparents the controls already in it,
// so the m_content parent they were created with is only temporary. The layout must not belong to
// another widget yet.
QWidget *bare(QWidget *parent, QBoxLayout *layout)
{
    auto *widget = new QWidget(parent);
    widget->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// The short line between two steps, in the border colour of the appearance shown.
class StepRule final : public QWidget {
public:
    explicit StepRule(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(18, 1);
        // The colour is looked up in paintEvent and not cached, so a repaint is enough to follow a
        // change of appearance.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::shared().color(Theme::border));
    }
};

// Asks and waits for the answer: true only when the action button was clicked, false for Cancel,
// Escape or closing the box. exec() runs a nested event loop, so store signals and renders can
// still arrive while the question is open.
bool askWithDialog(QWidget *parent, const QString &title, const QString &message,
                   const QString &action)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::NoButton, parent);
    // Blocks only the window the panel sits in; other windows stay usable while the box is open.
    box.setWindowModality(Qt::WindowModal);
    QPushButton *go = box.addButton(action, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    // Return confirms, since the action and not Cancel is the default.
    box.setDefaultButton(go);
    box.exec();
    return box.clickedButton() == go;
}

} // namespace

// The store is a child of the panel and goes with it. askCreate() and askSubmit() ask through
// m_confirm, which starts out as the real dialog.
ReleasePanel::ReleasePanel(AppState *state, std::int64_t appID, QWidget *parent)
    : QWidget(parent), m_store(new ReleasePanelStore(state, appID, this)), m_confirm(&askWithDialog)
{
    setObjectName(QStringLiteral("releasePanel"));
    // Has to come before the connections and the first render, because render() uses the widgets
    // without checking that they exist.
    build();
    connect(m_store, &ReleasePanelStore::changed, this, &ReleasePanel::render);
    connect(&Theme::shared(), &Theme::changed, this, &ReleasePanel::render);
    // The store's present state sends no signal by itself, so it is drawn once by hand.
    render();
}

ReleasePanel::~ReleasePanel() = default;

// Asks the store to refresh each time the panel appears. That includes the moment render() makes a
// hidden panel visible again, because setVisible(true) leads here when the parent is on screen.
void ReleasePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->refresh();
}

// Creates the fixed widgets in the order they appear from top to bottom. Texts and visibility that
// depend on the model are left to render().
void ReleasePanel::build()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.l);

    m_skeleton = new SkeletonText(2, 10, body);
    column->addWidget(m_skeleton);

    m_content = new QWidget(body);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(Theme::metrics().spacing.l);
    column->addWidget(m_content);

    // The stepper.
    auto *stepper = new QHBoxLayout;
    stepper->setSpacing(Theme::metrics().spacing.snug);
    for (int i = 0; i < 3; ++i) {
        m_stepIcons[i] = new SymbolView(Icon::Circle, 14, Theme::muted, m_content);
        m_stepLabels[i] = new ThemedLabel(QString::fromUtf8(stepTitles[i]), textFont(TextRole::footnote),
                                          Theme::secondary, m_content);
        stepper->addWidget(m_stepIcons[i]);
        stepper->addWidget(m_stepLabels[i]);
        // A rule follows the first and second step but not the last, giving two lines for three
        // steps.
        if (i < 2) {
            auto *line = new StepRule(m_content);
            stepper->addSpacing(Theme::metrics().spacing.xs);
            stepper->addWidget(line, 0, Qt::AlignVCenter);
            stepper->addSpacing(Theme::metrics().spacing.xs);
        }
    }
    // The stretch pushes the live version to the right edge.
    stepper->addStretch(1);
    m_live = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::muted, m_content);
    stepper->addWidget(m_live);
    content->addWidget(bare(m_content, stepper));

    m_nextStep = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::secondary, m_content);
    m_nextStep->setWordWrap(true);
    content->addWidget(m_nextStep);

    // create_version
    auto *create = new QHBoxLayout;
    create->setSpacing(Theme::metrics().spacing.m);
    m_version = new HField(HFieldStyle{}, m_content);
    m_version->setPlaceholderText(QStringLiteral("1.0.1"));
    m_version->setFixedWidth(90);
    m_version->setAccessibleName(QStringLiteral("Version number"));
    connect(m_version, &HField::textChanged, this,
            [this](const QString &text) { m_store->setNewVersion(text); });
    m_create = new HButton(QStringLiteral("Create Version"), HButton::Kind::Primary, m_content);
    connect(m_create, &HButton::clicked, this, &ReleasePanel::askCreate);
    create->addWidget(m_version);
    create->addWidget(m_create);
    create->addStretch(1);
    m_createRow = bare(m_content, create);
    content->addWidget(m_createRow);

    // upload_build
    auto *upload = new QVBoxLayout;
    upload->setSpacing(Theme::metrics().spacing.xs);
    m_uploadTitle =
        new ThemedLabel(QString(), textFont(TextRole::footnote, QFont::Medium), Theme::foreground, m_content);
    m_uploadGuidance = new ThemedLabel(QString(), textFont(TextRole::caption), Theme::muted, m_content);
    m_uploadGuidance->setWordWrap(true);
    upload->addWidget(m_uploadTitle);
    upload->addWidget(m_uploadGuidance);
    m_uploadColumn = bare(m_content, upload);
    content->addWidget(m_uploadColumn);

    // submit
    auto *submit = new QHBoxLayout;
    submit->setSpacing(Theme::metrics().spacing.m);
    m_builds = new HDropdown(QStringLiteral("Build"), {}, QStringLiteral("No build"), 260,
                             std::nullopt, false, m_content);
    m_builds->setAccessibleName(QStringLiteral("Build"));
    connect(m_builds, &HDropdown::activated, this,
            [this](const QVariant &value) { m_store->setBuildID(value.toString()); });
    m_submit = new HButton(QStringLiteral("Submit for Review"), HButton::Kind::Primary, m_content);
    connect(m_submit, &HButton::clicked, this, &ReleasePanel::askSubmit);
    submit->addWidget(m_builds);
    submit->addWidget(m_submit);
    submit->addStretch(1);
    m_submitRow = bare(m_content, submit);
    content->addWidget(m_submitRow);

    // Starts empty; render() adds labels as blockers turn up.
    m_blockerLines = new QVBoxLayout;
    m_blockerLines->setSpacing(Theme::metrics().spacing.xs);
    m_blockers = bare(m_content, m_blockerLines);
    content->addWidget(m_blockers);

    // The release notes, closed at first.
    auto *notes = new QVBoxLayout;
    notes->setSpacing(Theme::metrics().spacing.s);
    m_notesToggle = new HButton(QString(), HButton::Kind::Ghost, m_content);
    m_notesToggle->setControlSize(ControlSize::Small);
    // Whether the notes are open is the panel's own state, unknown to the store. No changed signal
    // follows, so render() is called directly.
    connect(m_notesToggle, &HButton::clicked, this, [this] {
        m_notesOpen = !m_notesOpen;
        render();
    });
    notes->addWidget(m_notesToggle, 0, Qt::AlignLeft);
    m_notesBody = new QWidget(m_content);
    auto *notesBody = new QVBoxLayout(m_notesBody);
    notesBody->setContentsMargins(0, 0, 0, 0);
    notesBody->setSpacing(Theme::metrics().spacing.m);
    auto *intro =
        new ThemedLabel(QStringLiteral("Add release notes for each language, review the change, then Apply. Refresh "
                                       "the release status after any changes made elsewhere."),
                        textFont(TextRole::caption), Theme::secondary, m_notesBody);
    intro->setWordWrap(true);
    notesBody->addWidget(intro);
    m_noteRows = new QVBoxLayout;
    m_noteRows->setSpacing(Theme::metrics().spacing.m);
    notesBody->addLayout(m_noteRows);
    auto *outro = new ThemedLabel(QStringLiteral("Apple checks the remaining release requirements when you submit."),
                                  textFont(TextRole::caption), Theme::secondary, m_notesBody);
    outro->setWordWrap(true);
    notesBody->addWidget(outro);
    notes->addWidget(m_notesBody);
    m_notes = bare(m_content, notes);
    content->addWidget(m_notes);

    // Holds at most one ChangeCard, put in and taken out by render().
    m_cardHolder = bare(m_content, new QVBoxLayout);
    content->addWidget(m_cardHolder);

    m_error = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::danger, m_content);
    m_error->setWordWrap(true);
    content->addWidget(m_error);

    m_refresh = new AsyncButton(
        Icon::ArrowClockwise,
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (!store)
                co_return;
            const Completion<> reading = store->load(false);
            co_await reading;
        },
        AsyncButton::Kind::Ghost, this);
    m_refresh->setLabelColor(Theme::secondary);
    m_refresh->setToolTip(QStringLiteral("Read the release status again"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh release status"));

    m_panel = new Panel(QStringLiteral("Release"), m_refresh, false, body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
}

// Brings the widgets in line with the model. It runs after any store change, theme change or notes
// toggle, so it must be repeatable, and it writes to editable fields only where the text differs.
// While the store says hidden it stops early and leaves old content in place, which the next
// visible render overwrites.
void ReleasePanel::render()
{
    const ReleaseStatusModel &model = m_store->model();
    setVisible(!m_store->hidden());
    if (m_store->hidden())
        return;
    m_refresh->setEnabled(!m_store->loading() && !m_store->working());
    // The skeleton stands in only for a first load, when no step is known yet. Reloading with the
    // step already at "submit" keeps the content on screen.
    const bool first = m_store->loading() && model.step.isEmpty();
    m_skeleton->setVisible(first);
    m_content->setVisible(!first);

    // Position counts the finished steps. At 1, the first step is done, the second is current and
    // the third is still open. At 3, all three icons are checkmarks, because done wins over
    // current, and the last label keeps the foreground colour.
    const int position = model.stepPosition();
    for (int i = 0; i < 3; ++i) {
        const bool done = position > i;
        const bool current = (position < 3 && i == position) || (position >= 3 && i == 2);
        m_stepIcons[i]->setIcon(done ? Icon::CheckmarkCircleFill
                                     : current ? Icon::CircleInsetFilled : Icon::Circle);
        m_stepIcons[i]->setColor(done ? Theme::success : current ? Theme::accent : Theme::muted);
        m_stepLabels[i]->setColor(current ? Theme::foreground : Theme::secondary);
    }
    m_live->setVisible(model.live.has_value());
    m_live->setText(model.live ? QStringLiteral("Live: ") + model.live->version : QString());
    m_nextStep->setText(model.nextStep);
    m_nextStep->setVisible(!model.nextStep.isEmpty());

    // The step is a single string, so at most one of the create, upload and submit rows shows; any
    // other value hides all three.
    const bool creating = model.step == QLatin1String("create_version");
    m_createRow->setVisible(creating);
    // Typed text reaches the store before the render it causes. Once the model holds the same
    // text, the field is left alone and the user can go on typing.
    if (m_version->text() != model.newVersion)
        m_version->setText(model.newVersion);
    // working() does not say which action is running. Both buttons read it, but only the row of
    // the current step is on show.
    m_create->setText(m_store->working() ? QStringLiteral("Creating…") : QStringLiteral("Create Version"));
    m_create->setEnabled(m_store->canCreate());

    const bool uploading = model.step == QLatin1String("upload_build");
    m_uploadColumn->setVisible(uploading);
    m_uploadTitle->setVisible(model.next.has_value());
    m_uploadTitle->setText(model.next ? QStringLiteral("Version ") + model.next->version +
                                            QStringLiteral(" · Preparing")
                                      : QString());
    m_uploadGuidance->setText(m_store->uploadGuidance());

    const bool submitting = model.step == QLatin1String("submit");
    m_submitRow->setVisible(submitting);
    QList<HOption> options;
    // The build's id is the option's value; it comes back through activated and is handed to
    // setBuildID().
    for (const ReleaseStatusModel::Build &build : model.allBuilds())
        options.append({build.id, ReleasePanelStore::buildEntry(build), std::nullopt});
    // Replaced only when the list differs, and before the selection, so that the selection is set
    // against the new options. With no build chosen, an invalid QVariant is passed.
    if (options != m_builds->options())
        m_builds->setOptions(options);
    m_builds->setSelection(model.buildID ? QVariant(*model.buildID) : QVariant());
    m_submit->setText(m_store->working() ? QStringLiteral("Submitting…")
                                         : QStringLiteral("Submit for Review"));
    m_submit->setEnabled(m_store->canSubmit());

    // Labels are reused and never removed. Going from three blockers to one rewrites the first
    // label and hides the other two; going back to three shows them again. Since i grows by one
    // and a missing label is appended at once, i never passes the end of the list.
    for (qsizetype i = 0; i < model.blockers.size(); ++i) {
        if (i == m_blockerLabels.size()) {
            auto *line = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::secondary, m_blockers);
            line->setWordWrap(true);
            m_blockerLines->addWidget(line);
            m_blockerLabels.append(line);
        }
        m_blockerLabels[i]->setText(model.blockers[i]);
        // A reused label may have been hidden by an earlier render.
        m_blockerLabels[i]->show();
    }
    for (qsizetype i = model.blockers.size(); i < m_blockerLabels.size(); ++i)
        m_blockerLabels[i]->hide();
    m_blockers->setVisible(!model.blockers.isEmpty());

    renderNotes();

    // A new proposal gets a new card.
    const QString stagedID = model.staged ? model.staged->id : QString();
    // The card is tied to the proposal's id. While the id stays the same the existing card is
    // kept, so a render does not throw away what it shows; the proposal is handed over only when a
    // card is created.
    if (stagedID != m_cardID) {
        delete m_card;
        m_card = nullptr;
        m_cardID = stagedID;
        if (model.staged) {
            m_card = new ChangeCard(*model.staged, {}, m_store->state(), &m_store->changes(), m_cardHolder);
            m_cardHolder->layout()->addWidget(m_card);
        }
    }
    m_cardHolder->setVisible(m_card != nullptr);

    const std::optional<ScreenError> &error = m_store->error();
    m_error->setVisible(error.has_value());
    m_error->setText(error ? UserFacingError::fromRaw(error->text).message() : QString());
    // Reached on each render while the error lasts, not once per failure, and the occurrence is
    // passed along with the text. The banner gets the raw text, while the label above shows the
    // user-facing message.
    if (error)
        m_banner.post(error->text, error->occurrence);
}

// Keeps one row per locale. Rows are rebuilt only when the list of locales or its order changes;
// otherwise texts, counts and buttons are updated in place, so typing does not lose its editor,
// focus or cursor.
void ReleasePanel::renderNotes()
{
    const ReleaseStatusModel &model = m_store->model();
    m_notes->setVisible(!model.releaseNotes.isEmpty());
    m_notesToggle->setText((m_notesOpen ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                           m_store->editorTitle());
    m_notesBody->setVisible(m_notesOpen);

    QStringList locales;
    for (const ReleaseStatusModel::ReleaseNote &note : model.releaseNotes)
        locales.append(note.locale);
    if (locales != m_noteLocales) {
        // Deleting the row widget also deletes its editor, labels and button, and their
        // connections end with them.
        for (auto &[locale, row] : m_noteWidgets)
            delete row.row;
        m_noteWidgets.clear();
        m_noteLocales = locales;
        for (const QString &locale : locales) {
            NoteRow row;
            row.row = new QWidget(m_notesBody);
            auto *layout = new QVBoxLayout(row.row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(Theme::metrics().spacing.snug);
            layout->addWidget(
                new ThemedLabel(locale, textFont(TextRole::footnote, QFont::Medium), Theme::foreground, row.row));
            row.editor = new QPlainTextEdit(row.row);
            row.editor->setFont(textFont(TextRole::footnote));
            row.editor->setFixedHeight(80);
            row.editor->setAccessibleName(QStringLiteral("Release notes for ") + locale);
            // The locale is copied into the lambda because the list it comes from is local to this
            // call. The plain editor pointer stays valid, as the connection ends when the editor
            // does.
            connect(row.editor, &QPlainTextEdit::textChanged, this, [this, locale, editor = row.editor] {
                m_store->setNoteText(locale, editor->toPlainText());
            });
            layout->addWidget(row.editor);
            row.count = new ThemedLabel(QString(), textFont(TextRole::badge), Theme::secondary, row.row);
            layout->addWidget(row.count);
            row.review = new HButton(QStringLiteral("Review notes for ") + locale,
                                     HButton::Kind::Secondary, row.row);
            row.review->setControlSize(ControlSize::Small);
            // The text is looked up at the click, not captured, because it may have been edited
            // many times since the row was built.
            connect(row.review, &HButton::clicked, this, [this, locale] {
                for (const ReleaseStatusModel::ReleaseNote &note : m_store->model().releaseNotes)
                    if (note.locale == locale)
                        m_store->proposeNotes(locale, note.text);
            });
            layout->addWidget(row.review, 0, Qt::AlignLeft);
            m_noteRows->addWidget(row.row);
            m_noteWidgets.emplace(locale, row);
        }
    }
    const QPalette palette = Theme::palette(Theme::shared().appearance());
    for (const ReleaseStatusModel::ReleaseNote &note : model.releaseNotes) {
        // at() relies on the rebuild above, after which each locale in the model has an entry.
        NoteRow &row = m_noteWidgets.at(note.locale);
        // Set again on each render, which is how the editors follow a change of appearance.
        row.editor->setPalette(palette);
        // setPlainText() resets the cursor and the undo history, so it runs only when the model's
        // text really differs, not after each keystroke.
        if (row.editor->toPlainText() != note.text) {
            // Without the blocker, setPlainText() would emit textChanged and send the model's own
            // text back to the store as if the user had typed it.
            const QSignalBlocker quiet(row.editor);
            row.editor->setPlainText(note.text);
        }
        // Counted by the store and not with QString::size(), which counts UTF-16 units. The limit
        // here is only display text; whether the button is enabled is up to canProposeNotes().
        row.count->setText(QString::number(ReleasePanelStore::scalarCount(note.text)) +
                           QStringLiteral("/4000 characters"));
        row.review->setEnabled(m_store->canProposeNotes(note.text));
    }
}

// Checks canCreate() itself, so a call that does not come through the button's enabled state is
// also stopped. The store creates the version only after a yes; otherwise nothing changes.
void ReleasePanel::askCreate()
{
    if (!m_store->canCreate())
        return;
    if (m_confirm(this, m_store->createTitle(), m_store->createMessage(), QStringLiteral("Create Version")))
        m_store->create();
}

// Works as askCreate() does, with canSubmit() as its condition.
void ReleasePanel::askSubmit()
{
    if (!m_store->canSubmit())
        return;
    if (m_confirm(this, m_store->submitTitle(), m_store->submitMessage(),
                  QStringLiteral("Submit for Review")))
        m_store->submit();
}

// Null when the locale has no row. The pointer lasts only until renderNotes() next rebuilds the
// rows, so it should not be kept.
QPlainTextEdit *ReleasePanel::noteEditor(const QString &locale) const
{
    const auto found = m_noteWidgets.find(locale);
    return found == m_noteWidgets.end() ? nullptr : found->second.editor;
}

// Null for an unknown locale, and as short-lived as the editor from noteEditor().
HButton *ReleasePanel::reviewNotesButton(const QString &locale) const
{
    const auto found = m_noteWidgets.find(locale);
    return found == m_noteWidgets.end() ? nullptr : found->second.review;
}

// Uses isHidden() and not isVisible(): a label counts as hidden only if it was hidden itself, so
// the error is reported even when the panel is not on screen.
QString ReleasePanel::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Returns the symbol names of the three step icons, joined by commas in step order, not the texts
// of the labels.
QString ReleasePanel::stepLabelsText() const
{
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out.append(Icons::symbolName(m_stepIcons[i]->icon()));
    return out.join(u',');
}

} // namespace Orvane
