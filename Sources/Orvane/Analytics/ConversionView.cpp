#include "Analytics/ConversionView.h"

#include "Analytics/ConversionContent.h"
#include "Analytics/ConversionStore.h"
#include "AppWidgets/ConnectPrompt.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HDropdown.h"
#include "Kit/HSegmented.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The first entry carries an empty string as its value, which is also what the store's filters
// start with, so an unset filter selects it. With no codes the list holds just that entry; with
// codes "US" and "DE" it holds three.
QList<HOption> codeOptions(const QString &all, const QStringList &codes)
{
    QList<HOption> options{{QString(), all, std::nullopt}};
    for (const QString &code : codes)
        options.append({code, code, std::nullopt});
    return options;
}

} // namespace

// A store passed in stays the caller's and has to outlive this view, which keeps a plain pointer
// to it; with none passed, a new store is made as a child of the view. build() must come before
// the first render(), which uses the widgets without checking for null.
ConversionView::ConversionView(AppState &state, ConversionStore *store, QWidget *parent)
    : PageScroll(16, Backdrop::Own, parent), m_store(store ? store : new ConversionStore(state, {}, this))
{
    setObjectName(QStringLiteral("conversionView"));
    build();
    connect(m_store, &ConversionStore::changed, this, &ConversionView::render);
    // The text goes to the shared toast centre rather than to a widget of this screen. Passing
    // this as the context ends the connection together with the view.
    connect(m_store, &ConversionStore::notice, this,
            [](const QString &text) { ErrorToastCenter::shared().show(text, {}, ToastKind::Success); });
    render();
}

// Runs on each show, not just the first, so start() can be called many times for one store.
void ConversionView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_store->start();
}

// Adds the widgets in the order in which they appear from top to bottom, and leaves visibility,
// selections and enabled states to render(). It is meant to run once, as a second call would add a
// second set to the column. The store must already be set, because its app state is read here.
void ConversionView::build()
{
    QVBoxLayout *column = this->column();
    QWidget *body = this->body();
    // The sheet's edges.
    column->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                               Theme::metrics().spacing.xl);

    auto *controls = new QVBoxLayout;
    controls->setSpacing(Theme::metrics().spacing.l);
    auto *first = new QHBoxLayout;
    first->setSpacing(Theme::metrics().spacing.l);
    // The option values are the enum's integers. They come back in the activated signal and are
    // used again by render() to set the selection, so both places must convert in the same way.
    m_range = new HSegmented({{int(DateRange::Week), DateRange(DateRange::Week).rawValue()},
                              {int(DateRange::Month), DateRange(DateRange::Month).rawValue()}},
                             body);
    connect(m_range, &HSegmented::activated, this,
            [this](const QVariant &value) { m_store->setRange(DateRange(DateRange::Value(value.toInt()))); });
    // The option values are the very strings given to setBy(), and render() selects by them.
    // "source" must stay among them, as it is the store's initial grouping.
    m_group = new HDropdown(QStringLiteral("Group by"),
                            {{QStringLiteral("source"), QStringLiteral("Source"), std::nullopt},
                             {QStringLiteral("territory"), QStringLiteral("Territory"), std::nullopt},
                             {QStringLiteral("device"), QStringLiteral("Device"), std::nullopt}},
                            QStringLiteral("Choose"), std::nullopt, std::nullopt, false, body);
    connect(m_group, &HDropdown::activated, this, [this](const QVariant &value) { m_store->setBy(value.toString()); });
    m_sampleButton = new HButton(QStringLiteral("View Sample Data"), HButton::Kind::Secondary, body);
    connect(m_sampleButton, &QAbstractButton::clicked, this, [this] { m_store->toggleSample(); });
    m_syncButton = new AsyncButton(
        QStringLiteral("Sync Reports"),
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (!store)
                co_return;
            const Completion<> done = store->sync();
            co_await done;
        },
        HButton::Kind::Primary, body);
    first->addWidget(m_range);
    first->addWidget(m_group);
    first->addStretch(1);
    first->addWidget(m_sampleButton);
    first->addWidget(m_syncButton);
    controls->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(Theme::metrics().spacing.l);
    // Both filter lists begin with just their "All" entry; render() fills in the codes that the
    // loaded answer offers.
    m_territory = new HDropdown(QStringLiteral("Territory"), codeOptions(QStringLiteral("All territories"), {}),
                                QStringLiteral("Choose"), std::nullopt, std::nullopt, false, body);
    connect(m_territory, &HDropdown::activated, this,
            [this](const QVariant &value) { m_store->setTerritory(value.toString()); });
    m_source = new HDropdown(QStringLiteral("Source"), codeOptions(QStringLiteral("All sources"), {}),
                             QStringLiteral("Choose"), std::nullopt, std::nullopt, false, body);
    connect(m_source, &HDropdown::activated, this, [this](const QVariant &value) { m_store->setSource(value.toString()); });
    m_enableButton = new HButton(QStringLiteral("Enable Reports…"), HButton::Kind::Ghost, body);
    // This button only opens the question. The request itself is sent from the dialog's own
    // button.
    connect(m_enableButton, &QAbstractButton::clicked, this, &ConversionView::askToEnable);
    m_exportButton = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, body);
    m_exportButton->setSymbol(Icon::SquareAndArrowUp);
    // A lambda is needed because clicked carries a bool, while exportCSV() takes the panels;
    // calling it here lets the default argument apply.
    connect(m_exportButton, &QAbstractButton::clicked, this, [this] { exportCSV(); });
    second->addWidget(m_territory);
    second->addWidget(m_source);
    second->addStretch(1);
    second->addWidget(m_enableButton);
    second->addWidget(m_exportButton);
    controls->addLayout(second);
    column->addLayout(controls);

    m_sampleNotice = new NoticeBanner(Icon::Testtube,
                                      QStringLiteral("Sample data · Synthetic numbers for exploring this screen. "
                                                     "Your App Store data is separate."),
                                      Theme::warning, body);
    column->addWidget(m_sampleNotice);

    // One container holds both skeleton parts, so a single setVisible() in render() shows or hides
    // them together.
    m_skeleton = new QWidget(body);
    auto *skeleton = new QVBoxLayout(m_skeleton);
    skeleton->setContentsMargins(0, 0, 0, 0);
    skeleton->setSpacing(Theme::metrics().spacing.xl);
    skeleton->addWidget(new SkeletonMetricRow(4, m_skeleton));
    skeleton->addWidget(new SkeletonChart(180, {0.4, 0.65, 0.5, 0.8, 0.55, 0.7, 0.35, 0.9, 0.6, 0.75, 0.45, 0.85},
                                          m_skeleton));
    column->addWidget(m_skeleton);

    m_content = new ConversionContent(body);
    column->addWidget(m_content);
    m_observation = new ObservationPanel(body);
    // The keywords tab is opened before leaving() is emitted, so whoever closes this screen in
    // response finds the destination already chosen.
    connect(m_observation, &ObservationPanel::optimizeRequested, this, [this] {
        m_store->openKeywordsTab(QStringLiteral("Optimize"));
        emit leaving();
    });
    connect(m_observation, &ObservationPanel::localizeRequested, this, [this] {
        m_store->openKeywordsTab(QStringLiteral("Localize"));
        emit leaving();
    });
    column->addWidget(m_observation);

    // The app state is dereferenced here, so the store must still have one when the view is built.
    m_connect = new ConnectPrompt(*m_store->state(), QStringLiteral("App Store Connect"),
                                  QStringLiteral("Read your impressions, product-page views and downloads. You can "
                                                 "explore sample data before connecting."),
                                  body);
    column->addWidget(m_connect);

    EmptyState::Content select;
    select.symbol = Icon::App;
    select.title = QStringLiteral("Select your app");
    select.message = QStringLiteral("Choose an app from the app switcher to view its App Store analytics.");
    m_selectApp = new EmptyState(std::move(select), body);
    column->addWidget(m_selectApp);
    // The stretch at the end takes up the spare height, which keeps the visible widgets at the top
    // when most are hidden.
    column->addStretch(1);
}

// The order of the checks is the rule. An answer that is still held wins over loading, so it stays
// on screen while a reload runs. A missing connection is reported before a missing app: with
// neither, the user sees Connect first. Sample data needs neither and skips both checks. The last
// None covers a load that ended without an answer, where the screen shows no content and the
// failure goes to the banner.
ConversionView::Placeholder ConversionView::placeholder() const
{
    if (m_store->data())
        return Placeholder::None;
    if (m_store->loading())
        return Placeholder::Loading;
    if (!m_store->sample() && !m_store->connected())
        return Placeholder::Connect;
    if (!m_store->sample() && !m_store->appID())
        return Placeholder::SelectApp;
    return Placeholder::None;
}

// Sets each control from the store on every call, so it can be repeated at no risk of drift and
// needs no knowledge of what changed.
void ConversionView::render()
{
    const ConversionStore &store = *m_store;
    // An error that still stands is posted again on later renders, with its occurrence beside the
    // text. The retry may be pressed long afterwards, hence the QPointer. It runs load(), also
    // when the failure came from a sync or an enabling.
    if (const std::optional<ScreenError> error = store.error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load();
        });

    // Syncing and enabling both act on a real app through a real connection, so both conditions
    // must hold.
    const bool canAct = store.connected() && store.appID().has_value();
    m_range->setSelection(int(DateRange::Value(store.range())));
    m_group->setSelection(store.by());
    m_sampleButton->setText(store.sample() ? QStringLiteral("Use My Data") : QStringLiteral("View Sample Data"));
    m_sampleButton->setEnabled(!store.syncing());
    m_syncButton->setVisible(!store.sample());
    // A running sync takes precedence over waiting instances, so "Sync More" appears only once the
    // sync has ended.
    m_syncButton->setText(store.syncing()     ? QStringLiteral("Syncing…")
                          : store.moreToSync() ? QStringLiteral("Sync More")
                                               : QStringLiteral("Sync Reports"));
    m_syncButton->setEnabled(canAct && !store.syncing() && !store.loading());
    m_syncButton->setLoading(store.syncing());

    const std::optional<ConversionAnalytics> &data = store.data();
    // The options go in before the selection that refers to them. Without an answer the list falls
    // back to its first entry.
    m_territory->setOptions(codeOptions(QStringLiteral("All territories"),
                                        data ? data->availableTerritories : QStringList()));
    m_territory->setSelection(store.territory());
    m_source->setOptions(codeOptions(QStringLiteral("All sources"), data ? data->availableSources : QStringList()));
    m_source->setSelection(store.source());
    m_enableButton->setVisible(!store.sample() && canAct);
    m_enableButton->setEnabled(!store.syncing() && !store.loading());
    // Exporting needs an answer, and waits for loads and syncs that could replace it.
    m_exportButton->setEnabled(data && !store.loading() && !store.syncing());

    m_sampleNotice->setVisible(store.sample());
    const Placeholder shown = placeholder();
    m_skeleton->setVisible(shown == Placeholder::Loading);
    m_connect->setVisible(shown == Placeholder::Connect);
    m_selectApp->setVisible(shown == Placeholder::SelectApp);
    m_content->setVisible(data.has_value());
    // render() also runs for changes that leave the answer alone, such as the start of a sync, so
    // the content is handed an answer only if it differs from the one it holds.
    if (data && (m_content->data() != data))
        m_content->setData(*data, store.by());
    // The panel compares two periods and needs both answers and the earlier period's dates. If the
    // current answer has arrived while the previous one is still loading, the inputs stay empty,
    // and passing that on clears a comparison shown before.
    std::optional<ObservationPanel::Inputs> inputs;
    if (data && store.previousData() && store.previousBounds())
        inputs = ObservationPanel::Inputs{*data, *store.previousData(), store.period().end,
                                          store.previousBounds()->start, store.previousBounds()->end};
    m_observation->setInputs(inputs);
}

QString ConversionView::confirmationMessage(const QString &appName)
{
    return QStringLiteral("Enable ongoing analytics for ") + appName +
           QStringLiteral(". An Admin account connection is required for setup. Your listing stays unchanged. New "
                          "metrics may take time to appear.");
}

// At most one confirmation exists at a time: a second press returns early until the closed dialog
// has been deleted. open() does not block, so this method returns while the question is still on
// screen.
void ConversionView::askToEnable()
{
    if (m_confirmation)
        return;
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(QStringLiteral("Enable analytics reports?"));
    dialog->setWindowModality(Qt::WindowModal);
    // Deletion on close is what empties m_confirmation. Without it the closed dialog would live on
    // as a child of the view, and the guard above would refuse every later request.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(Theme::metrics().spacing.xxl, Theme::metrics().spacing.xxl, Theme::metrics().spacing.xxl,
                               Theme::metrics().spacing.xxl);
    layout->setSpacing(Theme::metrics().spacing.l);
    layout->addWidget(new ThemedLabel(QStringLiteral("Enable analytics reports?"),
                                      textFont(TextRole::subheadline, QFont::DemiBold), Theme::foreground, dialog));
    auto *message =
        new ThemedLabel(confirmationMessage(m_store->appName()), textFont(TextRole::body), Theme::secondary, dialog);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    auto *enable = new AsyncButton(
        QStringLiteral("Enable Reports"),
        [store = QPointer(m_store), dialog = QPointer(dialog)]() -> QCoro::Task<> {
            if (!store)
                co_return;
            const Completion<> done = store->enable();
            co_await done;
            if (dialog)
                dialog->accept();
        },
        HButton::Kind::Primary, dialog);
    enable->setObjectName(QStringLiteral("enable"));
    row->addWidget(cancel);
    row->addWidget(enable);
    layout->addLayout(row);
    dialog->resize(440, dialog->sizeHint().height());
    m_confirmation = dialog;
    dialog->open();
}

// Returns false when there is no answer, and otherwise what the exporter returns. The export name
// is dereferenced without a check, so the store must supply one whenever it holds an answer.
bool ConversionView::exportCSV(const Exporter::Panels &panels)
{
    const std::optional<ConversionAnalytics> &data = m_store->data();
    if (!data)
        return false;
    return Exporter::saveCSV(data->dailyCSV(), *m_store->exportName(), window(), panels);
}

} // namespace Orvane
