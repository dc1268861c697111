#pragma once

#include "Competitors/CompetitorsTab.h"
#include "State/ChangeNotifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Orvane {

class AppState;
class UserDefaults;

// The competitors page: which tab shows, as the stored "competitorsTab" of the state's settings
// (so other screens open a tab by writing it), and the subtitle that goes with it.
class CompetitorsPageStore final : public QObject {
    Q_OBJECT

public:
    explicit CompetitorsPageStore(AppState &state, QObject *parent = nullptr);

    CompetitorsTab tab() const;
    void setTab(CompetitorsTab tab);
    QString subtitle() const;

    // The page came on screen: a stored "Changes" becomes the watch list.
    void appeared();

    static QString subtitle(CompetitorsTab tab, const QString &storefront,
                            const std::optional<QString> &appName);

signals:
    void changed();

private:
    QPointer<AppState> m_state;
    std::shared_ptr<UserDefaults> m_defaults;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
