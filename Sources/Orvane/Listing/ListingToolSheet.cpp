/*
 * Lays out a window-modal dialog around a widget the caller supplies: a header with the title and
 * a "Done" button, then the content filling the rest. The button and the Return key both end in
 * accept(), so the dialog has one way of finishing from its own controls. Toasts raised while it
 * is open get a host on the sheet itself.
 */
#include "Listing/ListingToolSheet.h"

#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"

#include <QBoxLayout>
#include <QShortcut>

namespace Orvane {

namespace {

const ThemeMetrics &metrics() { return Theme::metrics(); }

} // namespace

ListingToolSheet::ListingToolSheet(const QString &title, QWidget *content, QSize minimum, QSize ideal,
                                   QWidget *parent)
    : QDialog(parent), m_content(content)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimum);
    resize(ideal);
    auto *column = new QVBoxLayout(this);
    const int pad = metrics().spacing.xxxl;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(metrics().spacing.xl);
    auto *header = new QHBoxLayout;
    header->addWidget(
        textLabel(title, TextRole::subheadline, Theme::foreground, this, QFont::DemiBold, TextFlow::Wrap));
    header->addStretch(1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Primary, this);
    done->setObjectName(QStringLiteral("sheetDone"));
    // Return closes the sheet, as the default action.
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, this, &QDialog::accept);
    connect(done, &HButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);
    // From here the sheet owns the content and deletes it with itself, so the caller must not
    // delete it or keep using it after the sheet is gone.
    content->setParent(this);
    column->addWidget(content, 1);
    toastHost(this);
}

} // namespace Orvane
