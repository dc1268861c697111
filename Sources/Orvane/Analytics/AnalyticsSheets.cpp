/*
 * Builds the two analytics screens as window-modal dialogs from one template, which differs
 * between them only in the view type and the title. The template starts the provider load if it is
 * needed, puts the view above a Close row, ties the view's leaving signal to the dialog and gives
 * the dialog its toast host. conversion() and paywalls() return the dialog unshown, and the open
 * functions show it.
 */
#include "Analytics/AnalyticsSheets.h"

#include "Analytics/ConversionView.h"
#include "Analytics/PaywallsView.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane::AnalyticsSheets {

namespace {

// View must have a constructor taking the state, a null second argument and a parent, and a
// leaving signal without arguments that accept() can follow.
template <typename View>
QDialog *sheet(AppState &state, const QString &title, QWidget *parent)
{
    // The second test keeps a sheet opened during a running load from starting another.
    if (state.connections().providers().isEmpty() && !state.connections().providersLoading())
        state.requests().accounts().loadProviders();
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed, so a caller must not keep the pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(1000, 760);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *view = new View(state, nullptr, dialog);
    layout->addWidget(view, 1);
    // An action that opens another screen closes the sheet over it.
    QObject::connect(view, &View::leaving, dialog, &QDialog::accept);
    auto *close = new HButton(QStringLiteral("Close"), HButton::Kind::Secondary, dialog);
    QObject::connect(close, &QAbstractButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.m, Theme::metrics().spacing.xl,
                            Theme::metrics().spacing.xl);
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    toastHost(dialog);
    return dialog;
}

} // namespace

QDialog *conversion(AppState &state, QWidget *parent)
{
    return sheet<ConversionView>(state, QStringLiteral("Conversion Analytics"), parent);
}

QDialog *paywalls(AppState &state, QWidget *parent)
{
    return sheet<PaywallsView>(state, QStringLiteral("Paywall Analytics"), parent);
}

// open() returns at once instead of blocking as exec() would.
void openConversion(AppState &state, QWidget *parent) { conversion(state, parent)->open(); }
void openPaywalls(AppState &state, QWidget *parent) { paywalls(state, parent)->open(); }

} // namespace Orvane::AnalyticsSheets
