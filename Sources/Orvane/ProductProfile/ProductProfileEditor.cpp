/*
 * Builds a window-modal sheet of five text fields and saves what they hold through the profile
 * store. The constructor takes the starting text and the app's id from the store once, so a later
 * change of selection alters neither. Pressing Save gathers the fields into a new draft and hands
 * it to a coroutine that awaits the store. Success accepts the dialog; failure leaves it open with
 * the text intact and the message shown.
 */
#include "ProductProfile/ProductProfileEditor.h"

#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Support/OrvaneError.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Orvane {

ProductProfileEditor::ProductProfileEditor(ProductProfileStore &store, QWidget *parent)
    : QDialog(parent), m_store(&store), m_appID(store.appID())
{
    setWindowTitle(QStringLiteral("What your app does"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                                 Theme::metrics().spacing.xl, Theme::metrics().spacing.xl);
    m_column->setSpacing(Theme::metrics().spacing.l);
    m_column->addWidget(
        new ThemedLabel(QStringLiteral("What your app does"),
                        Fonts::system(Theme::metrics().font.subheadline, QFont::DemiBold),
                        Theme::foreground, this));
    const ProductProfileStore::Draft start = store.draft();
    // field() appends to m_column, so the order of these calls is the order on screen, and the
    // layout must exist before the first one.
    m_summary = field(QStringLiteral("What it is"), 52, start.summary);
    m_mechanic = field(QStringLiteral("How it works (what makes it different)"), 70, start.mechanic);
    m_terms = field(QStringLiteral("Competitor searches, one per line (up to 8)"), 130, start.terms);
    m_notCompetitors = field(QStringLiteral("Not competitors, one per line"), 70, start.notCompetitors);
    m_notes = field(QStringLiteral("Anything your listing leaves out"), 60, start.notes);
    m_error = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption),
                              Theme::secondary, this);
    m_error->setWordWrap(true);
    m_error->hide();
    m_column->addWidget(m_error);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    // The draft is read when the button runs this, not when the sheet is built, so the latest
    // edits are sent.
    m_save = new AsyncButton(
        QStringLiteral("Save"),
        [this] { return runSave(QPointer(this), m_store, draft(), m_appID); }, HButton::Kind::Primary, this);
    row->addWidget(m_save);
    m_column->addLayout(row);
    connect(m_summary, &QPlainTextEdit::textChanged, this, &ProductProfileEditor::updateSave);
    // The starting text was set before textChanged was connected, so the button's first state has
    // to be worked out here.
    updateSave();
}

QPlainTextEdit *ProductProfileEditor::field(const QString &label, int height, const QString &text)
{
    m_column->addWidget(new ThemedLabel(
        label, Fonts::system(Theme::metrics().font.caption, QFont::Medium), Theme::muted, this));
    auto *edit = new QPlainTextEdit(text, this);
    edit->setFont(Fonts::system(Theme::metrics().font.body));
    edit->setFixedHeight(height);
    edit->setAccessibleName(label);
    m_column->addWidget(edit);
    return edit;
}

ProductProfileStore::Draft ProductProfileEditor::draft() const
{
    // Filled by position: all five are strings, so a swapped pair would still compile and save
    // text under the wrong field.
    return {m_summary->toPlainText(), m_mechanic->toPlainText(), m_terms->toPlainText(),
            m_notCompetitors->toPlainText(), m_notes->toPlainText()};
}

void ProductProfileEditor::updateSave()
{
    // Only the summary is required. One holding just spaces or line breaks counts as empty.
    m_save->setEnabled(!m_summary->toPlainText().trimmed().isEmpty());
}

// Static, with its arguments taken by value, because the sheet or the store may be destroyed while
// the save is awaited. Each use of the sheet checks `self` again.
QCoro::Task<> ProductProfileEditor::runSave(QPointer<ProductProfileEditor> self,
                                            QPointer<ProductProfileStore> store,
                                            ProductProfileStore::Draft draft,
                                            std::optional<std::int64_t> appID)
{
    if (!store)
        co_return;
    // Clears the message of an earlier failed attempt before trying again.
    if (self)
        self->m_error->hide();
    try {
        co_await store->save(draft, appID);
    } catch (...) {
        if (self) {
            self->m_error->setText(UserFacingError::fromRaw(UserFacingError::describe(std::current_exception())).message());
            self->m_error->show();
        }
        co_return;
    }
    if (self)
        self->accept();
}

} // namespace Orvane
