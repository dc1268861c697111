/*
 * Shows how an app's search metadata fills its character budget and lets the user edit, check,
 * clean up and save the keyword field. The widgets are made once; after that control runs in a
 * circle: a click or keystroke calls the store, the store signals a change, and render() copies
 * the store's state into the same widgets. Two remembered keys, one for the staged change and one
 * for the check rows, tell render() when those parts must be replaced. Parts go by index
 * throughout: 0 title, 1 subtitle, 2 keywords, 3 the wasted characters inside the keyword field.
 */
#include "Changes/MetadataBudgetCard.h"

#include "Changes/ChangeCard.h"
#include "Changes/MetadataBudgetStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/DotMatrixBar.h"
#include "Kit/DotMatrixRenderer.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/UnicodeText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

using MetadataBudgetChecks::Part;

// One hue per part index, used by both the bar and the dots, so a legend dot has the colour of its
// stretch of the bar.
constexpr std::array<DotHue, 4> partHues{DotHue{0.349, 0.612, 1.0}, DotHue{0.639, 0.449, 1.0},
                                         DotHue{0.436, 0.855, 0.453}, DotHue{0.982, 0.558, 0.233}};
// Character limits of parts 0 to 2, which add up to 160. Part 3 has no entry because it is counted
// inside the keyword field, so this array must not be indexed with 3.
constexpr std::array<int, 3> limits{30, 30, 100};

// The index is not checked, so it must be 0 to 3. The hue components are fractions from 0 to 1, as
// fromRgbF expects.
QColor partColor(int part)
{
    const DotHue &hue = partHues[std::size_t(part)];
    return QColor::fromRgbF(float(hue.red), float(hue.green), float(hue.blue));
}

QFont digits(qreal size)
{
    QFont font = Fonts::system(size);
    return font;
}

// A 7-point dot in a part's colour.
class PartDot final : public QWidget {
public:
    PartDot(QColor color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// Serves both the legend and the field rows, which differ in size and colour only. The returned
// box belongs to `parent`, and the caller still has to place it in a layout.
QWidget *dotAndLabel(int part, qreal size, ColorPair color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.s);
    row->addWidget(new PartDot(partColor(part), box));
    row->addWidget(new ThemedLabel(MetadataBudgetChecks::label(MetadataBudgetChecks::parts[part]), Fonts::system(size),
                                   color, box));
    return box;
}

// A hairline in the border colour of the appearance shown.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        // The colour is looked up at paint time, so a change of appearance needs only a repaint
        // and no stored colour has to be refreshed.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::shared().color(Theme::border));
    }
};

// The header with the bar below it, the bar's canvas reaching up over the header so its glow
// and sparks have room without a gap: only the track's height and the glow below it are added.
class BarStage final : public QWidget {
public:
    // Takes over both widgets by making itself their parent. They sit in no layout, so their
    // geometry comes only from resizeEvent().
    BarStage(QWidget *header, DotMatrixBar *bar, QWidget *parent)
        : QWidget(parent), m_header(header), m_bar(bar)
    {
        header->setParent(this);
        bar->setParent(this);
        // The canvas overlaps the lower part of the header, so the bar has to be above it in the
        // stacking order for its glow to be drawn over the header.
        bar->raise();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // The header may wrap its text, so its height depends on the width. The part of the canvas
    // above the track is not counted, since it lies over the gap and the header.
    int heightForWidth(int width) const override { return headerHeight(width) + below; }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    // Uses the current width, so a narrow stage whose header wraps onto more lines also asks for a
    // larger minimum height.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int header = headerHeight(width());
        m_header->setGeometry(0, 0, width(), header);
        // Moving the canvas up by trackTop puts the track itself exactly one gap below the header.
        // With a header 50 high, the track begins at 50 + 12 = 62, whatever room the canvas keeps
        // above it.
        m_bar->setGeometry(0, header + gap - int(DotMatrixRenderer::trackTop), width(),
                           DotMatrixBar::canvasHeight);
    }

private:
    static constexpr int gap = 12;
    // The gap, the track and the canvas below the track.
    static constexpr int below = gap + int(DotMatrixRenderer::trackHeight) +
                                 int(DotMatrixRenderer::canvasHeight - DotMatrixRenderer::trackTop -
                                     DotMatrixRenderer::trackHeight);
    // Falls back to the size hint for a header whose height does not depend on its width.
    int headerHeight(int width) const
    {
        return m_header->hasHeightForWidth() ? m_header->heightForWidth(width)
                                             : m_header->sizeHint().height();
    }
    QWidget *m_header;
    DotMatrixBar *m_bar;
};

// Installs the layout on `widget`, which then owns it. The widget must not have a layout yet,
// because Qt refuses a second one.
QVBoxLayout *columnOf(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

MetadataBudgetCard::MetadataBudgetCard(AppState *state, std::int64_t appID,
                                       std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_store(new MetadataBudgetStore(state, appID, std::move(clock), this))
{
    setObjectName(QStringLiteral("metadataBudgetCard"));
    // Must come before render(), which uses the widgets without null checks. The first render()
    // then fills them from the store's initial state, before any signal arrives.
    build();
    connect(m_store, &MetadataBudgetStore::changed, this, &MetadataBudgetCard::render);
    render();
}

MetadataBudgetCard::~MetadataBudgetCard() = default;

// Loading waits until the card is first shown. Later shows are cheap, because refresh() returns at
// once while the app, storefront and connection are those of the last read.
void MetadataBudgetCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->refresh();
}

// Builds the row with empty texts, which render() fills in. Only part 2 gets a toggle; for the
// others `toggle` stays null and render() tests for that.
MetadataBudgetCard::FieldRow MetadataBudgetCard::fieldRow(int part, QWidget *parent)
{
    const qreal size = Theme::metrics().font.footnote;
    FieldRow out;
    out.row = new QWidget(parent);
    auto *row = new QHBoxLayout(out.row);
    row->setContentsMargins(0, Theme::metrics().spacing.m, 0, Theme::metrics().spacing.m);
    row->setSpacing(Theme::metrics().spacing.m);
    QWidget *label = dotAndLabel(part, size, Theme::foreground, out.row);
    // The fixed widths here and on the two number columns keep the three rows aligned, since each
    // row has a layout of its own.
    label->setFixedWidth(110);
    row->addWidget(label);
    out.value = new ThemedLabel(QString(), part == 2 ? Fonts::monospace(size) : Fonts::system(size), Theme::foreground, out.row);
    out.value->setMaximumLines(1);
    out.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With an ignored width hint a long value is cut to the space left over instead of widening
    // the whole card.
    out.value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(out.value, 1);
    if (part == 2) {
        out.toggle = new HButton(QStringLiteral("Edit"), HButton::Kind::Ghost, out.row);
        out.toggle->setControlSize(ControlSize::Small);
        // Flips the state in the store, not in the button. The caption follows when render() runs
        // on the store's signal.
        connect(out.toggle, &HButton::clicked, this, [this] { m_store->setEditing(!m_store->editing()); });
        row->addWidget(out.toggle);
    }
    out.used = new ThemedLabel(QString(), digits(size), Theme::secondary, out.row);
    out.used->setFixedWidth(52);
    out.used->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(out.used);
    out.left = new ThemedLabel(QString(), digits(size), Theme::muted, out.row);
    out.left->setFixedWidth(52);
    out.left->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(out.left);
    return out;
}

void MetadataBudgetCard::build()
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *body = new QWidget(this);
    QVBoxLayout *column = columnOf(body, 12);

    // Header.
    auto *headerBox = new QWidget(body);
    auto *header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Theme::metrics().spacing.xxs);
    titles->addWidget(new ThemedLabel(QStringLiteral("Search metadata"), textFont(TextRole::body, QFont::DemiBold),
                                      Theme::foreground, headerBox));
    auto *about = new ThemedLabel(QStringLiteral("Apple's search reads only your title, subtitle and "
                                                 "keyword field. A word counts once, wherever it appears."),
                                  textFont(TextRole::footnote), Theme::secondary, headerBox);
    about->setWordWrap(true);
    titles->addWidget(about);
    header->addLayout(titles, 1);
    // Calls load() and not refresh(), so a click reads again even when nothing about the app,
    // storefront or connection has changed. The button's task lasts until that load ends.
    m_refresh = new AsyncButton(
        QStringLiteral("Refresh"),
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            // The pointer is a QPointer because the button's action can be started or resumed on
            // its own schedule, and it turns null if the store is gone.
            if (!store)
                co_return;
            QCoro::Task<> loading = store->load();
            co_await loading;
        },
        AsyncButton::Kind::Ghost, headerBox);
    m_refresh->setSymbol(Icon::ArrowClockwise);
    m_refresh->setControlSize(ControlSize::Small);
    m_refresh->setLabelColor(Theme::secondary);
    header->addWidget(m_refresh, 0, Qt::AlignTop);

    m_bar = new DotMatrixBar(std::vector<DotHue>(partHues.begin(), partHues.end()), body);
    // The stage becomes the parent of the header and the bar, although both were created under
    // `body`.
    column->addWidget(new BarStage(headerBox, m_bar, body));

    auto *legend = new QHBoxLayout;
    legend->setSpacing(Theme::metrics().spacing.card);
    // All four entries are made here; render() hides the one for wasted characters while there are
    // none.
    for (int part = 0; part < 4; ++part) {
        m_legend[part] = dotAndLabel(part, metrics.font.caption, Theme::secondary, body);
        legend->addWidget(m_legend[part]);
    }
    legend->addStretch(1);
    m_used = new ThemedLabel(QString(), digits(metrics.font.caption), Theme::secondary, body);
    legend->addWidget(m_used);
    column->addLayout(legend);

    // Fields.
    SkeletonRows::Options skeleton;
    // Three placeholder rows stand in for the three fields, so the card keeps roughly its shape
    // when the real rows replace them.
    skeleton.count = 3;
    skeleton.icon = false;
    skeleton.columns = 1;
    skeleton.label = QStringLiteral("Reading metadata");
    m_skeleton = new SkeletonRows(skeleton, body);
    column->addWidget(m_skeleton);
    // Holds the rows as well as the source line, the save buttons and the save messages, so hiding
    // this one widget during the first read hides them all.
    m_fields = new QWidget(body);
    QVBoxLayout *fields = columnOf(m_fields, 0);
    for (int part = 0; part < 3; ++part) {
        // Lines go between rows only, so the first row has none above it.
        if (part > 0)
            fields->addWidget(new Rule(m_fields));
        m_rows[part] = fieldRow(part, m_fields);
        fields->addWidget(m_rows[part].row);
    }
    auto *source = new QHBoxLayout;
    source->setSpacing(Theme::metrics().spacing.s);
    m_sourceIcon = new SymbolView(Icon::CheckmarkSealFill, 12, Theme::success, m_fields);
    source->addWidget(m_sourceIcon, 0, Qt::AlignVCenter);
    m_source = new ThemedLabel(QString(), textFont(TextRole::caption), Theme::secondary, m_fields);
    m_source->setMaximumLines(2);
    // Keeps a long source or failure line from pushing the buttons to its right out of the card.
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_source->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    source->addWidget(m_source, 1, Qt::AlignVCenter);
    m_connect = new HButton(QStringLiteral("Connect"), HButton::Kind::Ghost, m_fields);
    m_connect->setControlSize(ControlSize::Small);
    connect(m_connect, &HButton::clicked, this, [this] { m_store->connectAccount(); });
    source->addWidget(m_connect);
    m_revert = new HButton(QStringLiteral("Revert"), HButton::Kind::Ghost, m_fields);
    m_revert->setControlSize(ControlSize::Small);
    connect(m_revert, &HButton::clicked, this, [this] { m_store->revert(); });
    source->addWidget(m_revert);
    // Saving does not write to the live listing. The store stages a change, and render() then
    // shows it as a card in m_cardHolder, where it can be applied.
    m_save = new AsyncButton(
        QStringLiteral("Save to App Store"),
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (!store)
                co_return;
            QCoro::Task<> saving = store->save();
            co_await saving;
        },
        AsyncButton::Kind::Primary, m_fields);
    m_save->setControlSize(ControlSize::Small);
    source->addWidget(m_save);
    fields->addSpacing(Theme::metrics().spacing.m);
    fields->addLayout(source);
    m_saveNote = new ThemedLabel(QString(), textFont(TextRole::caption), Theme::warning, m_fields);
    m_saveNote->setWordWrap(true);
    fields->addWidget(m_saveNote);
    m_saveError = new ThemedLabel(QString(), textFont(TextRole::caption), Theme::danger, m_fields);
    m_saveError->setWordWrap(true);
    fields->addWidget(m_saveError);
    column->addWidget(m_fields);

    // Editor.
    m_editorBox = new QWidget(body);
    QVBoxLayout *editor = columnOf(m_editorBox, 4);
    m_editor = new HField(HFieldStyle{}, m_editorBox);
    m_editor->setPlaceholderText(QStringLiteral("photo,filter,preset,retro,film"));
    m_editor->lineEdit()->setFont(Fonts::monospace(metrics.font.footnote));
    m_editor->setAccessibleName(QStringLiteral("Keyword field"));
    // Every keystroke goes to the store, which becomes the owner of the text. render() writes back
    // only when the two differ, so typing does not echo.
    connect(m_editor, &HField::textChanged, this, [this](const QString &text) { m_store->edit(text); });
    editor->addWidget(m_editor);
    m_editorCaption = new ThemedLabel(QString(), textFont(TextRole::caption), Theme::muted, m_editorBox);
    m_editorCaption->setWordWrap(true);
    editor->addWidget(m_editorCaption);
    column->addWidget(m_editorBox);

    // Stays empty and hidden until the store has a staged change. Its layout is made now because
    // render() adds the card through layout().
    m_cardHolder = new QWidget(body);
    columnOf(m_cardHolder, 0);
    column->addWidget(m_cardHolder);

    // Checks.
    column->addWidget(new Rule(body));
    column->addWidget(new ThemedLabel(QStringLiteral("Checks"), textFont(TextRole::footnote, QFont::DemiBold),
                                      Theme::foreground, body));
    m_checksError = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::danger, body);
    m_checksError->setWordWrap(true);
    column->addWidget(m_checksError);
    m_reading = new ThemedLabel(QStringLiteral("Reading the live listing…"), textFont(TextRole::footnote),
                                Theme::secondary, body);
    column->addWidget(m_reading);
    // m_checkRows is the layout of m_checks. render() empties and refills it, while the container
    // itself stays.
    m_checks = new QWidget(body);
    m_checkRows = columnOf(m_checks, 6);
    column->addWidget(m_checks);

    m_cleanupRow = new QWidget(body);
    auto *cleanup = new QHBoxLayout(m_cleanupRow);
    cleanup->setContentsMargins(0, 0, 0, 0);
    cleanup->addStretch(1);
    // Disabled by render() while the waste is draining out of the bar, and its row is hidden once
    // the clean-up has reported its result.
    m_cleanup = new AsyncButton(
        QStringLiteral("Remove Repeats and Spaces"),
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (!store)
                co_return;
            QCoro::Task<> clearing = store->clearWaste();
            co_await clearing;
        },
        AsyncButton::Kind::Secondary, m_cleanupRow);
    m_cleanup->setControlSize(ControlSize::Small);
    cleanup->addWidget(m_cleanup);
    column->addWidget(m_cleanupRow);

    // Takes the place of the clean-up row after a clean-up: render() shows one or the other, never
    // both.
    m_freedRow = new QWidget(body);
    auto *freed = new QHBoxLayout(m_freedRow);
    freed->setContentsMargins(0, 0, 0, 0);
    freed->setSpacing(Theme::metrics().spacing.s);
    freed->addWidget(new SymbolView(Icon::CheckmarkCircleFill, 12, Theme::success, m_freedRow));
    m_freed = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::foreground, m_freedRow);
    m_freed->setWordWrap(true);
    freed->addWidget(m_freed, 1);
    m_copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Secondary, m_freedRow);
    m_copy->setControlSize(ControlSize::Small);
    connect(m_copy, &HButton::clicked, this, [this] { m_store->copy(); });
    freed->addWidget(m_copy);
    column->addWidget(m_freedRow);

    column->addStretch(1);
    // `body` is complete at this point, and the panel is the only widget in the card's own layout.
    auto *panel = new Panel(std::nullopt, nullptr, false, body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

// Safe to call at any time after build(), as it derives everything from the store and keeps no
// partial state. It runs on each store signal, including each keystroke and each step of the bar's
// reveal, so parts that are costly to rebuild are compared first.
void MetadataBudgetCard::render()
{
    const MetadataBudgetStore &store = *m_store;
    const MetadataBudget budget = store.budget();
    // The final sizes of the parts, whatever the bar is showing at the moment. Visibility is
    // decided from these, so nothing flickers while the bar fills step by step.
    const std::array<double, 4> goal = store.target();
    const bool connected = store.connected();

    m_refresh->setEnabled(!store.scanning());
    m_refresh->setLoading(store.scanning());
    m_refresh->setToolTip(connected ? QStringLiteral("Read the title, subtitle and keyword field again")
                                    : QStringLiteral("Read the live title and subtitle again"));

    DotMatrixBar::Inputs inputs;
    // The bar gets the animated sizes instead of the final ones: they start at zero after a read
    // and reach the goal in steps.
    inputs.sizes.assign(store.shown().begin(), store.shown().end());
    inputs.capacity = MetadataBudget::capacity;
    inputs.scanning = store.scanning();
    inputs.spill = store.spill();
    inputs.reduceMotion = Theme::shared().reduceMotion();
    m_bar->setInputs(std::move(inputs));
    m_bar->setAccessibleName(QStringLiteral("Search metadata: ") + store.usedText());

    // During a clean-up this entry stays until the cleaned text replaces the old one, because the
    // goal is worked out from the text and not from the bar.
    m_legend[3]->setVisible(goal[3] >= 1);
    m_used->setText(store.usedText());

    // Only a first read shows the placeholder. A later read keeps the previous title in the store,
    // so the old fields stay visible while the new ones load.
    const bool placeholder = store.scanning() && store.title().isEmpty();
    m_skeleton->setVisible(placeholder);
    m_fields->setVisible(!placeholder);

    // The subtitle is optional: no value means the storefront has none, which is worded
    // differently from one that is present but empty.
    const std::array<std::optional<QString>, 3> texts{
        std::optional(store.title()), store.subtitle(), std::optional(store.keywordField())};
    // The keyword count is capped at 100, so a field of 112 characters shows as 100/100 and Full
    // and never as a negative remainder. Characters are counted as the reader sees them, not as
    // UTF-16 units.
    const std::array<int, 3> used{budget.titleUsed(), budget.subtitleUsed(),
                                  std::min(int(UnicodeText::graphemeCount(store.keywordField())), 100)};
    for (int part = 0; part < 3; ++part) {
        FieldRow &row = m_rows[part];
        const std::optional<QString> &text = texts[part];
        // Tested before the general empty case, so that an empty keyword field gets a prompt
        // suited to the connection instead of a bare None.
        if (part == 2 && store.keywordField().isEmpty()) {
            row.value->setText(connected ? QStringLiteral("Empty. Add up to 100 characters of keywords.")
                                         : QStringLiteral("Hidden from shoppers, but Apple searches it."));
            row.value->setColor(Theme::secondary);
        } else if (!text || text->isEmpty()) {
            row.value->setText(!text ? QStringLiteral("None on this storefront") : QStringLiteral("None"));
            row.value->setColor(Theme::muted);
        } else {
            row.value->setText(*text);
            row.value->setColor(Theme::foreground);
        }
        const int usedHere = used[part];
        const bool emptyKeywords = part == 2 && store.keywordField().isEmpty();
        // The numbers are hidden beside the empty-keywords prompt, which needs the width and
        // already says that nothing is used.
        row.used->setVisible(!emptyKeywords);
        row.left->setVisible(!emptyKeywords);
        row.used->setText(QString::number(usedHere) + u'/' + QString::number(limits[part]));
        const int left = limits[part] - usedHere;
        // A title of 24 characters gives "24/30" and "6 free"; one of 30 leaves 0 and gives
        // "Full".
        row.left->setText(left < 1 ? QStringLiteral("Full") : QString::number(left) + QStringLiteral(" free"));
        if (row.toggle)
            row.toggle->setText(store.editing() ? QStringLiteral("Done")
                                                : emptyKeywords ? QStringLiteral("Add") : QStringLiteral("Edit"));
    }

    // Where the keyword field comes from.
    const MetadataBudgetStore::Source &source = store.source();
    // The source holds exactly one of its alternatives. Unknown means no read has settled yet, and
    // then both the icon and the line are hidden.
    const bool unknown = std::holds_alternative<MetadataBudgetStore::Unknown>(source);
    const bool failed = std::holds_alternative<MetadataBudgetStore::Failed>(source);
    const bool notConnected = std::holds_alternative<MetadataBudgetStore::NotConnected>(source);
    m_sourceIcon->setVisible(!unknown);
    m_sourceIcon->setIcon(connected ? Icon::CheckmarkSealFill
                                    : failed ? Icon::ExclamationmarkTriangleFill : Icon::Link);
    m_sourceIcon->setColor(connected ? Theme::success : failed ? Theme::warning : Theme::muted);
    m_source->setText(store.sourceLine());
    m_source->setVisible(!unknown);
    m_connect->setVisible(notConnected);
    // Can be true only while connected, since without a connection there is no live text to
    // compare with. That is why Revert and Save never appear next to Connect.
    const bool unsaved = store.hasUnsavedEdit();
    m_revert->setVisible(unsaved);
    m_save->setVisible(unsaved);
    m_save->setText(store.saving() ? QStringLiteral("Preparing…") : QStringLiteral("Save to App Store"));
    m_save->setEnabled(store.canSave());
    // Holds the reason the text cannot be saved, if there is one. It serves as tooltip and as a
    // visible note, because a disabled button alone would not explain itself.
    const std::optional<QString> blocked = store.saveBlocked();
    m_save->setToolTip(blocked ? *blocked
                               : QStringLiteral("Shows a before/after first. Nothing changes until you click Apply."));
    m_saveNote->setVisible(unsaved && blocked.has_value());
    m_saveNote->setText(blocked.value_or(QString()));
    const std::optional<ScreenError> &saveError = store.saveError();
    m_saveError->setVisible(saveError.has_value());
    // The label shows wording for the user, while the banner below receives the raw text together
    // with its occurrence. The post is repeated on each render as long as the error stands.
    m_saveError->setText(saveError ? UserFacingError::fromRaw(saveError->text).message() : QString());
    if (saveError)
        m_saveBanner.post(saveError->text, saveError->occurrence);

    // Editor.
    m_editorBox->setVisible(store.editing());
    // While the user types, both texts are already equal, so setText() is skipped and the cursor
    // stays where it is. They differ after a read, a revert or a clean-up.
    if (m_editor->text() != store.keywordField()) {
        // Without the blocker, setText() would emit textChanged and the store would take its own
        // text for a new edit.
        const QSignalBlocker quiet(m_editor);
        m_editor->setText(store.keywordField());
    }
    m_editorCaption->setText(
        connected ? QStringLiteral("Comma-separated, no spaces. Saved to App Store Connect only when you apply.")
                  : QStringLiteral("Comma-separated, no spaces. Find it in App Store Connect → your app → "
                                   "version page → Keywords."));

    // An empty ID stands for no staged change. Comparing IDs keeps one card alive across renders,
    // along with whatever state it holds, until a different change is staged.
    const QString stagedID = store.staged() ? store.staged()->id : QString();
    if (stagedID != m_cardID) {
        // Deleting the widget also removes it from the holder's layout, so the new card is the
        // only one there. Deleting null is harmless on the first pass.
        delete m_card;
        m_card = nullptr;
        m_cardID = stagedID;
        if (store.staged()) {
            // The card works on the store's own ChangeStore. That shared object is how the
            // metadata store notices that the user applied or reverted the change.
            m_card = new ChangeCard(*store.staged(), {}, store.state(), &m_store->changes(), m_cardHolder);
            m_cardHolder->layout()->addWidget(m_card);
        }
    }
    // A hidden widget takes no spacing in the column, so no gap is left when there is no card.
    m_cardHolder->setVisible(m_card != nullptr);

    // Checks.
    const std::optional<ScreenError> &error = store.error();
    m_checksError->setVisible(error.has_value());
    m_checksError->setText(error ? UserFacingError::fromRaw(error->text).message() : QString());
    if (error)
        m_banner.post(error->text, error->occurrence);
    m_reading->setVisible(!error && store.scanning());
    // Checks appear only after a finished read without an error, since findings on half-read
    // fields would be misleading.
    const bool list = !error && !store.scanning();
    m_checks->setVisible(list);
    // The rows are made again only when a check's outcome or text changed, not on every render.
    QStringList checksKey{QString::number(list)};
    // The key begins with the list flag, followed by each check's outcome and text, such as "1",
    // "0Some text". Hiding or showing the list therefore changes the key too, and a list that
    // comes back is always rebuilt.
    for (const MetadataBudgetChecks::Check &check : store.findings())
        checksKey << QString::number(check.ok) + check.text;
    const bool sameChecks = checksKey == m_checksKey;
    m_checksKey = checksKey;
    if (!sameChecks) {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here. Without that, old rows would stay on screen as children of m_checks.
        while (QLayoutItem *item = m_checkRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    // While the list is hidden the rows have been cleared and stay cleared; the next visible
    // render has a new key and builds them.
    if (list && !sameChecks) {
        const qreal size = Theme::metrics().font.footnote;
        for (const MetadataBudgetChecks::Check &check : store.findings()) {
            auto *row = new QWidget(m_checks);
            // Keeps the text readable from outside, so that checkTexts() need not search the row
            // for its label.
            row->setProperty("checkText", check.text);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(Theme::metrics().spacing.s);
            layout->addWidget(new SymbolView(check.ok ? Icon::CheckmarkCircleFill : Icon::ExclamationmarkCircleFill,
                                             12, check.ok ? Theme::success : Theme::warning, row),
                              0, Qt::AlignTop);
            auto *text = new ThemedLabel(check.text, Fonts::system(size), Theme::foreground, row);
            text->setWordWrap(true);
            layout->addWidget(text, 1);
            m_checkRows->addWidget(row);
        }
    }
    // The waste must amount to at least one character, and no earlier result may be showing. An
    // edit clears that result, so the button can return if new waste is typed.
    m_cleanupRow->setVisible(list && !store.freed() && goal[3] >= 1);
    // A negative value means that no part is draining. During the drain it is 3, and the button
    // stays disabled.
    m_cleanup->setEnabled(store.spill() < 0);
    m_freedRow->setVisible(list && store.freed().has_value());
    if (store.freed())
        m_freed->setText(QStringLiteral("Freed ") + QString::number(*store.freed()) +
                         (connected ? QStringLiteral(" characters. Save to apply it.")
                                    : QStringLiteral(" characters. Copy it into App Store Connect.")));
    // Copying is the way out only without a connection; a connected user saves the text from here
    // instead.
    m_copy->setVisible(!connected);
}

// Asks isHidden() and not isVisible(), so the answer depends on what render() decided for the list
// and not on whether the card's window is open. The two readers below do the same.
QStringList MetadataBudgetCard::checkTexts() const
{
    QStringList out;
    if (m_checks->isHidden())
        return out;
    for (int i = 0; i < m_checkRows->count(); ++i)
        if (QWidget *row = m_checkRows->itemAt(i)->widget())
            out.append(row->property("checkText").toString());
    return out;
}

QString MetadataBudgetCard::sourceText() const { return m_source->isHidden() ? QString() : m_source->text(); }

QString MetadataBudgetCard::saveNote() const { return m_saveNote->isHidden() ? QString() : m_saveNote->text(); }

} // namespace Orvane
