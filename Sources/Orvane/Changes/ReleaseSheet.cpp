#include "Changes/ReleaseSheet.h"

#include "Changes/MetadataBudgetCard.h"
#include "Changes/ReleasePanel.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QVBoxLayout>

namespace Orvane {

ReleaseSheet::ReleaseSheet(AppState *state, std::int64_t appID, const QString &appName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("releaseSheet"));
    setWindowTitle(QStringLiteral("Release · ") + appName);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(sheetWidth, sheetHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *scroll = new PageScroll(16, PageScroll::Backdrop::Page, this);
    m_budget = new MetadataBudgetCard(state, appID, Clock::system(), scroll->body());
    m_release = new ReleasePanel(state, appID, scroll->body());
    scroll->column()->addWidget(m_budget);
    scroll->column()->addWidget(m_release);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 10, 16, 12);
    buttons->addStretch(1);
    auto *close = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, this);
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    toastHost(this, ErrorToastCenter::shared());
}

ReleaseSheet *ReleaseSheet::open(AppState &state, QWidget *window)
{
    const std::optional<SavedApp> app = state.selectedApp();
    if (!app) {
        ErrorToastCenter::shared().show(QStringLiteral("Add one of your apps first, then open its release."),
                                        {}, ToastKind::Info);
        return nullptr;
    }
    AppState *context = state.appContext() ? state.appContext() : &state;
    if (!window) {
        window = QApplication::activeWindow();
        if (!window)
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *main = qobject_cast<QMainWindow *>(top))
                    window = main;
    }
    auto *sheet = new ReleaseSheet(context, app->id, app->name, window);
    sheet->show();
    return sheet;
}

} // namespace Orvane
