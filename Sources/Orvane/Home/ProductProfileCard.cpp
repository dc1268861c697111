/*
 * Shows the selected app's profile and rebuilds its whole body from the store whenever the store
 * reports a change. The store is a child of the card and does the loading; the card starts it when
 * first shown and keeps no copy of the profile. Buttons and the error's retry go back to the
 * store, whose next change brings the result through render().
 */
#include "Home/ProductProfileCard.h"

#include "Home/ProductProfileEditor.h"
#include "Home/ProductProfileStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/LayoutEmptying.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Stacks a small heading over a wrapped value that can be selected with the mouse. The block
// belongs to the given parent, so clearing the card's layout can discard it whole.
QWidget *labelled(const QString &label, const QString &value, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(new ThemedLabel(label, Fonts::system(11, QFont::Medium), Theme::muted, block));
    auto *text = new ThemedLabel(value, Fonts::system(12), Theme::secondary, block);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return block;
}

} // namespace

ProductProfileCard::ProductProfileCard(AppState &state, std::function<void()> onChange, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new ProductProfileStore(state, std::move(onChange), this))
{
    setObjectName(QStringLiteral("productProfileCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    layout->addWidget(new Panel(QStringLiteral("What your app does"), nullptr, false, m_body, this));
    // The layout installs itself on m_body. render() casts m_body->layout() back to QVBoxLayout
    // without a check, so the two must stay the same kind.
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->layout()->setSpacing(8);
    connect(m_store, &ProductProfileStore::changed, this, &ProductProfileCard::render);
    // Gives the card content before the first load, which waits for showEvent().
    render();
}

void ProductProfileCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on each show, but start() ignores calls after the first.
    m_store->start();
}

void ProductProfileCard::edit()
{
    auto *editor = new ProductProfileEditor(*m_store, this);
    // A new editor is made for each opening; without this attribute closed ones would pile up as
    // children of the card.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

// Clears the column and builds it again, so no widget made here may be kept in a member across
// calls.
void ProductProfileCard::render()
{
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    emptyLayout(column);
    // The retry may be run after the card is gone, hence the guarded pointer. It loads with false,
    // so unlike "Read Listing Again" it doesn't run the change callback.
    if (const std::optional<ScreenError> &error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                Async::detach(store->load(false));
        });

    const std::optional<ProductProfileStore::Profile> profile = m_store->current();
    // Loading is tested before the profile, so a reload covers a profile already held with two
    // placeholder rows.
    if (m_store->loading()) {
        SkeletonRows::Options rows;
        rows.count = 2;
        rows.label = QStringLiteral("Reading your listing");
        column->addWidget(new SkeletonRows(rows, m_body));
    } else if (profile) {
        auto *summary = new ThemedLabel(profile->summary,
                                        Fonts::system(13), Theme::foreground, m_body);
        summary->setWordWrap(true);
        column->addWidget(summary);
        const QString &mechanic = profile->coreMechanic;
        // An empty mechanic or term list is left out, so no heading stands without a value.
        if (!mechanic.isEmpty())
            column->addWidget(labelled(QStringLiteral("How it works"), mechanic, m_body));
        // Terms "chess" and "puzzle" become "chess · puzzle"; no terms give an empty string.
        const QString terms = profile->searchTerms.join(QStringLiteral(" \u00B7 "));
        if (!terms.isEmpty())
            column->addWidget(labelled(QStringLiteral("Competitor searches"), terms, m_body));
        column->addWidget(new ThemedLabel(
            m_store->confirmed() ? QStringLiteral("Edited by you. Competitors are matched against this.")
                                 : QStringLiteral("Written by AI from your listing. Correct anything that's wrong."),
            Fonts::system(11), Theme::secondary, m_body));
    } else {
        auto *caption = new ThemedLabel(
            QStringLiteral("Connect an AI in Settings \u2192 AI, or describe your app yourself, so "
                           "competitors are matched on what it does, not just its title."),
            Fonts::system(11), Theme::secondary, m_body);
        caption->setWordWrap(true);
        column->addWidget(caption);
    }

    auto *buttons = new QWidget(m_body);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The label follows the profile, not the loading state: a first load shows a disabled
    // "Describe My App".
    auto *edit = new HButton(profile ? QStringLiteral("Edit") : QStringLiteral("Describe My App"),
                             HButton::Kind::Secondary, buttons);
    edit->setObjectName(QStringLiteral("editProfile"));
    edit->setControlSize(ControlSize::Small);
    edit->setEnabled(!m_store->loading());
    connect(edit, &QAbstractButton::clicked, this, &ProductProfileCard::edit);
    row->addWidget(edit);
    auto *again = new AsyncButton(
        QStringLiteral("Read Listing Again"),
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            // Both branches must yield a task. The fallback lambda captures nothing, so its
            // coroutine doesn't depend on the lambda object staying alive.
            return store ? store->load(true) : []() -> QCoro::Task<> { co_return; }();
        },
        HButton::Kind::Ghost, buttons);
    again->setControlSize(ControlSize::Small);
    again->setEnabled(!m_store->loading());
    row->addWidget(again);
    row->addStretch(1);
    column->addWidget(buttons);
}

} // namespace Orvane
