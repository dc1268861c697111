#pragma once

#include "Errors/UserFacingError.h"
#include "Kit/Clock.h"
#include "Kit/ErrorWording.h"
#include "Kit/Icons.h"
#include "Kit/Motion.h"
#include "Kit/Theme.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Orvane {

// What a toast reports; it sets the card's tint, symbol, lifetime and close-button label.
enum class ToastKind { Success, Info, Warning, Error };

struct ToastKindStyle {
    ColorPair tint;
    Icon symbol;
    std::chrono::milliseconds lifetime;
    QString closeLabel;

    static ToastKindStyle of(ToastKind kind);
};

// One toast on screen.
struct ErrorToast {
    QUuid id;
    QString message;
    // The trimmed text it was shown for; recognises a repeat of the same toast.
    QString source;
    // Present exactly for errors.
    std::optional<QString> title;
    std::function<void()> retry;
    ToastKind kind = ToastKind::Error;
};

// The application's one presenter of outcomes: at most one toast at a time, drawn by the most
// recently registered host (a window or sheet that called toastHost()), gone by itself after
// 8 s for errors and 4 s otherwise. Showing the same text and kind again keeps the toast as it
// is and only restarts its time. Main thread only.
class ErrorToastCenter final : public QObject {
    Q_OBJECT

public:
    using Retry = std::function<void()>;

    static ErrorToastCenter &shared();

    explicit ErrorToastCenter(std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~ErrorToastCenter() override;

    // Blank text is ignored. For errors the text may be raw (an engine error object); it is
    // worded through `presentation` when given, else through UserFacingError::fromRaw. A
    // presentation is ignored for the other kinds. With `retry`, the toast offers "Try again".
    void show(const QString &message, Retry retry = {}, ToastKind kind = ToastKind::Error,
              std::optional<UserFacingError> presentation = std::nullopt);
    // A thrown error as an error toast.
    void showError(std::exception_ptr error, Retry retry = {});
    void dismiss();
    // Dismisses the toast, then runs its retry action (what "Try again" does).
    void retry();

    const std::optional<ErrorToast> &toast() const { return m_toast; }

    // The hosts on screen, in the order they registered; the last one draws the toast.
    const QList<QUuid> &hosts() const { return m_hosts; }
    void registerHost(const QUuid &host);
    void unregisterHost(const QUuid &host);
    // Whether `host` draws the toast now.
    bool isActiveHost(const QUuid &host) const;
    // Records a numbered failure as shown; false when it was shown before (a view shown anew
    // re-posting the failure its store still holds). Remembers the latest few.
    bool firstShowing(const QString &message, std::uint64_t occurrence);

    // How a toast moves in (and a replaced one out), and how a dismissed one leaves.
    static Motion showMotion() { return Motion::spring(0.32, 0.86); }
    static Motion dismissMotion() { return Motion::easeOut(0.2); }

signals:
    // The toast now up changed (a new one, or none), moving along `motion`.
    void toastChanged(const Motion &motion);
    void hostsChanged();

private:
    void restartTimer();

    std::shared_ptr<Clock> m_clock;
    std::optional<ErrorToast> m_toast;
    QList<QUuid> m_hosts;
    std::optional<CancellationToken> m_dismissTimer;
    QList<std::pair<QString, std::uint64_t>> m_numberedShown;
};

// Posts an error message to the shared centre once: set it on every render of a view; a new
// message posts again, the same one does not. The post runs after the current event, never
// inside the render. A fresh ErrorBanner (a view shown anew) posts an unnumbered message again,
// but not a numbered failure the centre has shown: coming back to a screen raises no toast of
// its own. Retry is dropped where it cannot help (UserFacingError::retryCanHelp).
class ErrorBanner final {
public:
    explicit ErrorBanner(ErrorToastCenter &center = ErrorToastCenter::shared(),
                         ErrorWording wording = ErrorWording::Any)
        : m_center(&center), m_wording(wording)
    {
    }
    explicit ErrorBanner(ErrorWording wording) : ErrorBanner(ErrorToastCenter::shared(), wording) {}
    // A numbered failure the screen has written itself, under a title that names what did not
    // happen; shown as it stands.
    void post(const QString &title, const QString &message, std::uint64_t occurrence);
    void post(const QString &message, ErrorToastCenter::Retry retry = {});
    // For failures that come numbered: another occurrence posts again, even with the same text.
    void post(const QString &message, std::uint64_t occurrence, ErrorToastCenter::Retry retry = {});

private:
    void show(const QString &message, std::optional<std::uint64_t> occurrence, ErrorToastCenter::Retry retry);

    QPointer<ErrorToastCenter> m_center;
    ErrorWording m_wording = ErrorWording::Any;
    // The title of the post under way, when the screen gave one.
    std::optional<QString> m_title;
    std::optional<std::pair<QString, std::optional<std::uint64_t>>> m_posted;
};

// The same for a success notice.
class NoticeToast final {
public:
    explicit NoticeToast(ErrorToastCenter &center = ErrorToastCenter::shared()) : m_center(&center) {}
    void post(const QString &message);

private:
    QPointer<ErrorToastCenter> m_center;
    std::optional<QString> m_posted;
};

} // namespace Orvane
