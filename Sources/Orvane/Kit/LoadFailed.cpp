/*
 * Builds a one-row failure notice: text() settles the wording, and the constructor shows it in an
 * InlineEmpty and adds a button when it is given a retry callback.
 */
#include "Kit/LoadFailed.h"

#include "Errors/UserFacingError.h"
#include "Kit/HButton.h"
#include "Kit/InlineEmpty.h"
#include "Kit/Theme.h"

#include <QBoxLayout>

namespace Orvane {

QString LoadFailed::fallbackMessage()
{
    return QStringLiteral("Try again. If this keeps happening, reopen Orvane or contact support.");
}

LoadFailed::Text LoadFailed::text(const QString &title, const std::optional<QString> &error,
                                  ErrorWording wording)
{
    // Without an error the caller's title is kept; with one, even an empty string, the worded
    // error's own title replaces it.
    if (!error)
        return {title, fallbackMessage()};
    const UserFacingError friendly = worded(*error, wording);
    return {friendly.title, friendly.message()};
}

LoadFailed::LoadFailed(const QString &title, std::optional<QString> error, std::function<void()> retry,
                       QWidget *parent, ErrorWording wording)
    : QWidget(parent)
{
    const Text shown = text(title, error, wording);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.l);
    m_note = new InlineEmpty(Icon::ExclamationmarkTriangle, shown.title, shown.message, Theme::warning);
    row->addWidget(m_note, 1, Qt::AlignVCenter);
    // An empty function means the load cannot be repeated: no button is made and m_retry stays
    // null, so callers of retryButton() must check for that.
    if (retry) {
        m_retry = new HButton(QStringLiteral("Try again"), HButton::Kind::Secondary);
        m_retry->setControlSize(ControlSize::Small);
        connect(m_retry, &HButton::clicked, this, [retry = std::move(retry)] { retry(); });
        row->addWidget(m_retry, 0, Qt::AlignVCenter);
    }
}

} // namespace Orvane
