/*
 * Works out what the page's render() shows by reading the store at each call, so an answer holds
 * until the store's next change. changeSummary() names the edited fields and languages, and
 * footerLine() puts the number of changes before it. canSend() and footerHint() test their
 * conditions separately: a field error blocks sending and gives a hint, while a running step or
 * load blocks it without one.
 */
#include "Listing/ListingEditorView.h"

#include "Listing/ListingEditorStore.h"
#include "State/AppState.h"

#include <QRegularExpression>

// The page's texts and states derived from its store: the footer's line and hint, the notice
// above the cards, the step in the header and whether the edits can be sent.
namespace Orvane {

namespace {

QStringList uniqued(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        if (!out.contains(item))
            out.append(item);
    }
    return out;
}

} // namespace

// Duplicates go before counting: five different items a to e give "a, b, c +2", and an empty list
// gives an empty text.
QString ListingEditorView::listed(const QStringList &items)
{
    const QStringList unique = uniqued(items);
    QString out = QStringList(unique.mid(0, 3)).join(QStringLiteral(", "));
    if (unique.size() > 3)
        out += QStringLiteral(" +") + QString::number(unique.size() - 3);
    return out;
}

// Fields come in the order of BulkEdit::fields(), languages in row order. With no change left just
// the separator remains, which render() hides with the footer.
QString ListingEditorView::changeSummary(const ListingEditorStore &store)
{
    const BulkEdit::Grid &grid = store.grid();
    std::vector<const BulkEdit::Row *> changed;
    for (const BulkEdit::Row &row : grid.rows) {
        if (std::any_of(grid.columns.begin(), grid.columns.end(), [&](const QString &key) { return row.isChanged(key); }))
            changed.push_back(&row);
    }
    QStringList labels;
    for (const BulkEdit::Field &field : BulkEdit::fields()) {
        if (std::any_of(changed.begin(), changed.end(), [&](const BulkEdit::Row *row) { return row->isChanged(field.key); }))
            labels.append(field.label);
    }
    // Cuts the region, so "English (US)" becomes "English".
    static const QRegularExpression parenthesised(QStringLiteral(" \\(.*\\)$"));
    QStringList names;
    for (const BulkEdit::Row *row : changed)
        names.append(store.languageName(row->locale).remove(parenthesised));
    // Done after the cut: two variants of one language then count as a single name and take the
    // form in parentheses.
    names = uniqued(names);
    const QString fieldPart = listed(labels);
    if (names.size() == 1)
        return fieldPart + QStringLiteral(" (") + names.first() + u')';
    return fieldPart + QStringLiteral(" \u00B7 ") + listed(names);
}

QString ListingEditorView::fieldNotice() const
{
    const BulkEdit::Row *row = m_store.row();
    if (!row)
        return {};
    if (m_store.publicLocales().contains(row->locale))
        return QStringLiteral("Showing public values. Connect this app's App Store Connect account to edit and send "
                              "changes.");
    // An unread language may have no values either, so being loaded is what marks it as new.
    if (row->current.empty() && m_store.loaded().contains(row->locale))
        return QStringLiteral("New language. Complete the required fields before sending.");
    return {};
}

bool ListingEditorView::isLoading() const
{
    // Without an app the page has nothing to wait for but a check or a load.
    const bool selected = m_store.app().has_value() || (m_state && m_state->selectedApp());
    return m_store.checkingHealth() || m_store.loading() || (m_store.loadingListing() && selected);
}

// The order decides: a step being sent outranks a check, and a check outranks edits. Three edits
// during a check give 1, then 2 once it ends.
int ListingEditorView::currentStep() const
{
    if (m_store.reviewing() || m_store.running() || m_store.progress())
        return 3;
    if (m_store.checkingHealth() || m_store.loadingListing() || m_store.generating())
        return 1;
    return m_store.changedCount() <= 0 ? 1 : 2;
}

QString ListingEditorView::footerLine() const
{
    const int n = m_store.changedCount();
    return QString::number(n) + QStringLiteral(" unsaved change") + (n == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" \u00B7 ") + changeSummary(m_store);
}

QString ListingEditorView::footerHint() const
{
    const int errors = m_store.errorCount();
    if (errors >= 1)
        return QStringLiteral("Fix ") + QString::number(errors) + QStringLiteral(" field error") +
               (errors == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" before sending.");
    // Looks at the language on screen, whereas canSend() goes through each edited row.
    if (m_store.publicLocales().contains(m_store.locale()))
        return QStringLiteral("Connect App Store Connect to send changes.");
    return {};
}

bool ListingEditorView::canSend() const
{
    if (m_store.changedCount() == 0 || m_store.errorCount() >= 1)
        return false;
    for (const BulkEdit::Row &row : m_store.grid().rows) {
        // Rows without edits don't block, so a draft language still unread matters just when it
        // was edited.
        if (row.edits.empty())
            continue;
        if (m_store.publicLocales().contains(row.locale) || !m_store.loaded().contains(row.locale))
            return false;
    }
    return !m_store.running() && !m_store.loading() && !m_store.generating();
}

} // namespace Orvane
