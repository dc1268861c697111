#include "Shell/AppSwitcher.h"

#include "Kit/HButton.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace Orvane {

QList<AppSwitcher::Choice> AppSwitcher::choices(const AppState &root)
{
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
    return root.selectedAppID() ? Choice::app(*root.selectedAppID()) : Choice::add();
}

AppSwitcher::AppSwitcher(AppState &root, QWidget *parent) : QWidget(parent), m_root(&root)
{
    setToolTip(QStringLiteral("Your app"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&root, &AppState::changed, this, [this](AppState::Changes what) {
        if (what.testFlag(AppState::Change::Apps))
            refresh();
    });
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
    dialog->setDefaultButton(QMessageBox::Cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The app named in the title is the one removed, whatever is selected by then.
    const std::int64_t id = app.id;
    connect(dialog, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton *button) {
        if (button == remove && m_root)
            m_root->removeMyApp(id);
    });
    connect(dialog, &QDialog::finished, this, [this] { m_removing.reset(); });
    m_confirmation = dialog;
    dialog->open();
}

void AppSwitcher::refresh()
{
    if (!m_root)
        return;
    // Until the kit's dropdown is merged: a button face with a plain menu of the same choices.
    if (!m_dropdown) {
        auto *button = new HButton(QString(), HButton::Kind::Secondary, this);
        button->setControlSize(ControlSize::Small);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            QMenu menu;
            for (const Choice &choice : choices(*m_root)) {
                QAction *action = menu.addAction(title(choice, *m_root));
                connect(action, &QAction::triggered, this, [this, choice] { choose(choice); });
            }
            menu.exec(button->mapToGlobal(QPoint(0, button->height())));
        });
        m_dropdown = button;
        m_layout->addWidget(button);
    }
    const Choice current = selection(*m_root);
    QString shown = QStringLiteral("Choose");
    if (choices(*m_root).contains(current))
        shown = title(current, *m_root);
    static_cast<HButton *>(m_dropdown)->setText(shown);
}

} // namespace Orvane
