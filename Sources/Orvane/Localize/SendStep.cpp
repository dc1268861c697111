/*
 * Builds the page that sends finished translations and keeps it in step with the store. The
 * constructor makes the notice and the loading, ready, proposals and empty panels once; refresh()
 * then works out a new LocalizeSummary and decides which of them show and what they hold. Ready
 * lines and approval cards are remade only when a remembered key (m_readyKey, m_cardIDs) differs,
 * so a refresh that changes nothing leaves them standing. Presses go out through m_modal, and
 * their effect appears here at the next refresh().
 */
#include "Localize/SendStep.h"

#include "AppWidgets/ViewParts.h"
#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppIcon.h"
#include "Kit/AsyncButton.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/InlineEmpty.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Localize/LocalizeStepParts.h"
#include "Localize/LocalizeView.h"
#include "Localize/TranslationEditor.h"
#include "State/AppState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;
using namespace LocalizeStepParts;

// Panel visibility, the count on the prepare button and the tag's text are not settled here, so
// refresh() must run once before the page makes sense.
SendStep::SendStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.xl);
    m_notice = new NoticeBanner(Icon::InfoCircle,
                                QStringLiteral("Connect App Store Connect in Integrations to send from here. You can also "
                                               "copy each listing and paste it into App Store Connect."),
                                Theme::secondary, this);
    layout->addWidget(m_notice);
    SkeletonRows::Options loading{3, false, 2, QStringLiteral("Loading translations"), {180, 140, 210, 160, 120, 190}};
    m_loading = new Panel(std::nullopt, nullptr, false, new SkeletonRows(loading), this);
    layout->addWidget(m_loading);

    auto *ready = new QWidget;
    auto *readyColumn = new QVBoxLayout(ready);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(0);
    m_readyLines = new QVBoxLayout;
    m_readyLines->setSpacing(0);
    readyColumn->addLayout(m_readyLines);
    readyColumn->addSpacing(metrics.spacing.l);
    auto *footer = new QHBoxLayout;
    footer->addWidget(text(QStringLiteral("Next, you'll approve each change before anything is written."),
                           TextRole::caption, Theme::muted, ready));
    footer->addStretch(1);
    m_prepare = new AsyncButton(QString(), [this]() -> QCoro::Task<> {
        // Worked out at the press rather than taken from m_ready, which is only as new as the last
        // refresh(). The list is a local of the coroutine, so it stays alive across the co_await
        // below.
        const QStringList locales = LocalizeSummary::of(m_modal.store()).readyToSend;
        QCoro::Task<> approving = m_modal.addOrApprove(locales);
        co_await approving;
    }, HButton::Kind::Primary, ready);
    footer->addWidget(m_prepare);
    readyColumn->addLayout(footer);
    // Starts with an empty text, so the first refresh() finds a mismatch even for "0 checked" and
    // puts a real tag in its place.
    m_readyTag = new SourceTag(QString(), this);
    m_readyPanel = new Panel(QStringLiteral("Ready to send"), m_readyTag, false, ready, this);
    layout->addWidget(m_readyPanel);

    auto *cards = new QWidget;
    m_cardList = new QVBoxLayout(cards);
    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(metrics.spacing.l);
    auto *proposals = new Panel(QStringLiteral("Waiting for your approval"), new SourceTag(QStringLiteral("One per language")),
                                false, cards, this);
    m_proposals = proposals;
    // refresh() rewrites the title, so its label is kept here; m_proposals is a plain QWidget and
    // could not give it back.
    m_proposalsTitle = proposals->titleLabel();
    layout->addWidget(m_proposals);

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(metrics.spacing.l);
    emptyColumn->addWidget(new InlineEmpty(Icon::ArrowUpCircle, QStringLiteral("Nothing to send yet"),
                                           QStringLiteral("Check a translation in the Translate step first."), Theme::accent,
                                           empty));
    m_goTranslate = new HButton(QStringLiteral("Go to Translate"), HButton::Kind::Primary, empty);
    connect(m_goTranslate, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Translate); });
    emptyColumn->addWidget(m_goTranslate, 0, Qt::AlignLeft);
    m_empty = new Panel(std::nullopt, nullptr, false, empty, this);
    layout->addWidget(m_empty);
}

HButton *SendStep::copyButton(const QString &locale) const
{
    // Holds only the lines now laid out: refresh() empties the map together with the lines, so a
    // language that is no longer ready gives null rather than a button on its way out.
    const auto found = m_copyButtons.find(locale);
    return found == m_copyButtons.end() ? nullptr : found->second;
}

// isHidden() looks at the panel's own flag, while isVisible() also needs every parent on screen.
// The title is therefore returned even when the step itself is not showing, and is empty only when
// refresh() hid the panel.
QString SendStep::proposalsTitle() const { return m_proposals->isVisible() || !m_proposals->isHidden() ? m_proposalsTitle->text() : QString(); }

std::vector<ChangeCard *> SendStep::cards() const
{
    std::vector<ChangeCard *> out;
    // A QPointer turns null when its card is destroyed, so cards that went away by themselves are
    // skipped.
    for (const QPointer<ChangeCard> &card : m_cards)
        if (card)
            out.push_back(card);
    return out;
}

// Both answers come from the widget's own hidden flag, so they hold even while the step is off
// screen.
bool SendStep::showsNotice() const { return !m_notice->isHidden(); }
bool SendStep::showsEmpty() const { return !m_empty->isHidden(); }

void SendStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    const LocalizeSummary summary = LocalizeSummary::of(store, m_modal.changes());
    m_notice->setVisible(!store.ascConnected());
    // Only a first load counts. With no rows yet the skeleton stands alone under the notice; a
    // reload with, say, five rows already there keeps the panels as they are.
    const bool loading = store.loading() && store.rows().empty();
    m_loading->setVisible(loading);
    m_ready = summary.readyToSend;
    m_readyPanel->setVisible(!loading && !m_ready.isEmpty());
    m_proposals->setVisible(!loading && !store.staged().empty());
    // The exact opposite of the two panels above once loading is over: with nothing ready and
    // nothing staged this one shows, otherwise at least one of the others does.
    m_empty->setVisible(!loading && m_ready.isEmpty() && store.staged().empty());
    m_goTranslate->setEnabled(!m_modal.languageCodes().isEmpty());

    // The ready lines are made again only when a line's language or name changed.
    QStringList readyKey;
    // Three entries go in for each language: its code, its shown name and its listing name. Two
    // ready languages give six entries, and a change of order among them counts as a change too.
    for (const QString &code : m_ready)
        if (const LocDraftRow *row = store.row(code))
            readyKey << row->locale << store.name(row->locale) << row->value(LocalizationRules::Field::Name);
    const bool sameLines = readyKey == m_readyKey;
    m_readyKey = readyKey;
    if (!sameLines) {
        ViewParts::clearLater(m_readyLines);
        // The map holds bare pointers to buttons inside the lines just cleared, so it has to be
        // emptied at the same moment.
        m_copyButtons.clear();
    }
    const auto &metrics = Theme::metrics();
    // With sameLines true the loop ends before its first turn, and the old lines stay.
    for (int i = 0; i < m_ready.size() && !sameLines; ++i) {
        const LocDraftRow *row = store.row(m_ready[i]);
        if (!row)
            continue;
        auto *line = new QWidget(m_readyPanel);
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, metrics.spacing.m, 0, metrics.spacing.m);
        lineRow->setSpacing(metrics.spacing.m);
        lineRow->addWidget(new SymbolView(Icon::CheckmarkCircleFill, 14, Theme::success, line));
        lineRow->addWidget(text(store.name(row->locale), TextRole::body, Theme::foreground, line, QFont::Medium));
        auto *name = text(row->value(LocalizationRules::Field::Name), TextRole::body, Theme::secondary, line);
        name->setMaximumLines(1);
        lineRow->addWidget(name, 1);
        auto *copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Ghost, line);
        copy->setSymbol(Icon::DocOnDoc);
        const QString locale = row->locale;
        // The row is looked up again at the click. The key above covers only the listing name, so
        // other fields can change without the line being remade; holding on to the row from this
        // refresh could copy old text or outlive it. If the row has gone, the click does nothing.
        connect(copy, &QAbstractButton::clicked, this, [this, locale] {
            if (const LocDraftRow *current = m_modal.store().row(locale))
                m_modal.copy(*current);
        });
        lineRow->addWidget(copy);
        m_copyButtons[locale] = copy;
        m_readyLines->addWidget(line);
        // A divider follows each line but the last ready language's. The namespace is spelled out
        // because the local variable named line hides the function.
        if (row->locale != m_ready.last())
            m_readyLines->addWidget(LocalizeStepParts::line(m_readyPanel));
    }
    if (auto *tag = qobject_cast<SourceTag *>(m_readyTag)) {
        // The tag's text is fixed when made; a new count makes a new tag in its place.
        if (tag->text() != QStringLiteral("%1 checked").arg(m_ready.size())) {
            auto *fresh = new SourceTag(QStringLiteral("%1 checked").arg(m_ready.size()), tag->parentWidget());
            // replaceWidget() hands back the old layout item, which the caller owns and must
            // delete. It leaves the old tag itself alive, so that is deleted separately below.
            if (QLayout *holder = tag->parentWidget()->layout())
                if (QLayoutItem *swapped = holder->replaceWidget(tag, fresh))
                    delete swapped;
            tag->deleteLater();
            m_readyTag = fresh;
        }
    }
    // Uses the same m_ready as the tag and the lines, so the three agree on the count until the
    // next refresh().
    m_prepare->setText(QStringLiteral("Prepare %1 for approval").arg(m_ready.size()));
    // Another language on its way to approval (from its editor, say) leaves this press free:
    // the store prepares only the languages not already on their way.
    m_prepare->setEnabled(store.ascConnected() && !store.running() && !store.hasUnsavedEdits());
    // Follows this button's own task, not the store, so approvals started elsewhere do not make it
    // look busy.
    m_prepare->setLoading(m_prepare->isRunning());

    m_proposalsTitle->setText(Rules::titleText(Rules::proposalsTitle(store, m_modal.changes())));
    QStringList ids;
    for (const StagedChange &change : store.staged())
        ids.append(change.id);
    // Compares ids in order. A change that keeps its id keeps its card; adding, removing or
    // reordering one remakes the whole list.
    if (ids != m_cardIDs) {
        for (const QPointer<ChangeCard> &card : m_cards)
            if (card) {
                // Hidden at once, because deleteLater() waits for the event loop and the old cards
                // would otherwise stand beside the new ones. The wait also matters if a press
                // inside a card is what led here.
                card->hide();
                card->deleteLater();
            }
        m_cards.clear();
        for (const StagedChange &change : store.staged()) {
            auto *card = new ChangeCard(change, {}, m_modal.state(), m_modal.changes(), m_proposals);
            m_cardList->addWidget(card);
            m_cards.emplace_back(card);
        }
        m_cardIDs = ids;
    }
}

} // namespace Orvane
