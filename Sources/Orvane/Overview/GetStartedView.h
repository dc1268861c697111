#pragma once

#include "State/AppState.h"
#include "Kit/ErrorToastCenter.h"
#include "Overview/AddAppStore.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QStackedLayout;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class HButton;
class HField;
class ThemedLabel;

// Adds one of the user's own apps by its App Store link or id (the connected account must own
// it), or hands the typed text to the App Store search; lists the saved apps to pick from.
class AddAppPanel final : public QWidget {
    Q_OBJECT

public:
    explicit AddAppPanel(AppState &state, QWidget *parent = nullptr);

    static QString notALinkMessage()
    {
        return QStringLiteral("That doesn't look like an App Store link or app ID. Use “Search by name” to find it.");
    }

    bool busy() const { return m_store->busy(); }
    std::optional<QString> error() const;
    HField *field() const { return m_field; }
    AsyncButton *addButton() const { return m_add; }
    HButton *searchButton() const { return m_search; }
    QList<QAbstractButton *> appButtons() const { return m_appButtons; }

    // Ends when the add has ended; a failure is shown, never thrown.
    Completion<> add();
    void searchByName();

private:
    void render();

    QPointer<AppState> m_state;
    AddAppStore *m_store;
    // The failure last posted as a toast, so a redraw does not post it again.
    std::optional<std::uint64_t> m_postedOccurrence;
    ErrorBanner m_banner{ErrorWording::Reading};
    HField *m_field;
    AsyncButton *m_add;
    HButton *m_search;
    QWidget *m_looking;
    ThemedLabel *m_errorLabel;
    QVBoxLayout *m_apps;
    QList<QAbstractButton *> m_appButtons;
};

// The greeting of a user without a selected app: a goal picker, or the add-app page while an
// app is being added or the stored goal is "app".
class GetStartedView final : public QWidget {
    Q_OBJECT

public:
    enum class Mode { Picker, AddApp };

    explicit GetStartedView(AppState &state, QWidget *parent = nullptr);

    Mode mode() const;
    QString goal() const;
    // The card's action after storing its id as the goal: "app", "idea" or "research".
    void choose(const QString &goal);
    void exploreOtherOptions();

    AddAppPanel *addPanel() const { return m_addPanel; }
    QList<QAbstractButton *> cards() const { return m_cards; }

private:
    void render();

    QPointer<AppState> m_state;
    QStackedLayout *m_stack;
    QWidget *m_picker;
    QWidget *m_addPage;
    AddAppPanel *m_addPanel = nullptr;
    QVBoxLayout *m_addColumn;
    QList<QAbstractButton *> m_cards;
};

} // namespace Orvane
