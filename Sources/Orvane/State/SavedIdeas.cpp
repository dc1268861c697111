/*
 * Keeps the list of ideas in memory and in the defaults suite in step: save() builds a new list
 * and hands it to setIdeas(), the one place here that replaces and stores it.
 */
#include "State/SavedIdeas.h"

#include "State/StatePart.h"
#include "Storage/StoredForm.h"

#include <algorithm>

namespace Orvane {

namespace {

const QString savedIdeasKey = QStringLiteral("savedIdeas");

} // namespace

SavedIdeas::SavedIdeas(QObject *parent, std::shared_ptr<UserDefaults> defaults)
    : QObject(parent), m_defaults(std::move(defaults)), m_notifier(this, [this] { emit changed(); })
{
}

void SavedIdeas::setIdeas(QList<SavedIdea> ideas)
{
    if (StatePart::assign(m_ideas, std::move(ideas), m_notifier) && m_changed)
        m_changed();
    // Stored even when nothing differed; the comparison above decides only about the
    // announcements.
    StatePart::save(m_defaults.get(), savedIdeasKey, StoredForm::encodeList(m_ideas));
}

void SavedIdeas::save(SavedIdea idea)
{
    const QString keyword = idea.keyword.toLower();
    QList<SavedIdea> ideas = m_ideas;
    ideas.removeIf([&](const SavedIdea &kept) {
        return kept.keyword.toLower() == keyword && kept.country == idea.country;
    });
    // Replacing a kept idea stores the list twice, first without it and then with the new one in
    // front. The callback runs for both steps, while changed() is coalesced.
    setIdeas(ideas);
    ideas.prepend(std::move(idea));
    setIdeas(std::move(ideas));
}

bool SavedIdeas::isSaved(const QString &keyword, const QString &storefront) const
{
    const QString lower = keyword.toLower();
    return std::any_of(m_ideas.cbegin(), m_ideas.cend(), [&](const SavedIdea &idea) {
        return idea.keyword.toLower() == lower && idea.country == storefront;
    });
}

} // namespace Orvane
