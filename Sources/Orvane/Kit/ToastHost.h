#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace Orvane {

class HButton;

// The card of one toast: symbol, title (errors), message, "Try again" when the toast can be
// retried, and the close button, on a surface with the kind's accent bar and outline.
class ToastCard final : public QWidget {
    Q_OBJECT

public:
    ToastCard(const ErrorToast &toast, ErrorToastCenter &center, QWidget *parent);

    QUuid toastId() const { return m_id; }
    ToastKind kind() const { return m_kind; }
    QString title() const;
    QString message() const;
    HButton *retryButton() const { return m_retry; }
    QAbstractButton *closeButton() const { return m_close; }

    // Sizes the card for a host of `hostWidth`: at most 390 wide, its height from its content.
    QSize sizeForHost(int hostWidth) const;

    static constexpr int maxWidth = 390;
    static constexpr int hostPadding = 20;
    static constexpr int padding = 12;
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 8;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal barWidth = 3;
    static constexpr qreal barInset = 10;
    static constexpr qreal outlineOpacity = 0.22;
    static constexpr qreal shadowOpacity = 0.16;
    static constexpr qreal shadowRadius = 18;
    static constexpr qreal shadowOffset = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    QUuid m_id;
    ToastKind m_kind;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    HButton *m_retry = nullptr;
    QAbstractButton *m_close = nullptr;
};

// Where a host draws its toast: over its content (a window), or in room it makes below its
// content for as long as the card is there (a sheet, whose form and buttons fill it).
enum class ToastPlacement { OverContent, BelowContent };

// Makes a window's or sheet's content widget a toast host for as long as it lives: while it is
// shown it is registered with the centre, and while it is the newest host it draws the toast in
// its bottom-trailing corner, above its other children, lifted above any control kept clear
// that it would cover. Clicks outside the card reach the content as usual.
class ToastHost final : public QObject {
    Q_OBJECT

public:
    ToastHost(QWidget *root, ErrorToastCenter &center, ToastPlacement placement = ToastPlacement::OverContent);
    ~ToastHost() override;

    // Keeps every host's toast off `control` while it is visible: a card that would cover it
    // sits above it instead. For the button a failed press leaves to be pressed again.
    static void keepClear(QWidget *control);

    QUuid id() const { return m_id; }
    // The card at rest or moving in; none while no toast is drawn here.
    ToastCard *card() const;
    // Whether a card is moving in or out.
    bool isAnimating() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Presentation;

    void sync(const Motion &motion);
    void placeAll();
    // Grows or gives back the room below the content as the cards here come and go.
    void makeRoom();

    QPointer<QWidget> m_root;
    QPointer<ErrorToastCenter> m_center;
    ToastPlacement m_placement;
    // The content's own bottom margin, before any room was made.
    std::optional<int> m_contentBottom;
    int m_room = 0;
    QUuid m_id;
    bool m_registered = false;
    Presentation *m_current = nullptr;
    std::vector<Presentation *> m_leaving;
};

// Takes down the error toast that shows `message`, when it is still up: the sheet it was about
// has closed.
void withdrawErrorToast(ErrorToastCenter &center, const QString &message);

// Applies the toast overlay to a window root or sheet.
ToastHost *toastHost(QWidget *root, ErrorToastCenter &center = ErrorToastCenter::shared(),
                     ToastPlacement placement = ToastPlacement::OverContent);

} // namespace Orvane
