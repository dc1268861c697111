/*
 * Turns the store's state and the view's own choices (language, open row, compare mode, impact
 * panel) into widgets, and puts versions and results into words. Control runs in a circle: a press
 * calls a handler, which changes a member and calls rebuild, or calls the store, whose changed
 * signal leads back to rebuild. rebuild settles the state that follows from the store, has the
 * timeline drawn, then keeps or remakes the three panels after it. Nothing watches the members, so
 * a handler that changes one must call rebuild itself.
 */
#include "Listing/ListingHistoryView.h"

#include "AppWidgets/ViewParts.h"
#include "Kit/ArtworkImage.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadingLine.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/ListingHistoryParts.h"
#include "Listing/ListingHistoryStore.h"
#include "Rules/TextDiff.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace Orvane {

using namespace ListingHistoryAPI;
using namespace ListingHistoryParts;

// MARK: texts

QString ListingHistoryView::fieldLabel(const QString &key)
{
    static const std::map<QString, QString> labels{
        {"name", "Title"},       {"subtitle", "Subtitle"},   {"keywords", "Keyword field"},
        {"promotional_text", "Promotional text"}, {"description", "Description"},
        {"whats_new", "Release notes"}, {"screenshots", "Screenshots"}, {"icon", "Icon"}};
    const auto found = labels.find(key);
    if (found != labels.end())
        return found->second;
    // A key without a label of its own is made readable: marketing_url becomes "Marketing Url".
    // Skipping empty parts matters, because a doubled or leading underscore would give an empty
    // word, which has no first letter to raise.
    QStringList words = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString ListingHistoryView::title(const std::optional<Version> &version)
{
    if (!version)
        return Format::missing();
    // A given name wins over the date, and without a version there is just the mark for a missing
    // value.
    if (version->name)
        return *version->name;
    return shownDate(version->ts);
}

// The first case that fits decides, so the order counts: a version saved before a change says so
// even if it lists changed fields, and an import without a parent reads as the first saved
// version. Changed fields name and keywords give "Title, Keyword field changed".
QString ListingHistoryView::summary(const Version &version)
{
    if (version.phase == QStringLiteral("before"))
        return QStringLiteral("Before applied change");
    if (!version.changedFields.isEmpty()) {
        QStringList labels;
        for (const QString &field : version.changedFields)
            labels.append(fieldLabel(field));
        return labels.join(QStringLiteral(", ")) + QStringLiteral(" changed");
    }
    if (!version.parentID)
        return QStringLiteral("First saved version");
    if (version.source == QStringLiteral("import"))
        return QStringLiteral("Imported listing");
    return QStringLiteral("Saved listing");
}

// Words one result window, for example "7d: rating 4.20 → 4.35, notes app #12 → #8". A window that
// is neither pending nor unavailable can still have nothing observed, and then reads like an
// unavailable one.
QString ListingHistoryView::windowText(const ResultWindow &window)
{
    const QString days = QString::number(window.days) + QStringLiteral("d: ");
    if (window.status == QLatin1String("pending"))
        return days + QStringLiteral("not yet");
    if (window.status == QLatin1String("unavailable"))
        return days + QStringLiteral("no observations");
    QStringList parts;
    if (window.ratingObserved) {
        const auto rating = [](std::optional<double> value) {
            return value ? QString::asprintf("%.2f", *value) : Format::missing();
        };
        parts.append(QStringLiteral("rating %1 → %2").arg(rating(window.ratingBefore), rating(window.ratingAfter)));
    }
    const auto position = [](std::optional<std::int64_t> value) {
        return QStringLiteral("#") + (value ? QString::number(*value) : Format::missing());
    };
    // Looks at the first three keywords to keep the line short. One of them without an observation
    // is skipped, and no later keyword takes its place.
    for (qsizetype i = 0; i < window.keywords.size() && i < 3; ++i) {
        const KeywordObservation &keyword = window.keywords[i];
        if (keyword.observed)
            parts.append(QStringLiteral("%1 %2 → %3").arg(keyword.keyword, position(keyword.before), position(keyword.after)));
    }
    return days + (parts.isEmpty() ? QStringLiteral("no observations") : parts.join(QStringLiteral(", ")));
}

QString ListingHistoryView::deltaText(std::optional<double> absolute, const QString &suffix)
{
    if (!absolute)
        return Format::missing();
    // The minus sign comes with the number, so just the plus has to be added: 3.24 gives "+3.2",
    // -1.5 gives "-1.5" and 0 gives "0.0", each followed by the suffix.
    return (*absolute > 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f", *absolute) + suffix;
}

// One measurable field among the changed ones is enough. A version without changed fields gives
// false.
bool ListingHistoryView::offersImpact(const Version &version)
{
    return std::any_of(version.changedFields.begin(), version.changedFields.end(),
                       [](const QString &field) { return impactFields.contains(field); });
}

// Picks the language for a date comparison. With de-DE and en-US saved, a choice of de-DE stands;
// a choice of fr-FR gives the fallback if it is one of the two, else de-DE as the first. With no
// languages saved there is nothing to check against, so the choice itself stands and the fallback
// fills in for an empty one.
QString ListingHistoryView::dateLocale(const QStringList &locales, const QString &chosen, const QString &fallback)
{
    if (locales.contains(chosen))
        return chosen;
    if (!locales.isEmpty())
        return locales.contains(fallback) ? fallback : locales.first();
    return chosen.isEmpty() ? fallback : chosen;
}

QByteArray ListingHistoryView::exportJSON(const ManualRestore &version)
{
    // Fields that aren't an object are written as an empty one, so the file has the same shape in
    // both cases.
    JSONValue fields = version.fields.isObject() ? version.fields : JSONValue(JSONValue::Object{});
    const JSONValue file(JSONValue::Object{{QStringLiteral("fields"), fields}, {QStringLiteral("locale"), JSONValue(version.locale)}});
    // Members come out sorted: the object keeps its keys in order.
    return QJsonDocument::fromJson(file.serialize()).toJson(QJsonDocument::Indented);
}

// Version 42 in en-US becomes listing-version-42-en-US.json, so exports of different versions or
// languages don't share a name.
QString ListingHistoryView::exportName(const ManualRestore &version)
{
    return QStringLiteral("listing-version-%1-%2.json").arg(version.versionID).arg(version.locale);
}

// MARK: view

ListingHistoryView::ListingHistoryView(ListingHistoryStore *store, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent), m_store(store), m_toasts(toasts), m_banner(toasts)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::metrics().spacing.xl);
    // The card has a column of its own between the timeline and the later panels. rebuild doesn't
    // touch its contents, so a card placed by setCard stays through every redraw.
    m_before = column(this, Theme::metrics().spacing.xl);
    layout->addWidget(m_before);
    m_cardHolder = column(this, Theme::metrics().spacing.m);
    m_cardHolder->setVisible(false);
    layout->addWidget(m_cardHolder);
    m_after = column(this, Theme::metrics().spacing.xl);
    layout->addWidget(m_after);
    layout->addStretch();
    if (m_store) {
        m_impactVisible = m_store->impactLoading() || !m_store->impacts().isEmpty();
        // Connected before refresh, so that a change signalled while the load starts already
        // reaches the view.
        connect(m_store, &ListingHistoryStore::changed, this, &ListingHistoryView::rebuild);
        // The panels' frames take their colours when built.
        connect(&Theme::shared(), &Theme::changed, this, &ListingHistoryView::rebuild);
        m_store->refresh();
    }
    // Draws what the store holds now, without waiting for a signal; a store with fixed content may
    // never send one.
    rebuild();
}

QStringList ListingHistoryView::locales() const
{
    QStringList all;
    if (!m_store)
        return all;
    for (const Version &version : m_store->versions())
        if (version.locale && !all.contains(*version.locale))
            all.append(*version.locale);
    // Sorted, so the picker and the keys built from this list don't depend on the order of the
    // versions.
    std::sort(all.begin(), all.end());
    return all;
}

// The user's pick wins while some version has it, then the store's default, then the first in
// order. The pick is kept even when no version has it, so it counts again once such a version is
// loaded.
QString ListingHistoryView::activeLocale() const
{
    const QStringList all = locales();
    const QString fallback = m_store ? m_store->defaultImpactLocale() : QString();
    if (all.contains(m_locale))
        return m_locale;
    if (all.contains(fallback))
        return fallback;
    return all.isEmpty() ? fallback : all.first();
}

QList<ListingHistoryView::Version> ListingHistoryView::visibleVersions() const
{
    QList<Version> shown;
    if (!m_store)
        return shown;
    const QString active = activeLocale();
    // A version without a language equals no code, so it is not shown under any of them.
    for (const Version &version : m_store->versions())
        if (version.locale == active)
            shown.append(version);
    return shown;
}

bool ListingHistoryView::inCompareMode() const
{
    // Either sign is enough: the flag covers the time before the first choice, the selection
    // covers versions chosen in the store without the button.
    return m_comparing || (m_store && !m_store->selected().isEmpty());
}

void ListingHistoryView::pickLocale(const QString &locale)
{
    // Clearing the selection and the open row is left to rebuild, which notices that the active
    // language is a new one.
    m_locale = locale;
    rebuild();
}

void ListingHistoryView::startComparing()
{
    m_comparing = true;
    m_expanded.reset();
    rebuild();
}

void ListingHistoryView::cancelComparing()
{
    m_comparing = false;
    if (m_store) {
        // Each toggle changes the selection: go through a copy of it.
        const auto selected = m_store->selected();
        for (std::int64_t id : selected)
            m_store->toggle(id);
    }
    // With nothing chosen no toggle ran and the store had nothing to signal, so the view redraws
    // itself.
    rebuild();
}

void ListingHistoryView::tapRow(std::int64_t id)
{
    // The choice belongs to the store, so the redraw is left to its changed signal. Outside
    // comparison the open row is the view's own state, and the rebuild has to be called here.
    if (inCompareMode()) {
        if (m_store)
            m_store->toggle(id);
        return;
    }
    m_expanded = m_expanded == id ? std::nullopt : std::optional(id);
    rebuild();
}

void ListingHistoryView::startImpact(std::int64_t id)
{
    if (!m_store)
        return;
    m_store->loadImpact(id, std::nullopt, std::nullopt, m_store->impactStorefront(),
                        m_store->impactDays());
}

void ListingHistoryView::viewImpact(std::int64_t id)
{
    // Set before the request starts: the store may signal a change while starting it, and the
    // rebuild that follows must already find this version.
    m_impactVersion = id;
    m_comparingDate = false;
    m_impactVisible = true;
    startImpact(id);
    rebuild();
}

void ListingHistoryView::compareByDate()
{
    m_impactVersion.reset();
    // Today's date is filled in when coming from elsewhere. Closing the panel leaves the flag set,
    // so opening it again brings back the date picked before.
    if (!m_comparingDate) {
        m_date = QDate::currentDate();
        m_dateLocale.clear();
    }
    m_comparingDate = true;
    m_impactVisible = true;
    rebuild();
}

void ListingHistoryView::closeImpact()
{
    // Hides the panel and nothing more. The results stay in the store, and rebuild shows the panel
    // again when a request starts or the number of results changes.
    m_impactVisible = false;
    rebuild();
}

void ListingHistoryView::openRename(const Version &version)
{
    if (!m_store)
        return;
    QDialog dialog(window());
    dialog.setWindowTitle(QStringLiteral("Name this version"));
    dialog.setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(textLabel(QStringLiteral("Name this version"), TextRole::body, Theme::foreground, &dialog,
                                QFont::DemiBold, TextFlow::Wrap));
    auto *field = new QLineEdit(version.name.value_or(QString()), &dialog);
    field->setPlaceholderText(QStringLiteral("e.g. Before holiday update"));
    field->setMaxLength(120);
    field->setObjectName(QStringLiteral("versionName"));
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    QPushButton *clear = buttons->addButton(QStringLiteral("Clear name"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Tells three endings apart: unset after Cancel, empty after Clear name, and the text after
    // Save. The lambdas may refer to these locals because exec returns before they end.
    std::optional<QString> name;
    connect(save, &QPushButton::clicked, &dialog, [&] {
        name = field->text();
        dialog.accept();
    });
    // A button with the destructive role neither accepts nor rejects the box, so it closes the
    // dialog itself.
    connect(clear, &QPushButton::clicked, &dialog, [&] {
        name = QString();
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    save->setDefault(true);
    dialog.exec();
    // The store is checked again, as other events ran while the dialog was open and it may have
    // gone.
    if (name && m_store)
        m_store->rename(version.id, *name);
}

void ListingHistoryView::copyExported()
{
    if (!m_store || !m_store->exported())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_store->exported()->text);
    m_toasts.show(QStringLiteral("Copied to clipboard."), {}, ToastKind::Success);
}

void ListingHistoryView::exportExported()
{
    if (!m_store || !m_store->exported())
        return;
    const ManualRestore version = *m_store->exported();
    Exporter::saveJSON(exportJSON(version), exportName(version), this, m_panels);
}

void ListingHistoryView::exportImpacts()
{
    if (!m_store)
        return;
    Exporter::saveCSV(ListingHistoryStore::impactCSV(m_store->impacts()), m_store->impactFileName(), this, m_panels);
}

// Replaces the card and its notes; null empties and hides the holder, and the notes are then
// ignored. The holder takes ownership and deletes the card it held before, so pass a new widget
// each time, not the one already shown.
void ListingHistoryView::setCard(QWidget *card, const QStringList &notes)
{
    while (QLayoutItem *item = m_cardHolder->layout()->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // A layout item doesn't own its widget, so the two are released separately.
        delete item;
    }
    if (card) {
        card->setParent(m_cardHolder);
        vbox(m_cardHolder)->addWidget(card);
        for (const QString &note : notes)
            vbox(m_cardHolder)
                ->addWidget(
                    textLabel(note, TextRole::footnote, Theme::secondary, m_cardHolder, QFont::Normal, TextFlow::Wrap));
    }
    m_cardHolder->setVisible(card != nullptr);
}

void ListingHistoryView::rebuild()
{
    if (!m_store)
        return;
    // The language changed: the selection and any open details go.
    const QString active = activeLocale();
    if (active != m_shownLocale) {
        // The first language drawn is no change, so a selection the store already had is left
        // alone.
        const bool first = m_shownLocale.isNull();
        // Recorded before the toggles below: each may signal a change and enter rebuild again,
        // which must not see the language as new a second time.
        m_shownLocale = active;
        if (!first) {
            m_expanded.reset();
            const QList<std::int64_t> chosen = m_store->selected();
            for (std::int64_t id : chosen)
                m_store->toggle(id);
        }
    }
    // Reacts to the start of loading, not to loading as such, so a panel closed during a request
    // stays closed until an answer arrives.
    if (m_store->impactLoading() && !m_wasImpactLoading)
        m_impactVisible = true;
    m_wasImpactLoading = m_store->impactLoading();
    const qsizetype impactCount = m_store->impacts().size();
    if (impactCount > 0 && impactCount != m_shownImpacts)
        m_impactVisible = true;
    m_shownImpacts = impactCount;
    if (const std::optional<ScreenError> &error = m_store->error()) {
        QPointer<ListingHistoryStore> store = m_store;
        // Trying again reads the list, whichever step failed. The button may be pressed after the
        // store has gone, hence the guarded pointer.
        m_banner.post(error->text, error->occurrence, [store] {
            if (store)
                store->load();
        });
    }

    // The timeline keeps its rows; each panel after it is made again only when its key changed.
    renderHistory();
    const Theme &theme = Theme::shared();
    const QString look = theme.color(Theme::border).name() + theme.color(Theme::surfaceSecondary).name() +
                         theme.color(Theme::foreground).name() + theme.color(Theme::success).name();
    bool changed = false;
    // Works in two steps: a panel that isn't wanted or whose key differs is dropped, then a wanted
    // one that is missing is made. Another number of days, for instance, runs both and swaps the
    // impact panel; equal keys run neither. The pointer and the stored key are taken by reference
    // and change together.
    const auto keep = [&](QWidget *&panel, auto &shownKey, const auto &key, bool shown, auto make) {
        if (panel && (!shown || shownKey != key)) {
            // Later: the panel's own button may be the press that changed it.
            panel->hide();
            panel->deleteLater();
            panel = nullptr;
            shownKey.reset();
            changed = true;
        }
        if (shown && !panel) {
            panel = make();
            shownKey = key;
            changed = true;
        }
    };
    const std::optional<ManualRestore> &exported = m_store->exported();
    keep(m_exportPanel, m_exportKey, exported ? std::optional(ExportKey{*exported, look}) : std::nullopt,
         exported.has_value(), [this] { return exportPanel(); });
    // Shown for exactly two chosen versions, even before their diff has arrived. The error is part
    // of the key, so the panel is made again when one comes or goes.
    keep(m_comparePanel, m_compareKey, CompareKey{m_store->diff(), m_store->error().has_value(), look},
         m_store->selected().size() == 2, [this] { return comparePanel(); });
    keep(m_impactPanel, m_impactKey,
         ImpactKey{m_store->impacts(), m_store->impactLoading(), m_store->impactDays(), m_store->impactStorefront(),
                   m_impactVersion, m_comparingDate, locales(), activeLocale(), look},
         m_impactVisible, [this] { return impactPanel(); });
    // Taking the items out leaves the panels alive, and they are added again in order. Skipped
    // when no panel was made or dropped, so the layout isn't disturbed on each signal.
    if (changed) {
        // The kept panels in their order: the copy by hand, the comparison, the impact.
        while (QLayoutItem *item = vbox(m_after)->takeAt(0))
            delete item;
        for (QWidget *panel : {m_exportPanel, m_comparePanel, m_impactPanel})
            if (panel)
                vbox(m_after)->addWidget(panel);
    }
    m_before->setVisible(true);
    // An empty column would still take the layout's spacing and leave a gap, so it is hidden.
    m_after->setVisible(vbox(m_after)->count() > 0);
}

} // namespace Orvane
