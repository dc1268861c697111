/*
 * Shows the saved ideas as a column of rows, or an empty state when there are none. The
 * constructor builds both containers once, and render() switches between them and fills the rows
 * from the shared SavedIdeas list. Editing a note or removing an idea changes a copy of that list
 * and hands it back with setIdeas(), and the changed signal leads back into render(). Rows are
 * rebuilt only when the sequence of ids differs from the one last drawn.
 */
#include "Opportunities/SavedIdeasView.h"

#include "AppWidgets/PageTabs.h"
#include "AppWidgets/ScreenText.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "AppWidgets/VolumeCell.h"
#include "Competitors/CompetitorChangesView.h"
#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/LoadFailed.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ToastHost.h"
#include "Opportunities/OpportunityParts.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

namespace Orvane {

using namespace ScreenText;

using namespace ViewParts;
using namespace OpportunityParts;

SavedIdeasView::SavedIdeasView(AppState &state, ValidateAction validate, QWidget *parent)
    : PageScroll(0, Backdrop::Page, parent), m_state(&state), m_validate(std::move(validate))
{
    setObjectName(QStringLiteral("savedIdeas"));
    m_empty = scoutEmpty(Icon::Bookmark, QStringLiteral("No saved ideas"),
                         QStringLiteral("Save niches or validated ideas to compare them later."), body());
    column()->addWidget(m_empty);
    m_rows = box(body(), false, 0);
    column()->addWidget(m_rows);
    column()->addStretch(1);
    // Both containers must exist before this point, since render() uses them unchecked. The direct
    // call below draws the ideas already held, without waiting for a signal.
    connect(&state.ideas(), &SavedIdeas::changed, this, &SavedIdeasView::render);
    render();
}

void SavedIdeasView::render()
{
    if (!m_state)
        return;
    const QList<SavedIdea> ideas = m_state->ideas().ideas();
    m_empty->setVisible(ideas.isEmpty());
    m_rows->setVisible(!ideas.isEmpty());
    // The comparison covers order as well as membership: going from [A, B] to [B] or to [B, A]
    // rebuilds, while new text under the same ids does not. On a first run with no ideas, both
    // lists are empty and it returns with nothing to build.
    QList<QUuid> ids;
    for (const SavedIdea &idea : ideas)
        ids.append(idea.id);
    // A note edit writes the list back; the rows stay so the field keeps its focus.
    if (ids == m_shownIDs)
        return;
    m_shownIDs = ids;
    clear(m_rows->layout());
    // Read once so that the ages in all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const SavedIdea &idea : ideas) {
        QWidget *row = box(m_rows, true, metrics().spacing.l);
        row->setContentsMargins(0, metrics().spacing.l, 0, metrics().spacing.l);
        ThemedLabel *score =
            textLabel(integerText(idea.score), TextRole::title, Theme::foreground, row, QFont::DemiBold);
        // A fixed width makes the text beside it start at the same x in each row, whether the
        // score has one digit or three.
        score->setFixedWidth(44);
        score->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        boxLayout(row)->addWidget(score, 0, Qt::AlignTop);
        QWidget *middle = box(row, false, Theme::metrics().spacing.tight);
        QWidget *title = box(middle, true, metrics().spacing.s);
        boxLayout(title)->addWidget(
            textLabel(idea.keyword, TextRole::callout, Theme::foreground, title, QFont::DemiBold));
        // An invalid date is passed on as nullopt, so Format::relative gets no date instead of a
        // bad one.
        boxLayout(title)->addWidget(
            textLabel(Storefronts::flag(idea.country) + QStringLiteral(" · saved ") +
                          Format::relative(idea.saved.isValid() ? std::optional(idea.saved) : std::nullopt, now),
                      TextRole::caption, Theme::muted, title));
        boxLayout(title)->addStretch(1);
        boxLayout(middle)->addWidget(title);
        boxLayout(middle)->addWidget(textLabel(idea.summary, TextRole::body, Theme::secondary, middle));
        auto *note = new HField({}, middle);
        note->setPlaceholderText(QStringLiteral("Notes"));
        // Filled before the signal is connected, so loading the stored note does not trigger a
        // write.
        note->setText(idea.note);
        // Captures the id, not a position or the loop's copy, and reads the list afresh on each
        // edit, so changes made since the row was built are kept.
        connect(note, &HField::textChanged, this, [state = m_state, id = idea.id](const QString &text) {
            if (!state)
                return;
            QList<SavedIdea> edited = state->ideas().ideas();
            for (SavedIdea &each : edited) {
                if (each.id == id)
                    each.note = text;
            }
            state->ideas().setIdeas(edited);
        });
        boxLayout(middle)->addWidget(note);
        // The stretch of 1 gives the spare width to the text and keeps the buttons at the right
        // edge.
        boxLayout(row)->addWidget(middle, 1);
        auto *validate = new HButton(QStringLiteral("Validate"), HButton::Kind::Secondary, row);
        validate->setControlSize(ControlSize::Small);
        connect(validate, &QAbstractButton::clicked, this, [this, keyword = idea.keyword] {
            // Calling an empty std::function throws, so a view built without an action ignores the
            // click.
            if (m_validate)
                m_validate(keyword);
        });
        auto *remove = new HButton(Icon::Trash, HButton::Kind::Danger, row);
        remove->setToolTip(QStringLiteral("Remove saved idea"));
        remove->setAccessibleName(QStringLiteral("Remove ") + idea.keyword);
        connect(remove, &QAbstractButton::clicked, this, [state = m_state, id = idea.id] {
            if (!state)
                return;
            QList<SavedIdea> kept = state->ideas().ideas();
            // Matches by id, so another idea with the same keyword stays.
            kept.removeIf([&](const SavedIdea &each) { return each.id == id; });
            state->ideas().setIdeas(kept);
        });
        boxLayout(row)->addWidget(validate, 0, Qt::AlignTop);
        boxLayout(row)->addWidget(remove, 0, Qt::AlignTop);
        boxLayout(m_rows)->addWidget(row);
        boxLayout(m_rows)->addWidget(new SettingDivider(m_rows));
    }
}

} // namespace Orvane
