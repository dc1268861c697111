#pragma once

#include "Kit/ErrorWording.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace Orvane {

class HButton;
class InlineEmpty;

// The standard inline failure: a warning note in friendly words (never the raw error text)
// and, when the load can be repeated, "Try again".
class LoadFailed final : public QWidget {
    Q_OBJECT

public:
    struct Text {
        QString title;
        QString message;
        bool operator==(const Text &) const = default;
    };

    // The error's own title and message when there is an error, else `title` with the
    // standard advice.
    static Text text(const QString &title, const std::optional<QString> &error,
                     ErrorWording wording = ErrorWording::Any);
    static QString fallbackMessage();

    LoadFailed(const QString &title, std::optional<QString> error, std::function<void()> retry,
               QWidget *parent = nullptr, ErrorWording wording = ErrorWording::Any);

    InlineEmpty *note() const { return m_note; }
    HButton *retryButton() const { return m_retry; }

private:
    InlineEmpty *m_note;
    HButton *m_retry = nullptr;
};

} // namespace Orvane
