/*
 * Shows what the app is understood to do and lets the user correct it or have the listing read
 * again. The widgets are built once in the constructor; render() then shows, hides and fills them
 * from the store at each changed signal. Showing the card starts the store, and the editor works
 * on that same store, so its edits come back by the same path.
 */
#include "ProductProfile/ProductProfileCard.h"

#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "ProductProfile/ProductProfileEditor.h"
#include "ProductProfile/ProductProfileStore.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Builds a small heading above an empty, selectable text. The block is returned so that heading
// and text can be hidden together, while valueLabel receives the inner text for render() to fill.
QWidget *labelled(const QString &label, ThemedLabel *&valueLabel, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.hair);
    column->addWidget(new ThemedLabel(
        label, Fonts::system(Theme::metrics().font.caption, QFont::Medium), Theme::muted, block));
    auto *text = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote),
                                 Theme::secondary, block);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    valueLabel = text;
    return block;
}

} // namespace

// The change callback is handed on to the store; the card itself never calls it. Everything in the
// body is created here, so render() can rely on each pointer.
ProductProfileCard::ProductProfileCard(AppState &state, std::function<void()> onChange, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new ProductProfileStore(state, std::move(onChange), this))
{
    setObjectName(QStringLiteral("productProfileCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    layout->addWidget(new Panel(QStringLiteral("What your app does"), nullptr, false, m_body, this));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.m);

    SkeletonRows::Options rows;
    rows.count = 2;
    rows.label = QStringLiteral("Reading your listing");
    m_loading = new SkeletonRows(rows, m_body);
    column->addWidget(m_loading);
    m_summary = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.body),
                                Theme::foreground, m_body);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);
    m_mechanic = labelled(QStringLiteral("How it works"), m_mechanicText, m_body);
    column->addWidget(m_mechanic);
    m_terms = labelled(QStringLiteral("Competitor searches"), m_termsText, m_body);
    column->addWidget(m_terms);
    m_origin = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption),
                               Theme::secondary, m_body);
    column->addWidget(m_origin);
    // One label serves two purposes: the hint when there is no profile, and the store's note when
    // there is one.
    m_caption = new ThemedLabel(
        QString(),
        Fonts::system(Theme::metrics().font.caption), Theme::secondary, m_body);
    m_caption->setWordWrap(true);
    column->addWidget(m_caption);

    auto *buttons = new QWidget(m_body);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    m_edit = new HButton(QString(), HButton::Kind::Secondary, buttons);
    m_edit->setObjectName(QStringLiteral("editProfile"));
    m_edit->setControlSize(ControlSize::Small);
    connect(m_edit, &QAbstractButton::clicked, this, &ProductProfileCard::edit);
    row->addWidget(m_edit);
    // The button passes true to load(), whereas the banner's retry passes false. The QPointer
    // covers a click handled after the store is gone, which then ends at once.
    m_again = new AsyncButton(
        QStringLiteral("Read Listing Again"),
        [store = QPointer(m_store)] { return store ? store->load(true) : Completion<>::done(); },
        HButton::Kind::Ghost, buttons);
    m_again->setControlSize(ControlSize::Small);
    row->addWidget(m_again);
    row->addStretch(1);
    column->addWidget(buttons);

    // The first render() comes last because it touches all the widgets above, and it gives the
    // edit button its title.
    connect(m_store, &ProductProfileStore::changed, this, &ProductProfileCard::render);
    render();
}

// Runs at each show event, not just the first, so start() is called again whenever the card
// reappears. The constructor itself reads nothing.
void ProductProfileCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->start();
}

// The editor deletes itself on closing. Without that attribute each click would leave another
// hidden child behind until the card is destroyed.
void ProductProfileCard::edit()
{
    auto *editor = new ProductProfileEditor(*m_store, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

void ProductProfileCard::render()
{
    // An error goes to the banner and does not end the render, so a profile the store still has
    // remains on the card. The retry may be called after the card is gone, hence the guarded
    // pointer.
    if (const std::optional<ScreenError> &error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load(false);
        });

    const std::optional<ProductProfileStore::Profile> profile = m_store->current();
    const bool loading = m_store->loading();
    // True only with a profile, so the conditions that start with `shown &&` may dereference it.
    const bool shown = !loading && profile;
    m_loading->setVisible(loading);
    m_summary->setVisible(shown);
    m_mechanic->setVisible(shown && !profile->coreMechanic.isEmpty());
    // Two terms such as "habit tracker" and "daily planner" become "habit tracker · daily
    // planner". No terms give an empty string, which hides the whole block with its heading.
    const QString terms = profile ? profile->searchTerms.join(QStringLiteral(" \u00B7 ")) : QString();
    m_terms->setVisible(shown && !terms.isEmpty());
    m_origin->setVisible(shown);
    const std::optional<QString> note = m_store->note();
    // Hidden while loading, and also for a profile without a note. When there is neither a profile
    // nor a load under way it shows the hint, even if the store has a note, because the note is
    // written only when a profile is shown.
    m_caption->setVisible(!loading && (!profile || note));
    if (shown && note)
        m_caption->setText(*note);
    // During a load the labels keep their old texts but are hidden, so nothing needs clearing.
    if (shown) {
        m_summary->setText(profile->summary);
        m_mechanicText->setText(profile->coreMechanic);
        m_termsText->setText(terms);
        // The origin line tells the user's own wording from generated text, going by the store's
        // confirmed().
        m_origin->setText(m_store->confirmed()
                              ? QStringLiteral("Edited by you. Competitors are matched against this.")
                              : QStringLiteral("Written by AI from your listing. Correct anything that's wrong."));
    }
    if (!profile)
        m_caption->setText(QStringLiteral("Connect an AI in Settings \u2192 AI, or describe your app "
                                          "yourself, so competitors are matched on what it does, "
                                          "not just its title."));
    // The button stays useful without a profile, since the same editor is where the user describes
    // the app. Both buttons remain visible during a load but cannot be pressed.
    m_edit->setText(profile ? QStringLiteral("Edit") : QStringLiteral("Describe My App"));
    m_edit->setEnabled(!loading);
    m_again->setEnabled(!loading);
}

} // namespace Orvane
