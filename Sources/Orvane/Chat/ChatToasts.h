#pragma once

#include "Errors/UserFacingError.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Orvane {

// An outcome of the AI connection for the user (a key test), shown as a toast.
struct ChatToast {
    enum class Kind { Success, Error };
    Kind kind = Kind::Error;
    QString text;
    // The error's own wording, for error toasts that have one.
    std::optional<UserFacingError> presentation;
    bool operator==(const ChatToast &) const = default;
};

// Where the chat stores' toasts go: one relay for the process, so a test that ends after its
// store has gone still reports. Whoever shows toasts follows it (the settings forward it to the
// toast centre). Main thread only.
class ChatToasts final : public QObject {
    Q_OBJECT

public:
    static ChatToasts &shared();
    void post(const ChatToast &toast) { emit posted(toast); }

signals:
    void posted(const ChatToast &toast);

private:
    ChatToasts() = default;
};

} // namespace Orvane
