/*
 * Lets the user pick the current app, add one or remove the selected one from a single dropdown.
 * The entries are built from the root state as choices, which travel through the dropdown as text
 * values and are turned back into choices when one is activated. Picking an app changes the root's
 * selection, adding starts the root's own flow, and removing first asks in a dialog. The dropdown
 * is rebuilt after each activation and whenever the root reports that its apps changed, so the
 * root stays the source of what is shown.
 */
#include "Shell/AppSwitcher.h"

#include "Kit/HDropdown.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace Orvane {

QList<AppSwitcher::Choice> AppSwitcher::choices(const AppState &root)
{
    // Apps come first in the root's order, then the add entry, then the remove entry if an app is
    // selected. Two apps with one selected give four entries.
    QList<Choice> list;
    for (const SavedApp &app : root.myApps())
        list.append(Choice::app(app.id));
    list.append(Choice::add());
    if (root.selectedApp())
        list.append(Choice::remove());
    return list;
}

QString AppSwitcher::title(const Choice &choice, const AppState &root)
{
    switch (choice.kind) {
    case Choice::Kind::App:
        for (const SavedApp &app : root.myApps()) {
            if (app.id == choice.appID)
                return app.name;
        }
        // An id that is no longer among the root's apps gets an empty title.
        return {};
    case Choice::Kind::Add:
        return QStringLiteral("Add an App…");
    case Choice::Kind::Remove:
        return QStringLiteral("Remove ") + (root.selectedApp() ? root.selectedApp()->name : QString());
    }
    return {};
}

AppSwitcher::Choice AppSwitcher::selection(const AppState &root)
{
    // Without a selected app the add entry counts as the selection, and that entry is present in
    // every list of choices.
    return root.selectedAppID() ? Choice::app(*root.selectedAppID()) : Choice::add();
}

AppSwitcher::AppSwitcher(AppState &root, QWidget *parent) : QWidget(parent), m_root(&root)
{
    setToolTip(QStringLiteral("Your app"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_dropdown = new HDropdown(QString(), {}, QStringLiteral("Choose"), std::nullopt, std::nullopt,
                               true, this);
    m_dropdown->setControlSize(ControlSize::Small);
    m_dropdown->setToolTip(QStringLiteral("Your app"));
    layout->addWidget(m_dropdown);
    connect(m_dropdown, &HDropdown::activated, this, [this](const QVariant &value) {
        if (const std::optional<Choice> choice = Choice::fromVariant(value))
            choose(*choice);
        // Runs even when the value could not be read. Adding and removing do not change the
        // selection at once, so this puts the dropdown back on the app that is still selected.
        refresh();
    });
    connect(&root, &AppState::appsChanged, this, [this] { refresh(); });
    refresh();
}

void AppSwitcher::choose(const Choice &choice)
{
    if (!m_root)
        return;
    switch (choice.kind) {
    case Choice::Kind::App:
        m_root->setSelectedAppID(choice.appID);
        break;
    case Choice::Kind::Add:
        m_root->beginAddingApp();
        break;
    case Choice::Kind::Remove:
        if (std::optional<SavedApp> app = m_root->selectedApp())
            confirmRemoval(*app);
        break;
    }
}

void AppSwitcher::confirmRemoval(const SavedApp &app)
{
    // While a confirmation is set, another request is ignored, so dialogs do not pile up.
    if (m_confirmation)
        return;
    m_removing = app;
    auto *dialog = new QMessageBox(window());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setText(QStringLiteral("Remove %1?").arg(app.name.isEmpty() ? QStringLiteral("app") : app.name));
    dialog->setInformativeText(QStringLiteral(
        "Its chats, history, drafts and tracked keywords are deleted from this computer. This "
        "can’t be undone. Your App Store Connect account isn’t changed."));
    QPushButton *remove =
        dialog->addButton(QStringLiteral("Remove and Delete Data"), QMessageBox::DestructiveRole);
    dialog->addButton(QMessageBox::Cancel);
    // Return therefore cancels, and deleting the data takes a deliberate choice of the other
    // button.
    dialog->setDefaultButton(QMessageBox::Cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The app named in the title is the one removed, whatever is selected by then.
    const std::int64_t id = app.id;
    // The id is captured by value because open() returns at once and the app reference may be gone
    // when a button is clicked. Cancel arrives here too, so the clicked button is compared before
    // anything is removed.
    connect(dialog, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton *button) {
        if (button == remove && m_root)
            m_root->removeMyApp(id);
    });
    // Runs however the dialog ends, so the remembered app is dropped after a cancel as well as
    // after a removal.
    connect(dialog, &QDialog::finished, this, [this] { m_removing.reset(); });
    m_confirmation = dialog;
    // Does not block: the answer comes later through the connections above, which is why they are
    // made first.
    dialog->open();
}

// Gives the text form that the dropdown holds as an option's value, so app 42 becomes "app:42". It
// must stay in step with fromVariant, which reads it back.
QVariant AppSwitcher::Choice::toVariant() const
{
    switch (kind) {
    case Kind::App: return QStringLiteral("app:%1").arg(appID);
    case Kind::Add: return QStringLiteral("add");
    case Kind::Remove: return QStringLiteral("remove");
    }
    return {};
}

std::optional<AppSwitcher::Choice> AppSwitcher::Choice::fromVariant(const QVariant &value)
{
    const QString text = value.toString();
    if (text == QStringLiteral("add"))
        return add();
    if (text == QStringLiteral("remove"))
        return remove();
    if (text.startsWith(QStringLiteral("app:"))) {
        bool ok = false;
        // The number starts after the four characters of the prefix. "app:42" gives app 42, while
        // "app:" or "app:x" fails to parse and ends as no choice.
        const std::int64_t id = text.mid(4).toLongLong(&ok);
        if (ok)
            return app(id);
    }
    return std::nullopt;
}

QList<HOption> AppSwitcher::options(const AppState &root)
{
    QList<HOption> list;
    for (const Choice &choice : choices(root)) {
        // The option starts without an icon, and an app that is not found in the loop below keeps
        // none.
        HOption option{choice.toVariant(), title(choice, root), std::nullopt};
        switch (choice.kind) {
        case Choice::Kind::App:
            for (const SavedApp &app : root.myApps()) {
                if (app.id == choice.appID)
                    option.icon = HOption::Icon::fromApp(app.icon);
            }
            break;
        case Choice::Kind::Add:
            option.icon = HOption::Icon::fromSymbol(Icon::Plus);
            break;
        case Choice::Kind::Remove:
            option.icon = HOption::Icon::fromSymbol(Icon::MinusCircle);
            break;
        }
        list.append(option);
    }
    return list;
}

void AppSwitcher::refresh()
{
    if (!m_root)
        return;
    // Options go in before the selection, so that the selected value refers to an entry of the new
    // list and not of the old one.
    m_dropdown->setOptions(options(*m_root));
    // A pick of "Remove" shows nothing new: the face keeps the selected app.
    m_dropdown->setSelection(selection(*m_root).toVariant());
}

} // namespace Orvane
