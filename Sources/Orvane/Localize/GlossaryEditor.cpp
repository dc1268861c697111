/*
 * Shows the store's glossary as editable text and rows, and turns them back into a glossary on
 * Save. The constructor makes one row for each pair of term and locale; terms() later groups the
 * rows by source again. Rows are known by an id that is not reused, so removing one leaves the
 * others' buttons working. Saving puts the new glossary in the store first and then asks the store
 * to write it, and the sheet closes only when that succeeds. Both the sheet and the store may
 * disappear during the wait, so both are held by guarded pointers.
 */
#include "Localize/GlossaryEditor.h"

#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/SettingDivider.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

namespace {

// Covers tabs and Unicode space separators, which include the no-break and the ideographic space.
// Line breaks do not count as blanks here.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QStringList GlossaryEditor::names(const QString &line)
{
    QStringList out;
    // " Alpha , ,Beta" gives "Alpha" and "Beta": SkipEmptyParts drops only pieces of no length,
    // and the check after trimming drops those made of blanks. A name cannot itself contain a
    // comma.
    for (const QString &piece : line.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = trimmedBlanks(piece);
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

std::vector<LocalizationAPI::GlossaryTerm> GlossaryEditor::terms(const std::vector<TermRow> &rows)
{
    std::vector<LocalizationAPI::GlossaryTerm> out;
    for (const TermRow &row : rows) {
        // A half-filled row is left out without a message. The texts are compared and stored as
        // typed, so blanks around a source or locale count as part of it.
        if (row.source.isEmpty() || row.locale.isEmpty() || row.target.isEmpty())
            continue;
        auto term = std::find_if(out.begin(), out.end(), [&](const auto &one) { return one.source == row.source; });
        if (term == out.end()) {
            out.push_back({row.source, {}});
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used.
            term = out.end() - 1;
        }
        // Assignment overwrites, which is what lets a later row win: "Plan" for ja given twice
        // keeps only the second translation, while "Plan" for ja and for de become one term with
        // two translations.
        term->translations[row.locale] = row.target;
    }
    // Sources are compared in composed form, so the same accented letter sorts alike whether typed
    // as one character or two. Grouping above works on the exact text, so such spellings stay
    // separate terms, and the stable sort keeps them in row order.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        const std::u32string left = a.source.normalized(QString::NormalizationForm_C).toStdU32String();
        const std::u32string right = b.source.normalized(QString::NormalizationForm_C).toStdU32String();
        return left < right;
    });
    return out;
}

GlossaryEditor::GlossaryEditor(LocalizationStore &store, std::int64_t appID, QWidget *parent)
    : QDialog(parent), m_store(&store), m_appID(appID)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Glossary"));
    setFixedSize(560, 460);
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl);
    layout->setSpacing(metrics.spacing.l);
    layout->addWidget(new ThemedLabel(QStringLiteral("Glossary"), textFont(TextRole::headline, QFont::DemiBold),
                                      Theme::foreground, this));
    layout->addWidget(new ThemedLabel(QStringLiteral("Do not translate"), textFont(TextRole::footnote, QFont::DemiBold),
                                      Theme::foreground, this));
    m_names = new HField({}, this);
    m_names->setPlaceholderText(QStringLiteral("Brand and product names, separated by commas"));
    // names() splits at the comma and trims the blank, so this text reads back as the same list if
    // left untouched and no name contains a comma.
    m_names->setText(store.glossary().doNotTranslate.join(QStringLiteral(", ")));
    layout->addWidget(m_names);
    layout->addWidget(
        new ThemedLabel(QStringLiteral("Kept exactly as written in every language. Checked on every draft."),
                        textFont(TextRole::caption), Theme::muted, this));
    layout->addWidget(new SettingDivider(this));
    layout->addWidget(new ThemedLabel(QStringLiteral("Fixed translations"),
                                      textFont(TextRole::footnote, QFont::DemiBold), Theme::foreground, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rowsBox = new QWidget(scroll);
    rowsBox->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_rowList = new QVBoxLayout(rowsBox);
    m_rowList->setContentsMargins(0, 0, 0, 0);
    m_rowList->setSpacing(metrics.spacing.m);
    // The stretch stays the last item and pushes the rows to the top. addRow relies on it by
    // inserting at count() - 1.
    m_rowList->addStretch(1);
    scroll->setWidget(rowsBox);
    layout->addWidget(scroll, 1);
    // A term with translations for two locales becomes two rows with the same source.
    for (const LocalizationAPI::GlossaryTerm &term : store.glossary().terms)
        for (const auto &[locale, target] : term.translations)
            addRow(term.source, locale, target);

    m_add = new HButton(QStringLiteral("Add Term"), HButton::Kind::Secondary, this);
    m_add->setSymbol(Icon::Plus);
    m_add->setControlSize(ControlSize::Small);
    connect(m_add, &QAbstractButton::clicked, this, [this] { addRow(); });
    layout->addWidget(m_add, 0, Qt::AlignLeft);

    m_reason = new ThemedLabel({}, textFont(TextRole::footnote), Theme::warning, this);
    m_reason->setWordWrap(true);
    m_reason->hide();
    layout->addWidget(m_reason);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_save = new AsyncButton(QStringLiteral("Save"), [this]() -> QCoro::Task<> { return save(); }, HButton::Kind::Primary, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    toastHost(this, ErrorToastCenter::shared());
}

void GlossaryEditor::addRow(const QString &source, const QString &locale, const QString &target)
{
    // Ids only count up, so a removed row's id does not come back for another row. An index would
    // shift when an earlier row is removed.
    const int id = m_nextID++;
    auto *line = new QWidget(m_rowList->parentWidget());
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    const auto field = [line](const QString &placeholder, const QString &value) {
        auto *input = new HField({}, line);
        input->setPlaceholderText(placeholder);
        input->setText(value);
        return input;
    };
    HField *sourceField = field(QStringLiteral("Source term"), source);
    HField *localeField = field(QStringLiteral("Locale (e.g. ja)"), locale);
    localeField->setFixedWidth(110);
    HField *targetField = field(QStringLiteral("Use this translation"), target);
    auto *remove = new HButton(Icon::MinusCircle, HButton::Kind::Icon, line);
    remove->setAccessibleName(QStringLiteral("Remove term"));
    connect(remove, &QAbstractButton::clicked, this, [this, id] { removeRow(id); });
    row->addWidget(sourceField, 1);
    row->addWidget(localeField);
    row->addWidget(targetField, 1);
    row->addWidget(remove);
    m_rowList->insertWidget(m_rowList->count() - 1, line);
    m_rows.push_back({id, line, sourceField, localeField, targetField});
}

// Does nothing for an id that is no longer in the list.
void GlossaryEditor::removeRow(int id)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const RowWidgets &row) { return row.id == id; });
    if (found == m_rows.end())
        return;
    found->line->hide();
    // This runs inside the click of a button that is a child of the line, so the line must outlive
    // the signal. Hiding it first takes it off the screen at once.
    found->line->deleteLater();
    m_rows.erase(found);
}

std::vector<GlossaryEditor::TermRow> GlossaryEditor::rows() const
{
    std::vector<TermRow> out;
    for (const RowWidgets &row : m_rows)
        out.push_back({row.id, row.source->text(), row.locale->text(), row.target->text()});
    return out;
}

// isHidden tells whether the label itself was hidden. isVisible would also be false while the
// whole sheet is not on screen, and the reason would then read as empty.
QString GlossaryEditor::reason() const { return m_reason->isHidden() ? QString() : m_reason->text(); }

QCoro::Task<> GlossaryEditor::save()
{
    // The sheet can be destroyed while the store is writing; this is what tells so after the wait,
    // when members may no longer be touched.
    QPointer<GlossaryEditor> self(this);
    if (!m_store)
        co_return;
    // Refused saves keep the sheet and what was typed; the store's glossary stays as it was.
    if (const std::optional<QString> refusal = m_store->glossaryRefusal()) {
        m_reason->setText(*refusal);
        m_reason->show();
        co_return;
    }
    m_reason->hide();
    LocalizationAPI::Glossary glossary;
    glossary.doNotTranslate = names(m_names->text());
    glossary.terms = terms(rows());
    // saveGlossary takes only the app's id and sends the glossary the store holds, so it has to be
    // set before the call.
    m_store->setGlossary(glossary);
    QPointer<LocalizationStore> store = m_store;
    const Completion<bool> saving = store->saveGlossary(m_appID);
    const bool saved = co_await saving;
    if (!self)
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    // saveGlossary also answers false when it refuses, for instance because an edit began
    // meanwhile. That reason is looked for first, then the store's error, then a general text,
    // which also serves when the store is gone.
    const std::optional<QString> why = store ? store->glossaryRefusal() : std::nullopt;
    m_reason->setText(why ? *why
                      : store && store->error()
                          ? QStringLiteral("The glossary wasn't saved: ") + UserFacingError::fromRaw(*store->error()).message()
                          : QStringLiteral("The glossary wasn't saved. Try again."));
    m_reason->show();
}

} // namespace Orvane
