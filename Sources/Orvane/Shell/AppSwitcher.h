#pragma once

#include "Kit/HDropdown.h"
#include "Kit/HOption.h"
#include "State/Models/SavedApp.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include <QMessageBox>

namespace Orvane {

class AppState;

// The dropdown at the top of the sidebar: the user's apps, "Add an App…" and, with an app
// selected, "Remove <name>" behind a confirmation that deletes the app's local data. Works on
// the root state.
class AppSwitcher final : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        enum class Kind { App, Add, Remove };
        Kind kind = Kind::Add;
        std::int64_t appID = 0;

        static Choice app(std::int64_t id) { return {Kind::App, id}; }
        static Choice add() { return {Kind::Add, 0}; }
        static Choice remove() { return {Kind::Remove, 0}; }
        bool operator==(const Choice &) const = default;

        // The dropdown's value of the choice, and back; none for a value of no choice.
        QVariant toVariant() const;
        static std::optional<Choice> fromVariant(const QVariant &value);
    };

    // The saved apps in their order, "Add an App…", then "Remove …" for a selected app.
    static QList<Choice> choices(const AppState &root);
    static QString title(const Choice &choice, const AppState &root);
    // The dropdown's options: each app with its artwork, "Add an App…" with a plus, "Remove …".
    static QList<HOption> options(const AppState &root);
    // The selected app, or "add" without one.
    static Choice selection(const AppState &root);

    explicit AppSwitcher(AppState &root, QWidget *parent = nullptr);

    // What a pick in the dropdown does.
    void choose(const Choice &choice);
    // The app waiting for the removal confirmation, and its dialog.
    const std::optional<SavedApp> &removing() const { return m_removing; }
    QMessageBox *confirmation() const { return m_confirmation; }
    HDropdown *dropdown() const { return m_dropdown; }

private:
    void refresh();
    void confirmRemoval(const SavedApp &app);

    QPointer<AppState> m_root;
    std::optional<SavedApp> m_removing;
    QPointer<QMessageBox> m_confirmation;
    HDropdown *m_dropdown = nullptr;
};

} // namespace Orvane
