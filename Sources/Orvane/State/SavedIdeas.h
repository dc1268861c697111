#pragma once

#include "State/Models/SavedIdea.h"
#include "Storage/UserDefaults.h"
#include "State/ChangeNotifier.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Orvane {

// The app ideas one state keeps, newest first, saved in its suite under "savedIdeas". Emits
// `changed()` once per event-loop turn, only when the list differs. Main thread only.
class SavedIdeas final : public QObject {
    Q_OBJECT

public:
    SavedIdeas(QObject *parent, std::shared_ptr<UserDefaults> defaults);

    const QList<SavedIdea> &ideas() const { return m_ideas; }
    // Saved under "savedIdeas".
    void setIdeas(QList<SavedIdea> ideas);
    // Puts the idea first, in place of any idea of the same keyword (in any case) and country.
    void save(SavedIdea idea);
    // Whether the keyword (in any case) is kept for the storefront.
    bool isSaved(const QString &keyword, const QString &storefront) const;

    // Called after a write that differed.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

signals:
    void changed();

private:
    // The owning state reads the stored list into it at creation, before anyone listens.
    friend class AppState;

    std::shared_ptr<UserDefaults> m_defaults;
    ChangeNotifier m_notifier;
    std::function<void()> m_changed;
    QList<SavedIdea> m_ideas;
};

} // namespace Orvane
