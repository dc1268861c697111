/*
 * Draws the listing research of one app and lets the user start or cancel it, while
 * SuggestionsStore holds the results. A change in the store leads to render(), which shows either
 * the progress or error slot, or the results, and a slot is built again only when its key changes.
 * Research is requested when the panel is shown, and again while it is visible if autoKey()
 * changes. Locale edits go to the store first, and the panel redraws on its changed signal.
 */
#include "Optimize/MetadataSuggestionsPanel.h"

#include "Errors/UserFacingError.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/LoadingLine.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/SourceTag.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Optimize/OptimizeParts.h"
#include "Optimize/TargetingIdeasView.h"
#include "State/AppState.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace Orvane {

using namespace OptimizeParts;

namespace {

// One gap term: the word and how many compared apps use it; a click opens keyword research.
class GapChip final : public QToolButton {
public:
    GapChip(const QString &term, std::int64_t count, int of, QWidget *parent) : QToolButton(parent)
    {
        // The button text carries both parts, joined by two spaces, and paintEvent() and
        // sizeHint() split it there again, so a new separator has to be changed in all three
        // places.
        setText(term + QStringLiteral("  ") + QString::number(count));
        setFont(textFont(TextRole::footnote));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Used by %1 of %2 apps. Click to check its difficulty.").arg(count).arg(of));
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(Theme::accentSubtle));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // Searching from the end keeps a term whole even if it holds two spaces itself, because
        // the count has none. With "photo editor" and a count of 3 the split is 12: the first 12
        // characters are the term and the count starts at 14.
        const int split = text().lastIndexOf(QStringLiteral("  "));
        const QString term = text().left(split), count = text().mid(split + 2);
        const QFontMetrics metrics(font());
        const int x = Theme::metrics().spacing.m;
        painter.setFont(font());
        painter.setPen(theme.color(Theme::foreground));
        painter.drawText(QRect(x, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, term);
        painter.setPen(theme.color(Theme::accent));
        // The count starts after the measured term plus the xs gap. The rectangle runs past the
        // right edge, but the text is left-aligned and painting is clipped to the widget, so only
        // its start matters.
        painter.drawText(QRect(x + metrics.horizontalAdvance(term) + Theme::metrics().spacing.xs, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, count);
    }
    // Adds up the pieces paintEvent() lays out: margin m, term, gap xs, count, margin m. The two
    // must change together, or the count is cut off or sits off balance. The height leaves 3
    // pixels above and below the font.
    QSize sizeHint() const override
    {
        const int split = text().lastIndexOf(QStringLiteral("  "));
        const QFontMetrics metrics(font());
        const auto &space = Theme::metrics().spacing;
        return QSize(metrics.horizontalAdvance(text().left(split)) + space.xs +
                         metrics.horizontalAdvance(text().mid(split + 2)) + 2 * space.m,
                     metrics.height() + 2 * 3);
    }
};

} // namespace

// The fixed widgets and slots are made once here; render() later changes only texts, visibility
// and slot contents, so they must all exist before the call at the end. With a null state the
// store is still made, but nothing follows the storefront or account.
MetadataSuggestionsPanel::MetadataSuggestionsPanel(AppState *state, SavedApp app, ErrorToastCenter &toasts,
                                                   QWidget *parent)
    : QWidget(parent), m_store(new SuggestionsStore(state, std::move(app), this)), m_toasts(toasts), m_banner(toasts)
{
    setObjectName(QStringLiteral("metadataSuggestions"));
    const auto &space = Theme::metrics().spacing;
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(space.l);
    m_loading = new Slot(body);
    bodyColumn->addWidget(m_loading);

    m_content = new QWidget(body);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space.l);
    auto *controls = new QWidget(m_content);
    auto *controlLine = new QHBoxLayout(controls);
    controlLine->setContentsMargins(0, 0, 0, 0);
    controlLine->setSpacing(space.m);
    m_locale = new QLineEdit(controls);
    m_locale->setPlaceholderText(QStringLiteral("Listing locale (e.g. en-US, ja)"));
    m_locale->setFixedWidth(210);
    m_improve = new HButton(QStringLiteral("Improve my ASO"), HButton::Kind::Primary, controls);
    controlLine->addWidget(m_locale);
    controlLine->addWidget(m_improve);
    controlLine->addStretch(1);
    column->addWidget(controls);
    // textEdited fires for the user's typing only, not for setText(), so the text render() puts
    // into the field is not sent back to the store.
    connect(m_locale, &QLineEdit::textEdited, this, [this](const QString &text) { m_store->setListingLocale(text); });
    connect(m_improve, &QAbstractButton::clicked, this, [this] { m_store->startResearch(); });
    m_storefrontLine = textLabel(QString(), TextRole::caption, Theme::muted, m_content, QFont::Normal, TextFlow::Wrap);
    m_cancelledLine =
        textLabel(QStringLiteral("Research cancelled. Previous results remain available; refresh before staging."),
                  TextRole::footnote, Theme::foreground, m_content, QFont::Normal, TextFlow::Wrap);
    m_researchedLine = textLabel(QString(), TextRole::caption, Theme::muted, m_content, QFont::Normal, TextFlow::Wrap);
    m_dataLine = textLabel(QString(), TextRole::caption, Theme::muted, m_content, QFont::Normal, TextFlow::Wrap);
    for (QWidget *line : {static_cast<QWidget *>(m_storefrontLine), static_cast<QWidget *>(m_cancelledLine),
                          static_cast<QWidget *>(m_researchedLine), static_cast<QWidget *>(m_dataLine)})
        column->addWidget(line);
    // The order of this list is the order on screen. It holds pointers to the members, so the loop
    // can both set each member and add its slot.
    for (Slot **slot : {&m_basis, &m_targetingSlot, &m_guidance, &m_gaps}) {
        *slot = new Slot(m_content);
        column->addWidget(*slot);
    }
    bodyColumn->addWidget(m_content);

    auto *panel = new Panel(QStringLiteral("Improve my ASO"), new SourceTag(QStringLiteral("Suggestions to test")),
                            false, body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    outer->addStretch(1);

    connect(m_store, &SuggestionsStore::changed, this, &MetadataSuggestionsPanel::render);
    if (state) {
        // The automatic research runs again for another storefront or App Store Connect account.
        const auto follow = [this] {
            // Connections::changed may come without a new account revision, so the key decides
            // whether research is asked for again. A hidden panel skips this and catches up in
            // showEvent(), which asks in any case.
            if (isVisible() && autoKey() != m_lastAutoKey) {
                // Recorded before the start, so another signal with the same key does not ask a
                // second time.
                m_lastAutoKey = autoKey();
                m_store->autoStart();
            }
            // Redraws even without new research, because the storefront line and the targeting
            // identity are read from the store and state directly.
            render();
        };
        connect(&state->navigation(), &AppNavigation::storefrontChanged, this, follow);
        connect(&state->connections(), &Connections::changed, this, follow);
    }
    render();
}

MetadataSuggestionsPanel::~MetadataSuggestionsPanel()
{
    // The store is a child object, deleted by the base destructor after this class's members are
    // gone. Cutting the connections first keeps a late signal from running render() or the follow
    // handler on a half-destroyed panel. The state's objects can outlive the panel, so they are
    // disconnected too.
    m_store->disconnect(this);
    if (AppState *state = m_store->state()) {
        state->navigation().disconnect(this);
        state->connections().disconnect(this);
    }
}

// Names what automatic research depends on: app, storefront and account revision, for example
// "42|us|3". Without a state the revision counts as 0.
QString MetadataSuggestionsPanel::autoKey() const
{
    AppState *state = m_store->state();
    return QStringLiteral("%1|%2|%3")
        .arg(m_store->app().id)
        .arg(m_store->storefront())
        .arg(state ? state->connections().ascRevision() : 0);
}

void MetadataSuggestionsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window, and
    // must not ask for research again.
    if (event->spontaneous())
        return;
    // Remembering the key here stops the follow handler from asking again for the storefront and
    // account this show already covers.
    m_lastAutoKey = autoKey();
    m_store->autoStart();
}

// Can run at any time and any number of times: slots with an unchanged key keep their widgets, so
// repeated calls do not disturb an open fold or a targeting view. Loading wins over an error, and
// either one hides the results and ends the method early.
void MetadataSuggestionsPanel::render()
{
    const SuggestionsStore::Kept &kept = m_store->kept();
    const bool loading = m_store->loading();
    const std::optional<ScreenError> error = m_store->error();
    const auto &space = Theme::metrics().spacing;
    if (loading) {
        // The key is constant, so progress updates leave the Cancel button in place. m_cancel
        // becomes null by itself once the slot's content is deleted.
        m_loading->show(QStringLiteral("loading"), [this](QVBoxLayout *column) {
            auto *line = new LoadingLine(QString(), m_loading);
            line->setObjectName(QStringLiteral("progress"));
            column->addWidget(line);
            m_cancel = new HButton(QStringLiteral("Cancel research"), HButton::Kind::Secondary, m_loading);
            connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_store->cancelResearch(); });
            column->addWidget(m_cancel, 0, Qt::AlignLeft);
        });
        // The progress text is set outside the builder, since the builder runs only once per
        // loading phase while the text changes during it.
        if (auto *line = m_loading->findChild<LoadingLine *>(QStringLiteral("progress")))
            line->label()->setText(kept.progress);
    } else if (error) {
        // The raw text is the key, so the same error keeps its banner and button, and a different
        // one replaces them. Capturing error by reference works because show() runs the builder
        // before it returns.
        m_loading->show(QStringLiteral("error|") + error->text, [this, &error](QVBoxLayout *column) {
            column->addWidget(new NoticeBanner(Icon::XmarkOctagonFill, UserFacingError::fromRaw(error->text).message(),
                                               Theme::danger, m_loading));
            auto *retry = new HButton(QStringLiteral("Try Again"), HButton::Kind::Secondary, m_loading);
            connect(retry, &QAbstractButton::clicked, this, [this] { m_store->startResearch(); });
            column->addWidget(retry, 0, Qt::AlignLeft);
        });
        // The retry callback is handed to the banner and may be called later, so it holds a
        // guarded pointer and does nothing once the store is gone.
        QPointer<SuggestionsStore> store = m_store;
        m_banner.post(error->text, error->occurrence, [store] {
            if (store)
                store->startResearch();
        });
    } else {
        m_loading->clear();
    }
    m_content->setVisible(!loading && !error);
    // The lines and slots below keep their last contents while hidden, and are brought up to date
    // by the first render() after loading ends without an error.
    if (loading || error)
        return;

    // setText() moves the cursor to the end and drops the undo history, so it is called only when
    // the store's locale differs from what the field shows.
    if (m_locale->text() != kept.listingLocale)
        m_locale->setText(kept.listingLocale);
    m_improve->setEnabled(!loading);
    m_storefrontLine->setText(QStringLiteral("Storefront: ") + m_store->storefront() + QStringLiteral(" · Listing language: ") +
                              kept.listingLocale + QStringLiteral(". Research and drafting never write to App Store Connect."));
    m_cancelledLine->setVisible(kept.cancelled);
    m_researchedLine->setVisible(kept.researchedAt.has_value());
    // The empty fallback is never seen, as the line is hidden when there is no time; the data line
    // below works the same way.
    m_researchedLine->setText(QStringLiteral("Research requested at ") + kept.researchedAt.value_or(QString()) +
                              QStringLiteral(". Check supporting evidence and the current listing before approval."));
    m_dataLine->setVisible(kept.dataAsOf.has_value());
    m_dataLine->setText(QStringLiteral("Data current through ") + kept.dataAsOf.value_or(QString()));

    const ComparisonSet comparison = kept.comparison;
    const std::optional<QString> explanation = comparison.explanation();
    // The key joins everything the builder shows: basis line, category and explanation. A new
    // value shown in the builder has to be added to the key too, or its changes will not appear.
    m_basis->show(SuggestionsStore::basisLine(comparison) + comparison.category + explanation.value_or(QString()),
                  [&](QVBoxLayout *column) {
                      column->setSpacing(space.s);
                      auto *line = new QWidget(m_basis);
                      auto *layout = new QHBoxLayout(line);
                      layout->setContentsMargins(0, 0, 0, 0);
                      layout->setSpacing(space.s);
                      ThemedLabel *basis = textLabel(SuggestionsStore::basisLine(comparison), TextRole::footnote,
                                                     Theme::foreground, line, QFont::Medium, TextFlow::Wrap);
                      // Keeps the basis on one line beside the category tag.
                      basis->setWordWrap(false);
                      layout->addWidget(basis);
                      if (!comparison.category.isEmpty())
                          layout->addWidget(new SourceTag(comparison.category, line));
                      layout->addStretch(1);
                      column->addWidget(line);
                      if (explanation)
                          column->addWidget(textLabel(*explanation, TextRole::caption, Theme::secondary, m_basis,
                                                      QFont::Normal, TextFlow::Wrap));
                  });

    if (kept.targetingContext) {
        // The identity adds the research time to the app, storefront and account revision, so a
        // new research run gets a new view. Without a time it ends in a bar, as in "42|us|3|". A
        // change in kept.targeting alone does not rebuild the view.
        const QString identity = QStringLiteral("%1|%2|%3|%4")
                                     .arg(m_store->app().id)
                                     .arg(m_store->storefront())
                                     .arg(m_store->state() ? m_store->state()->connections().ascRevision() : 0)
                                     .arg(kept.researchedAt.value_or(QString()));
        m_targetingSlot->show(identity, [&](QVBoxLayout *column) {
            m_targeting = new TargetingIdeasView(m_store->state(), m_store->app().id, identity, kept.targeting,
                                                 *kept.targetingContext, m_toasts, m_targetingSlot);
            column->addWidget(m_targeting);
        });
    } else {
        // "none" has no bars, so it can't equal an identity. Switching to it deletes the targeting
        // view, and m_targeting turns null.
        m_targetingSlot->show(QStringLiteral("none"), [&](QVBoxLayout *column) {
            column->addWidget(
                textLabel(QStringLiteral("Targeting research unavailable: run research for the selected listing "
                                         "locale to see supported drafts."),
                          TextRole::caption, Theme::muted, m_targetingSlot, QFont::Normal, TextFlow::Wrap));
        });
    }

    // Emptied first, so that no old links are reported when there is no guidance.
    m_links.clear();
    if (kept.guidance) {
        const JSONValue guidance = *kept.guidance;
        m_links = SuggestionsStore::sourceLinks(guidance);
        // The whole serialized guidance is the key: any change in it rebuilds the fold, which then
        // starts closed, while equal guidance leaves the user's open fold alone.
        m_guidance->show(QString::fromUtf8(guidance.serialize()), [&](QVBoxLayout *column) {
            auto *fold = new Fold(QStringLiteral("Language, storefront and indexing guidance"), m_guidance);
            // A missing entry gives an empty label rather than stopping the build.
            for (const char *key : {"official", "distinction", "unknown"})
                fold->body()->addWidget(textLabel(guidance[key].string().value_or(QString()), TextRole::caption,
                                                  Theme::foreground, fold, QFont::Normal, TextFlow::Wrap));
            for (const QUrl &url : m_links) {
                auto *link = new HButton(QStringLiteral("Apple documentation"), HButton::Kind::Ghost, fold);
                link->setToolTip(url.toString());
                // The link is copied into the handler because m_links is filled anew on later
                // renders.
                connect(link, &QAbstractButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
                fold->body()->addWidget(link, 0, Qt::AlignLeft);
            }
            column->addWidget(fold);
        });
    } else {
        m_guidance->clear();
    }

    // Terms, counts and the number of compared apps all appear in the chips or captions, so all
    // are in the key, for example "photo=3;video=2|5".
    QStringList gapKey;
    for (const SuggestionsStore::GapTerm &gap : kept.gaps)
        gapKey.append(gap.term + QLatin1Char('=') + QString::number(gap.count));
    const int of = int(comparison.apps.size());
    m_gaps->show(gapKey.join(QLatin1Char(';')) + QStringLiteral("|%1").arg(of), [&](QVBoxLayout *column) {
        auto *fold = new Fold(QStringLiteral("Additional keyword research"), m_gaps);
        fold->body()->addWidget(new SettingDivider(fold));
        fold->body()->addWidget(textLabel(QStringLiteral("Words they use that you don't"), TextRole::footnote,
                                          Theme::foreground, fold, QFont::DemiBold, TextFlow::Wrap));
        if (kept.gaps.isEmpty()) {
            fold->body()->addWidget(
                textLabel(QStringLiteral("No gap terms supported by at least two competitors. This does not "
                                         "establish complete keyword coverage."),
                          TextRole::footnote, Theme::secondary, fold, QFont::Normal, TextFlow::Wrap));
        } else {
            auto *chips = new QWidget(fold);
            auto *flow = new FlowLayout(space.s, false, chips);
            for (const SuggestionsStore::GapTerm &gap : kept.gaps) {
                auto *chip = new GapChip(gap.term, gap.count, of, chips);
                // The term is copied, since the handler runs long after the loop and the store's
                // gap list may have changed by then.
                const QString term = gap.term;
                QPointer<SuggestionsStore> store = m_store;
                connect(chip, &QAbstractButton::clicked, this, [store, term] {
                    // Without a state there is no navigation to receive the request, so the click
                    // does nothing.
                    if (store && store->state())
                        store->state()->navigation().setKeywordRequest(term);
                });
                flow->addWidget(chip);
            }
            fold->body()->addWidget(chips);
            fold->body()->addWidget(
                textLabel(QStringLiteral("Number = how many of the %1 apps use the word. Click a word to "
                                         "check its difficulty.")
                              .arg(of),
                          TextRole::caption, Theme::muted, fold, QFont::Normal, TextFlow::Wrap));
        }
        column->addWidget(fold);
    });
}

QStringList MetadataSuggestionsPanel::shownTexts() const
{
    QStringList out;
    for (const QLabel *label : findChildren<QLabel *>()) {
        // isVisibleTo() asks whether a label would show if the panel did, so this works before the
        // panel is on screen. Labels in closed folds and hidden slots are left out, and so are the
        // gap chips, which are buttons and not labels.
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

} // namespace Orvane
