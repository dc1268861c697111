#include "Listing/ListingHistoryView.h"

#include "Kit/ArtworkImage.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadingLine.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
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

namespace {

using namespace ListingHistoryAPI;

const QStringList impactFields{"name", "subtitle", "keywords", "promotional_text", "description", "whats_new",
                               "screenshots"};

ThemedLabel *label(const QString &text, qreal size, ColorPair color, QWidget *parent,
                   QFont::Weight weight = QFont::Normal)
{
    auto *shown = new ThemedLabel(text, Fonts::system(size, weight), color, parent);
    shown->setWordWrap(true);
    return shown;
}

// A plain holder laid out as a column or a row, without margins.
template <typename Layout>
QWidget *holder(QWidget *parent, int spacing)
{
    auto *widget = new QWidget(parent);
    auto *layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QWidget *column(QWidget *parent, int spacing)
{
    return holder<QVBoxLayout>(parent, spacing);
}

QWidget *line(QWidget *parent, int spacing)
{
    return holder<QHBoxLayout>(parent, spacing);
}

QVBoxLayout *vbox(QWidget *widget)
{
    return static_cast<QVBoxLayout *>(widget->layout());
}

QHBoxLayout *hbox(QWidget *widget)
{
    return static_cast<QHBoxLayout *>(widget->layout());
}

QFrame *divider(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(Theme::shared().color(Theme::border).name()));
    return rule;
}

HButton *smallButton(const QString &title, HButton::Kind kind, QWidget *parent)
{
    auto *button = new HButton(title, kind, parent);
    button->setControlSize(ControlSize::Small);
    return button;
}

// One image slot: the picture, or a dashed placeholder of the same size.
QWidget *imageSlot(const std::optional<QString> &url, bool icon, std::optional<int> position, QWidget *parent)
{
    auto *slot = column(parent, 2);
    const QSize size = icon ? QSize(56, 56) : QSize(72, 140);
    QWidget *picture = nullptr;
    if (url) {
        picture = new ArtworkImage(*url, slot);
    } else {
        auto *frame = new QFrame(slot);
        frame->setStyleSheet(QStringLiteral("border: 1px dashed %1; border-radius: 6px;")
                                 .arg(Theme::shared().color(Theme::border).name()));
        picture = frame;
    }
    picture->setFixedSize(size);
    vbox(slot)->addWidget(picture, 0, Qt::AlignHCenter);
    if (position)
        vbox(slot)->addWidget(label(QString::number(*position), 10, Theme::muted, slot), 0, Qt::AlignHCenter);
    return slot;
}

QWidget *imageRow(const QString &title, const QList<std::optional<QString>> &urls, bool icon, QWidget *parent)
{
    auto *row = line(parent, 8);
    auto *caption = label(title, 11, Theme::muted, row);
    caption->setFixedWidth(44);
    hbox(row)->addWidget(caption, 0, Qt::AlignTop);
    for (qsizetype i = 0; i < urls.size(); ++i)
        hbox(row)->addWidget(imageSlot(urls[i], icon, icon ? std::nullopt : std::optional(int(i + 1)), row), 0,
                             Qt::AlignTop);
    hbox(row)->addStretch();
    return row;
}

QString shownDate(const std::optional<QString> &ts)
{
    const std::optional<QDateTime> date = Format::date(ts);
    return date ? Format::abbreviatedDate(*date) : Format::missing();
}

QString orDash(const std::optional<QString> &text)
{
    return text.value_or(Format::missing());
}

} // namespace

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
    QStringList words = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString ListingHistoryView::title(const std::optional<Version> &version)
{
    if (!version)
        return Format::missing();
    if (version->name)
        return *version->name;
    return shownDate(version->ts);
}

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
    return (*absolute > 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f", *absolute) + suffix;
}

bool ListingHistoryView::offersImpact(const Version &version)
{
    return std::any_of(version.changedFields.begin(), version.changedFields.end(),
                       [](const QString &field) { return impactFields.contains(field); });
}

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
    JSONValue fields = version.fields.isObject() ? version.fields : JSONValue(JSONValue::Object{});
    const JSONValue file(JSONValue::Object{{QStringLiteral("fields"), fields}, {QStringLiteral("locale"), JSONValue(version.locale)}});
    // Members come out sorted: the object keeps its keys in order.
    return QJsonDocument::fromJson(file.serialize()).toJson(QJsonDocument::Indented);
}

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
        connect(m_store, &ListingHistoryStore::changed, this, &ListingHistoryView::rebuild);
        // The panels' frames take their colours when built.
        connect(&Theme::shared(), &Theme::changed, this, &ListingHistoryView::rebuild);
        m_store->refresh();
    }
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
    std::sort(all.begin(), all.end());
    return all;
}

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
    for (const Version &version : m_store->versions())
        if (version.locale == active)
            shown.append(version);
    return shown;
}

bool ListingHistoryView::inCompareMode() const
{
    return m_comparing || (m_store && !m_store->selected().isEmpty());
}

void ListingHistoryView::pickLocale(const QString &locale)
{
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
    rebuild();
}

void ListingHistoryView::tapRow(std::int64_t id)
{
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
    Async::detach(m_store->loadImpact(id, std::nullopt, std::nullopt, m_store->impactStorefront(),
                                      m_store->impactDays()));
}

void ListingHistoryView::viewImpact(std::int64_t id)
{
    m_impactVersion = id;
    m_comparingDate = false;
    m_impactVisible = true;
    startImpact(id);
    rebuild();
}

void ListingHistoryView::compareByDate()
{
    m_impactVersion.reset();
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
    layout->addWidget(label(QStringLiteral("Name this version"), 13, Theme::foreground, &dialog, QFont::DemiBold));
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
    std::optional<QString> name;
    connect(save, &QPushButton::clicked, &dialog, [&] {
        name = field->text();
        dialog.accept();
    });
    connect(clear, &QPushButton::clicked, &dialog, [&] {
        name = QString();
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    save->setDefault(true);
    dialog.exec();
    if (name && m_store)
        Async::detach(m_store->rename(version.id, *name));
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

void ListingHistoryView::setCard(QWidget *card, const QStringList &notes)
{
    while (QLayoutItem *item = m_cardHolder->layout()->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (card) {
        card->setParent(m_cardHolder);
        vbox(m_cardHolder)->addWidget(card);
        for (const QString &note : notes)
            vbox(m_cardHolder)->addWidget(label(note, 12, Theme::secondary, m_cardHolder));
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
        const bool first = m_shownLocale.isNull();
        m_shownLocale = active;
        if (!first) {
            m_expanded.reset();
            const QList<std::int64_t> chosen = m_store->selected();
            for (std::int64_t id : chosen)
                m_store->toggle(id);
        }
    }
    if (m_store->impactLoading() && !m_wasImpactLoading)
        m_impactVisible = true;
    m_wasImpactLoading = m_store->impactLoading();
    const qsizetype impactCount = m_store->impacts().size();
    if (impactCount > 0 && impactCount != m_shownImpacts)
        m_impactVisible = true;
    m_shownImpacts = impactCount;
    if (const std::optional<ScreenError> &error = m_store->error()) {
        QPointer<ListingHistoryStore> store = m_store;
        m_banner.post(error->text, error->occurrence, [store] {
            if (store)
                Async::detach(store->load());
        });
    }

    for (QWidget *holder : {m_before, m_after}) {
        while (QLayoutItem *item = holder->layout()->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
    }
    vbox(m_before)->addWidget(historyPanel());
    if (m_store->exported())
        vbox(m_after)->addWidget(exportPanel());
    if (m_store->selected().size() == 2)
        vbox(m_after)->addWidget(comparePanel());
    if (m_impactVisible)
        vbox(m_after)->addWidget(impactPanel());
    m_before->setVisible(true);
    m_after->setVisible(vbox(m_after)->count() > 0);
}

QWidget *ListingHistoryView::historyPanel()
{
    auto *actions = line(nullptr, 8);
    if (inCompareMode()) {
        auto *cancel = smallButton(QStringLiteral("Cancel comparison"), HButton::Kind::Secondary, actions);
        connect(cancel, &QAbstractButton::clicked, this, &ListingHistoryView::cancelComparing);
        hbox(actions)->addWidget(cancel);
    } else if (visibleVersions().size() >= 2) {
        auto *compare = smallButton(QStringLiteral("Compare versions"), HButton::Kind::Secondary, actions);
        connect(compare, &QAbstractButton::clicked, this, &ListingHistoryView::startComparing);
        hbox(actions)->addWidget(compare);
    }
    auto *more = new HButton(Icon::Ellipsis, HButton::Kind::Icon, actions);
    more->setAccessibleName(QStringLiteral("History actions"));
    more->setToolTip(QStringLiteral("History actions"));
    auto *menu = new QMenu(more);
    QAction *sync = menu->addAction(QStringLiteral("Sync now"));
    sync->setEnabled(!m_store->busy());
    connect(sync, &QAction::triggered, this, [store = m_store] {
        if (store && store->state())
            Async::detach(store->state()->syncNow());
    });
    if (m_store->canImport()) {
        QAction *import = menu->addAction(QStringLiteral("Import from App Store Connect"));
        import->setEnabled(!m_store->busy());
        connect(import, &QAction::triggered, this, [store = m_store] {
            if (store)
                Async::detach(store->importNow());
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Compare performance by date…")), &QAction::triggered, this,
            &ListingHistoryView::compareByDate);
    connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    hbox(actions)->addWidget(more);

    auto *body = column(nullptr, 0);
    const QStringList all = locales();
    if (all.size() >= 2) {
        QList<HOption> options;
        for (const QString &code : all)
            options.append(HOption{code, code});
        auto *picker = new HDropdown(QStringLiteral("Language"), options, QString(), 240, std::nullopt, false, body);
        picker->setSelection(activeLocale());
        connect(picker, &HDropdown::activated, this, [this](const QVariant &value) { pickLocale(value.toString()); });
        vbox(body)->addWidget(picker, 0, Qt::AlignLeft);
    } else if (all.size() == 1) {
        vbox(body)->addWidget(label(all.first(), 11, Theme::secondary, body));
    }
    const QList<Version> shown = visibleVersions();
    if (m_store->versions().isEmpty()) {
        if (m_store->loading()) {
            vbox(body)->addWidget(new SkeletonRows({4, true, 2, QStringLiteral("Loading listing history"),
                                                    {180, 140, 210, 160, 120, 190}},
                                                   body));
        } else {
            vbox(body)->addWidget(new InlineEmpty(Icon::ClockArrowCirclepath, QStringLiteral("No versions yet"),
                                                  QStringLiteral("Sync or import your listing to save the first version."),
                                                  Theme::accent, body));
        }
    }
    if (inCompareMode()) {
        const qsizetype count = m_store->selected().size();
        vbox(body)->addWidget(label(count == 2 ? QStringLiteral("Comparing two versions, oldest first.")
                                               : QStringLiteral("Select two versions to compare (%1/2).").arg(count),
                                    12, Theme::secondary, body));
    }
    for (const Version &version : shown) {
        vbox(body)->addWidget(row(version));
        vbox(body)->addWidget(divider(body));
    }
    return new Panel(QStringLiteral("Listing history"), actions, false, body);
}

QWidget *ListingHistoryView::row(const Version &version)
{
    const std::int64_t id = version.id;
    const bool compare = inCompareMode();
    const bool selected = m_store->selected().contains(id);
    const bool expanded = m_expanded == id && m_store->selected().isEmpty() && !m_comparing;
    auto *holder = column(nullptr, 8);
    holder->setContentsMargins(12, 12, 12, 12);
    if (selected) {
        holder->setAttribute(Qt::WA_StyledBackground);
        QColor tint = Theme::shared().color(Theme::accentSubtle);
        tint.setAlphaF(0.6);
        // Only the row itself: the texts inside would lay the tint over it a second time.
        holder->setObjectName(QStringLiteral("selectedVersion"));
        holder->setStyleSheet(QStringLiteral("#selectedVersion { background: %1; border-radius: 6px; }")
                                  .arg(tint.name(QColor::HexArgb)));
    }
    auto *button = new QPushButton(holder);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto *face = new QHBoxLayout(button);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(12);
    if (compare) {
        auto *mark = new HButton(selected ? Icon::CheckmarkCircleFill : Icon::Circle, HButton::Kind::Icon, button);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setLabelColor(selected ? Theme::accent : Theme::muted);
        face->addWidget(mark);
    }
    auto *texts = column(button, 4);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    vbox(texts)->addWidget(label(title(version), 13, Theme::foreground, texts, QFont::DemiBold));
    vbox(texts)->addWidget(label(summary(version), 12, Theme::secondary, texts));
    face->addWidget(texts, 1);
    if (!compare) {
        auto *chevron = new HButton(expanded ? Icon::ChevronUp : Icon::ChevronDown, HButton::Kind::Icon, button);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        chevron->setControlSize(ControlSize::Small);
        face->addWidget(chevron);
    }
    button->setMinimumHeight(texts->sizeHint().height());
    button->setEnabled(!(m_store->selected().size() == 2 && !selected));
    const QString verb = compare ? (selected ? QStringLiteral("Deselect") : QStringLiteral("Select"))
                                 : (expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    button->setAccessibleName(verb + QStringLiteral(" version ") + title(version));
    button->setAccessibleDescription(selected ? QStringLiteral("Selected")
                                              : (expanded ? QStringLiteral("Expanded") : QString()));
    button->setObjectName(QStringLiteral("version-%1").arg(id));
    connect(button, &QPushButton::clicked, this, [this, id] { tapRow(id); });
    vbox(holder)->addWidget(button);
    if (expanded)
        vbox(holder)->addWidget(details(version));
    return holder;
}

QWidget *ListingHistoryView::details(const Version &version)
{
    auto *box = column(nullptr, 12);
    auto *caption = label(shownDate(version.ts) + QStringLiteral(" · ") + version.label, 11, Theme::muted, box);
    caption->setToolTip(version.ts.value_or(QString()));
    vbox(box)->addWidget(caption);
    if (!version.windows.isEmpty()) {
        QStringList windows;
        for (const ResultWindow &window : version.windows)
            windows.append(windowText(window));
        auto *results = label(QStringLiteral("Happened after · ") + windows.join(QStringLiteral(" · ")), 11,
                              Theme::secondary, box);
        results->setToolTip(QStringLiteral("Observed 7 and 14 days after this version. Rank positions are estimates. "
                                           "Changes happened after this version; they are not necessarily caused by it."));
        vbox(box)->addWidget(results);
    }
    auto *actions = line(box, 12);
    const std::int64_t id = version.id;
    if (offersImpact(version)) {
        auto *impact = smallButton(QStringLiteral("View impact"), HButton::Kind::Secondary, actions);
        impact->setEnabled(!m_store->impactLoading());
        connect(impact, &QAbstractButton::clicked, this, [this, id] { viewImpact(id); });
        hbox(actions)->addWidget(impact);
    }
    auto *more = smallButton(QStringLiteral("Version actions"), HButton::Kind::Ghost, actions);
    more->setToolTip(QStringLiteral("Restore prepares a draft for review. Apply it separately to update your listing."));
    auto *menu = new QMenu(more);
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this,
            [this, version] { openRename(version); });
    const QString restoreTitle = m_store->restoring() == id
                                     ? QStringLiteral("Preparing…")
                                     : (m_store->canImport() ? QStringLiteral("Restore as draft…")
                                                             : QStringLiteral("Copy or export version…"));
    QAction *restore = menu->addAction(restoreTitle);
    restore->setEnabled(!m_store->restoring());
    connect(restore, &QAction::triggered, this, [store = m_store, id] {
        if (store)
            Async::detach(store->restore(id));
    });
    connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    hbox(actions)->addWidget(more);
    hbox(actions)->addStretch();
    vbox(box)->addWidget(actions);

    if (!version.fields.empty()) {
        auto *toggle = smallButton(QStringLiteral("Saved listing"), HButton::Kind::Ghost, box);
        toggle->setSymbol(Icon::ChevronRight);
        auto *saved = column(box, 12);
        saved->setContentsMargins(0, 8, 0, 0);
        saved->setVisible(false);
        for (const auto &[key, value] : version.fields) {
            auto *field = column(saved, 4);
            vbox(field)->addWidget(label(fieldLabel(key), 12, Theme::foreground, field, QFont::DemiBold));
            switch (value.kind) {
            case FieldValue::Kind::Text:
                if (key == QLatin1String("icon")) {
                    vbox(field)->addWidget(imageRow(QString(), {value.text}, true, field));
                } else {
                    auto *text = label(value.text, 12, Theme::foreground, field);
                    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    vbox(field)->addWidget(text);
                }
                break;
            case FieldValue::Kind::Images: {
                QList<std::optional<QString>> urls;
                for (const QString &url : value.images)
                    urls.append(url);
                auto *scroll = new QScrollArea(field);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidget(imageRow(QString(), urls, false, scroll));
                scroll->setFixedHeight(170);
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                vbox(field)->addWidget(scroll);
                break;
            }
            case FieldValue::Kind::None:
                vbox(field)->addWidget(label(QStringLiteral("None"), 12, Theme::muted, field));
                break;
            case FieldValue::Kind::NotRecorded:
                vbox(field)->addWidget(label(QStringLiteral("Not recorded"), 12, Theme::muted, field));
                break;
            }
            vbox(saved)->addWidget(field);
        }
        connect(toggle, &QAbstractButton::clicked, saved, [saved, toggle] {
            saved->setVisible(!saved->isVisible());
            toggle->setSymbol(saved->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
        });
        vbox(box)->addWidget(toggle, 0, Qt::AlignLeft);
        vbox(box)->addWidget(saved);
    }
    return box;
}

QWidget *ListingHistoryView::exportPanel()
{
    const ManualRestore &version = *m_store->exported();
    auto *body = column(nullptr, 10);
    vbox(body)->addWidget(label(version.reason, 12, Theme::secondary, body));
    auto *text = new QPlainTextEdit(version.text, body);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setMinimumHeight(140);
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 8px; padding: 10px; }")
                            .arg(Theme::shared().color(Theme::surfaceSecondary).name(),
                                 Theme::shared().color(Theme::foreground).name()));
    vbox(body)->addWidget(text);
    for (const QString &note : version.skipped)
        vbox(body)->addWidget(label(note, 11, Theme::muted, body));
    auto *buttons = line(body, 8);
    auto *copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Secondary, buttons);
    connect(copy, &QAbstractButton::clicked, this, &ListingHistoryView::copyExported);
    auto *json = new HButton(QStringLiteral("Export JSON…"), HButton::Kind::Secondary, buttons);
    connect(json, &QAbstractButton::clicked, this, &ListingHistoryView::exportExported);
    hbox(buttons)->addWidget(copy);
    hbox(buttons)->addWidget(json);
    hbox(buttons)->addStretch();
    vbox(body)->addWidget(buttons);
    auto *close = smallButton(QStringLiteral("Close"), HButton::Kind::Ghost, nullptr);
    connect(close, &QAbstractButton::clicked, this, [store = m_store] {
        if (store)
            store->closeExport();
    });
    return new Panel(QStringLiteral("Restore without App Store Connect"), close, false, body);
}

QWidget *ListingHistoryView::comparePanel()
{
    const std::optional<VersionDiff> &diff = m_store->diff();
    QWidget *trailing = nullptr;
    auto *body = column(nullptr, 8);
    if (!diff) {
        vbox(body)->addWidget(label(m_store->error() ? QStringLiteral("Comparison unavailable. Try selecting the versions again.")
                                                     : QStringLiteral("Loading comparison…"),
                                    12, Theme::secondary, body));
    } else {
        auto *titles = label(title(diff->from) + QStringLiteral(" → ") + title(diff->to), 11, Theme::muted, nullptr);
        titles->setWordWrap(false);
        trailing = titles;
        if (diff->differentLocales)
            vbox(body)->addWidget(label(QStringLiteral("These versions are from different locales."), 12, Theme::warning, body));
        bool any = false;
        for (const FieldDiff &field : diff->fields) {
            if (!field.changed)
                continue;
            any = true;
            vbox(body)->addWidget(fieldDiff(field));
            vbox(body)->addWidget(divider(body));
        }
        if (!any)
            vbox(body)->addWidget(label(QStringLiteral("No differences in recorded fields."), 12, Theme::secondary, body));
    }
    return new Panel(QStringLiteral("Compare"), trailing, false, body);
}

QWidget *ListingHistoryView::fieldDiff(const FieldDiff &field)
{
    auto *box = column(nullptr, 8);
    box->setContentsMargins(0, 4, 0, 4);
    vbox(box)->addWidget(label(field.label, 12, Theme::foreground, box, QFont::DemiBold));
    if (field.kind == QLatin1String("keywords")) {
        const auto chips = [box](const QString &title, const QStringList &terms, ColorPair color, const QString &sign) {
            auto *row = line(box, 6);
            auto *caption = label(title, 11, Theme::muted, row);
            caption->setFixedWidth(56);
            hbox(row)->addWidget(caption);
            if (terms.isEmpty())
                hbox(row)->addWidget(label(QStringLiteral("none"), 11, Theme::muted, row));
            for (const QString &term : terms) {
                auto *chip = label(sign + QLatin1Char(' ') + term, 12, color, row, QFont::Medium);
                chip->setWordWrap(false);
                QColor fill = Theme::shared().color(color);
                fill.setAlphaF(0.12);
                chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 7px;")
                                        .arg(fill.name(QColor::HexArgb)));
                hbox(row)->addWidget(chip);
            }
            hbox(row)->addStretch();
            return row;
        };
        vbox(box)->addWidget(chips(QStringLiteral("Added"), field.added, Theme::success, QStringLiteral("+")));
        vbox(box)->addWidget(chips(QStringLiteral("Removed"), field.removed, Theme::danger, QStringLiteral("−")));
        if (!field.kept.isEmpty())
            vbox(box)->addWidget(label(QStringLiteral("Kept: ") + field.kept.join(QStringLiteral(", ")), 11, Theme::muted, box));
    } else if (field.kind == QLatin1String("screenshots")) {
        QList<std::optional<QString>> before;
        QList<std::optional<QString>> after;
        for (const auto &[was, now] : field.rows) {
            before.append(was);
            after.append(now);
        }
        auto *rows = column(nullptr, 6);
        vbox(rows)->addWidget(imageRow(QStringLiteral("Before"), before, false, rows));
        vbox(rows)->addWidget(imageRow(QStringLiteral("After"), after, false, rows));
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(rows);
        scroll->setFixedHeight(rows->sizeHint().height() + 8);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        vbox(box)->addWidget(scroll);
        vbox(box)->addWidget(label(QStringLiteral("%1 added · %2 removed · %3 replaced%4")
                                       .arg(field.addedCount)
                                       .arg(field.removedCount)
                                       .arg(field.replaced)
                                       .arg(field.reordered ? QStringLiteral(" · reordered") : QString()),
                                   11, Theme::secondary, box));
    } else if (field.kind == QLatin1String("image")) {
        auto *row = line(box, 20);
        hbox(row)->addWidget(imageRow(QStringLiteral("Before"), {field.before}, true, row));
        hbox(row)->addWidget(imageRow(QStringLiteral("After"), {field.after}, true, row));
        hbox(row)->addStretch();
        vbox(box)->addWidget(row);
    } else {
        const TextDiff::Sides sides = TextDiff::words(field.before.value_or(QString()), field.after.value_or(QString()));
        auto *row = line(box, 20);
        const auto side = [row](const QString &title, const std::vector<TextDiff::Run> &runs, ColorPair color) {
            auto *half = column(row, 4);
            vbox(half)->addWidget(label(title, 11, Theme::muted, half));
            auto *text = new QLabel(TextDiff::html(runs, Theme::shared().color(color).rgb() & 0xFFFFFF), half);
            text->setTextFormat(Qt::RichText);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setFont(Fonts::system(13));
            vbox(half)->addWidget(text);
            return half;
        };
        hbox(row)->addWidget(side(QStringLiteral("Before"), sides.before, Theme::danger), 1, Qt::AlignTop);
        hbox(row)->addWidget(side(QStringLiteral("After"), sides.after, Theme::success), 1, Qt::AlignTop);
        vbox(box)->addWidget(row);
    }
    return box;
}

QWidget *ListingHistoryView::impactPanel()
{
    const QList<Impact> impacts = m_store->impacts();
    const bool loading = m_store->impactLoading();
    auto *trailing = line(nullptr, 12);
    if (!impacts.isEmpty()) {
        auto *csv = smallButton(QStringLiteral("Export CSV"), HButton::Kind::Ghost, trailing);
        csv->setEnabled(!loading);
        connect(csv, &QAbstractButton::clicked, this, &ListingHistoryView::exportImpacts);
        hbox(trailing)->addWidget(csv);
    }
    auto *close = smallButton(QStringLiteral("Close"), HButton::Kind::Ghost, trailing);
    connect(close, &QAbstractButton::clicked, this, &ListingHistoryView::closeImpact);
    hbox(trailing)->addWidget(close);

    auto *body = column(nullptr, 10);
    auto *controls = line(body, 16);
    auto *period = new HDropdown(QStringLiteral("Period"),
                                 {HOption{7, QStringLiteral("7 days")}, HOption{14, QStringLiteral("14 days")},
                                  HOption{28, QStringLiteral("28 days")}},
                                 QString(), 150, std::nullopt, false, controls);
    period->setSelection(m_store->impactDays());
    connect(period, &HDropdown::activated, this, [store = m_store](const QVariant &value) {
        if (store)
            store->setImpactDays(value.toInt());
    });
    QList<HOption> storefronts;
    for (const Storefront &storefront : Storefronts::all())
        storefronts.append(HOption{storefront.id, storefront.name + QStringLiteral(" (") + storefront.id + QLatin1Char(')')});
    auto *storefront = new HDropdown(QStringLiteral("Storefront"), storefronts, QString(), 300, true, false, controls);
    storefront->setSelection(m_store->impactStorefront());
    connect(storefront, &HDropdown::activated, this, [store = m_store](const QVariant &value) {
        if (store)
            store->setImpactStorefront(value.toString());
    });
    hbox(controls)->addWidget(period);
    hbox(controls)->addWidget(storefront);
    if (m_impactVersion && !m_comparingDate) {
        auto *update = smallButton(QStringLiteral("Update comparison"), HButton::Kind::Secondary, controls);
        update->setEnabled(!loading);
        connect(update, &QAbstractButton::clicked, this, [this] {
            if (m_impactVersion)
                startImpact(*m_impactVersion);
        });
        hbox(controls)->addWidget(update);
    }
    hbox(controls)->addStretch();
    vbox(body)->addWidget(controls);

    if (m_comparingDate) {
        auto *picker = line(body, 8);
        auto *date = new QDateEdit(m_date, picker);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setAccessibleName(QStringLiteral("Date"));
        connect(date, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_date = day; });
        hbox(picker)->addWidget(date);
        const QStringList all = locales();
        const QString fallback = activeLocale();
        auto *compare = new HButton(QStringLiteral("Compare date"), HButton::Kind::Secondary, picker);
        const auto chosenLocale = [this, all, fallback] { return dateLocale(all, m_dateLocale, fallback); };
        if (!all.isEmpty()) {
            QList<HOption> options;
            for (const QString &code : all)
                options.append(HOption{code, code});
            // The caption would leave the code no room at this width: the code alone says it.
            auto *localePicker = new HDropdown(QString(), options, QStringLiteral("Listing locale"), 115, std::nullopt,
                                               false, picker);
            localePicker->setAccessibleName(QStringLiteral("Listing locale"));
            localePicker->setSelection(chosenLocale());
            connect(localePicker, &HDropdown::activated, this, [this](const QVariant &value) { m_dateLocale = value.toString(); });
            hbox(picker)->addWidget(localePicker);
        } else {
            auto *field = new QLineEdit(m_dateLocale, picker);
            field->setPlaceholderText(QStringLiteral("Locale (e.g. en-US)"));
            field->setFixedWidth(130);
            field->setToolTip(QStringLiteral("No listing history is recorded yet. Enter the listing locale to compare "
                                             "this date; the result will be marked as missing history."));
            connect(field, &QLineEdit::textChanged, this, [this, compare, chosenLocale](const QString &text) {
                m_dateLocale = text;
                compare->setEnabled(!chosenLocale().trimmed().isEmpty());
            });
            hbox(picker)->addWidget(field);
        }
        compare->setEnabled(!chosenLocale().trimmed().isEmpty());
        connect(compare, &QAbstractButton::clicked, this, [this, chosenLocale] {
            if (!m_store)
                return;
            Async::detach(m_store->loadImpact(std::nullopt, m_date.toString(QStringLiteral("yyyy-MM-dd")), chosenLocale(),
                                              m_store->impactStorefront(), m_store->impactDays()));
        });
        hbox(picker)->addWidget(compare);
        hbox(picker)->addStretch();
        vbox(body)->addWidget(picker);
    }
    if (loading) {
        vbox(body)->addWidget(new LoadingLine(QStringLiteral("Loading stored reports…"), body));
    } else if (impacts.isEmpty()) {
        vbox(body)->addWidget(label(m_comparingDate ? QStringLiteral("Choose a date to compare performance before and after it.")
                                                    : QStringLiteral("No comparison available. Try again or refresh Analytics → Conversion."),
                                    12, Theme::secondary, body));
    }
    for (const Impact &impact : impacts)
        vbox(body)->addWidget(impactResult(impact));
    vbox(body)->addWidget(label(QStringLiteral("Before/after comparison only; a listing change may not have caused the difference."),
                                11, Theme::muted, body));
    auto *how = smallButton(QStringLiteral("How this comparison works"), HButton::Kind::Ghost, body);
    how->setSymbol(Icon::ChevronRight);
    auto *explanation = label(QStringLiteral("Compares equal periods, excluding the change day. Seasonality, ads, app updates, "
                                             "and other changes can affect results. Uses stored reports; refresh Analytics → "
                                             "Conversion to update them. Viewing impact never changes your listing or report settings."),
                              11, Theme::secondary, body);
    explanation->setVisible(false);
    connect(how, &QAbstractButton::clicked, explanation, [how, explanation] {
        explanation->setVisible(!explanation->isVisible());
        how->setSymbol(explanation->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
    });
    vbox(body)->addWidget(how, 0, Qt::AlignLeft);
    vbox(body)->addWidget(explanation);
    return new Panel(QStringLiteral("Product page impact"), trailing, false, body);
}

QWidget *ListingHistoryView::impactResult(const Impact &impact)
{
    auto *box = column(nullptr, 8);
    box->setContentsMargins(0, 4, 0, 4);
    auto *header = line(box, 8);
    hbox(header)->addWidget(label(QStringList{impact.locale.value_or(QString()),
                                              Storefronts::name(impact.storefrontCountry.value_or(QString())),
                                              impact.eventDate.value_or(QString())}
                                      .join(QStringLiteral(" · ")),
                                  12, Theme::foreground, header, QFont::DemiBold),
                            1);
    hbox(header)->addWidget(label(QString::number(impact.periodDays) + QStringLiteral("-day periods"), 11, Theme::secondary, header));
    const QString status = impact.status.value_or(QString());
    auto *badge = label(QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper(), 10,
                        status == QLatin1String("ready") ? Theme::success : Theme::warning, header, QFont::Bold);
    badge->setWordWrap(false);
    hbox(header)->addWidget(badge);
    vbox(box)->addWidget(header);
    auto *periods = line(box, 12);
    hbox(periods)->addWidget(impactPeriod(impact.before, QStringLiteral("Before")), 1, Qt::AlignTop);
    hbox(periods)->addWidget(impactPeriod(impact.after, QStringLiteral("After")), 1, Qt::AlignTop);
    vbox(box)->addWidget(periods);
    vbox(box)->addWidget(label(impact.explanation.value_or(QString()), 11, Theme::secondary, box));
    if (status == QLatin1String("ready") || status == QLatin1String("partial")) {
        auto *deltas = line(box, 10);
        const auto cell = [deltas](const QString &title, std::optional<double> value, const QString &suffix) {
            auto *one = column(deltas, 2);
            vbox(one)->addWidget(label(title, 9, Theme::muted, one));
            vbox(one)->addWidget(label(deltaText(value, suffix), 11, Theme::foreground, one, QFont::DemiBold));
            return one;
        };
        hbox(deltas)->addWidget(cell(QStringLiteral("Downloads"), impact.downloadsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Page views"), impact.pageViewsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Impressions"), impact.impressionsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Downloads / views"), impact.ratioDelta, QStringLiteral(" pp")), 1);
        vbox(box)->addWidget(deltas);
    }
    vbox(box)->addWidget(label(QStringLiteral("Downloads ÷ product-page views is a directional ratio and may differ from "
                                              "other conversion metrics."),
                               10, Theme::muted, box));
    if (!impact.overlaps.isEmpty()) {
        QStringList entries;
        for (const Overlap &overlap : impact.overlaps)
            entries.append(overlap.date.value_or(QStringLiteral("date unknown")) + QStringLiteral(" · ") +
                           overlap.locale.value_or(QString()));
        vbox(box)->addWidget(label(QStringLiteral("Other recorded changes overlap these periods: ") +
                                       entries.join(QStringLiteral(", ")),
                                   11, Theme::warning, box));
    }
    if (impact.historyMissing)
        vbox(box)->addWidget(label(QStringLiteral("No recorded listing snapshot was matched to this date."), 11, Theme::warning, box));
    vbox(box)->addWidget(divider(box));
    return box;
}

QWidget *ListingHistoryView::impactPeriod(const ImpactPeriod &period, const QString &title)
{
    auto *card = column(nullptr, 4);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setObjectName(QStringLiteral("impactPeriod"));
    card->setStyleSheet(QStringLiteral("#impactPeriod { background: %1; border-radius: 8px; }")
                            .arg(Theme::shared().color(Theme::surfaceSecondary).name()));
    card->setContentsMargins(9, 9, 9, 9);
    vbox(card)->addWidget(label(title, 11, Theme::foreground, card, QFont::DemiBold));
    vbox(card)->addWidget(label(orDash(period.start) + QStringLiteral(" to ") + orDash(period.end), 10, Theme::muted, card));
    vbox(card)->addWidget(label(QStringLiteral("Downloads %1 · page views %2 · impressions %3")
                                    .arg(orDash(period.totalDownloads), orDash(period.productPageViews), orDash(period.impressions)),
                                11, Theme::foreground, card));
    vbox(card)->addWidget(label(QStringLiteral("Reports: %1 / %2 days")
                                    .arg(period.daysWithBothReports.value_or(QStringLiteral("0")),
                                         period.requestedDays.value_or(QStringLiteral("0"))),
                                10, Theme::secondary, card));
    if (!period.missingEngagementDates.isEmpty() || !period.missingDownloadDates.isEmpty()) {
        const auto days = [](const QStringList &list) { return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", ")); };
        vbox(card)->addWidget(label(QStringLiteral("Missing engagement: %1 · downloads: %2")
                                        .arg(days(period.missingEngagementDates), days(period.missingDownloadDates)),
                                    9, Theme::warning, card));
    }
    if (period.provisional == true)
        vbox(card)->addWidget(label(QStringLiteral("Recent reports may still change"), 10, Theme::warning, card));
    if (period.sampleSufficient == false)
        vbox(card)->addWidget(label(QStringLiteral("Not enough data: small sample"), 10, Theme::warning, card));
    return card;
}

} // namespace Orvane
