/*
 * Keeps at most one toast at a time, times its removal and tracks which host should display it.
 * Banners and notices sit in front: they drop repeats of what they last posted, then queue a call
 * to show(), which replaces the toast or extends an identical one. Each change goes out through
 * toastChanged, and the timer, dismiss() and retry() all end a toast by the same path.
 */
#include "Kit/ErrorToastCenter.h"
#include "Errors/UserFacingError.h"

#include "Support/CancellationToken.h"
#include "Support/Completion.h"

namespace Orvane {

ToastKindStyle ToastKindStyle::of(ToastKind kind)
{
    using namespace std::chrono_literals;
    const QString dismissNotification = QStringLiteral("Dismiss notification");
    switch (kind) {
    case ToastKind::Success:
        return {Theme::success, Icon::CheckmarkCircleFill, 4s, dismissNotification};
    case ToastKind::Info:
        return {Theme::accent, Icon::InfoCircleFill, 4s, dismissNotification};
    case ToastKind::Warning:
        return {Theme::warning, Icon::ExclamationmarkTriangleFill, 4s, dismissNotification};
    case ToastKind::Error:
        return {Theme::danger, Icon::ExclamationmarkCircleFill, 8s, QStringLiteral("Dismiss error")};
    }
    // A value outside the enumerators gets the error style.
    return {Theme::danger, Icon::ExclamationmarkCircleFill, 8s, QStringLiteral("Dismiss error")};
}

ErrorToastCenter &ErrorToastCenter::shared()
{
    // Created on first use and not deleted, so no destructor runs for it during static teardown at
    // exit.
    static ErrorToastCenter *center = new ErrorToastCenter;
    return *center;
}

ErrorToastCenter::ErrorToastCenter(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock))
{
}

ErrorToastCenter::~ErrorToastCenter()
{
    if (m_dismissTimer)
        m_dismissTimer->cancel();
}

void ErrorToastCenter::show(const QString &message, Retry retry, ToastKind kind,
                            std::optional<UserFacingError> presentation)
{
    const QString source = message.trimmed();
    if (source.isEmpty())
        return;

    // The same text and kind again keeps the toast on screen with its id, words and first retry
    // action, and just restarts its time. No signal is sent in that case.
    const bool repeat = m_toast && m_toast->source == source && m_toast->kind == kind;
    if (!repeat) {
        ErrorToast toast;
        toast.id = QUuid::createUuid();
        toast.source = source;
        toast.kind = kind;
        toast.retry = std::move(retry);
        // Only errors are reworded, from the given presentation or else from the raw text. Other
        // kinds show the trimmed text as it is.
        if (kind == ToastKind::Error) {
            const UserFacingError words = presentation ? *presentation : UserFacingError::fromRaw(source);
            toast.message = words.message();
            toast.title = words.title;
        } else {
            toast.message = source;
        }
        m_toast = std::move(toast);
        emit toastChanged(showMotion());
    }
    restartTimer();
}

void ErrorToastCenter::showError(std::exception_ptr error, Retry retry)
{
    const UserFacingError words = UserFacingError::from(error);
    // show() ignores blank text, so an error without a message falls back to its title.
    const QString text = words.message().isEmpty() ? words.title : words.message();
    show(text, std::move(retry), ToastKind::Error, words);
}

// Cancels the timer even when no toast is left, but signals only when one was removed.
void ErrorToastCenter::dismiss()
{
    if (m_dismissTimer) {
        m_dismissTimer->cancel();
        m_dismissTimer.reset();
    }
    if (!m_toast)
        return;
    m_toast.reset();
    emit toastChanged(dismissMotion());
}

void ErrorToastCenter::retry()
{
    if (!m_toast)
        return;
    // Copied first because dismiss() destroys the toast that owns it. Dismissing before the call
    // means a new toast raised by the action is not removed again.
    const Retry action = m_toast->retry;
    dismiss();
    if (action)
        action();
}

// Needs a current toast. A success shown at 0 s and repeated at 3 s disappears at 7 s.
void ErrorToastCenter::restartTimer()
{
    if (m_dismissTimer)
        m_dismissTimer->cancel();
    m_dismissTimer = CancellationToken();
    Clock::after(m_clock, ToastKindStyle::of(m_toast->kind).lifetime, this, *m_dismissTimer, [this, id = m_toast->id] {
        // The id ties the timer to the toast it was started for, so a later toast is left alone.
        if (m_toast && m_toast->id == id)
            dismiss();
    });
}

void ErrorToastCenter::registerHost(const QUuid &host)
{
    // Registering twice does not move a host to the end, so the order of first registration
    // decides who is active.
    if (m_hosts.contains(host))
        return;
    m_hosts.append(host);
    emit hostsChanged();
}

void ErrorToastCenter::unregisterHost(const QUuid &host)
{
    if (m_hosts.removeAll(host) > 0)
        emit hostsChanged();
}

bool ErrorToastCenter::isActiveHost(const QUuid &host) const
{
    // The latest registered host wins. When it leaves, the one before it takes over.
    return m_toast && !m_hosts.isEmpty() && m_hosts.last() == host;
}

bool ErrorToastCenter::firstShowing(const QString &message, std::uint64_t occurrence)
{
    const std::pair<QString, std::uint64_t> failure{message, occurrence};
    if (m_numberedShown.contains(failure))
        return false;
    m_numberedShown.append(failure);
    // Remembers the 16 newest failures. A 17th pushes out the oldest, which would then count as
    // new again.
    if (m_numberedShown.size() > 16)
        m_numberedShown.removeFirst();
    return true;
}

void ErrorBanner::post(const QString &title, const QString &message, std::uint64_t occurrence)
{
    // The title is set just for this call. show() reads it before returning, so clearing it
    // afterwards does not affect the queued toast.
    m_title = title;
    show(message, occurrence, {});
    m_title.reset();
}

void ErrorBanner::post(const QString &message, ErrorToastCenter::Retry retry)
{
    show(message, std::nullopt, std::move(retry));
}

void ErrorBanner::post(const QString &message, std::uint64_t occurrence, ErrorToastCenter::Retry retry)
{
    show(message, occurrence, std::move(retry));
}

void ErrorBanner::show(const QString &message, std::optional<std::uint64_t> occurrence,
                       ErrorToastCenter::Retry retry)
{
    // Compares with the last post alone: the same message under a new occurrence number passes.
    if (m_posted && m_posted->first == message && m_posted->second == occurrence)
        return;
    m_posted = std::pair(message, occurrence);
    // Numbered failures are also checked against the centre's own list, so several banners
    // reporting one failure raise a single toast.
    if (occurrence && m_center && !m_center->firstShowing(message, *occurrence))
        return;
    // "Try again" only where doing the same again may succeed: never for refused input or an
    // app that does not exist.
    if (!UserFacingError::retryCanHelp(message))
        retry = {};
    const UserFacingError words = m_title ? UserFacingError{*m_title, message.trimmed(), QString(), std::nullopt}
                                          : worded(message, m_wording);
    // Captures values and not the banner, so the toast still appears if the banner is gone by
    // then. The centre is tested when the call runs.
    Async::post([center = m_center, message, retry = std::move(retry), words] {
        if (center)
            center->show(message, retry, ToastKind::Error, words);
    });
}

void NoticeToast::post(const QString &message)
{
    // Blocks a message only directly after itself: A, B, A shows three notices.
    if (m_posted == message)
        return;
    m_posted = message;
    Async::post([center = m_center, message] {
        if (center)
            center->show(message, {}, ToastKind::Success);
    });
}

} // namespace Orvane
