#pragma once

#include "Kit/Theme.h"
#include "Mascots/Bot.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace Orvane {

class BlurFadeHost;
class BotView;
class HButton;
class RotatingLine;
class ThemedLabel;

// The story cards sit on a dark panel and draw in the dark scheme whatever the window's.
namespace CardColors {
ColorPair dark(ColorPair pair);
} // namespace CardColors

// The dark rounded panel the deck's card area sits on.
class OnboardingCardSurface final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal radius = 30;
    explicit OnboardingCardSurface(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A card's title over its subtitle, which wraps onto as many lines as it needs.
class CardHeading final : public QWidget {
    Q_OBJECT

public:
    CardHeading(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    void setSubtitle(const QString &subtitle);
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }

private:
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle;
};

// The large primary button that moves a card on.
HButton *makeNextButton(const QString &title, std::function<void()> action, QWidget *parent = nullptr);

// A card's layout: the art area on top, then the heading, the note and the next button.
class CardShell final : public QWidget {
    Q_OBJECT

public:
    CardShell(const QString &title, const QString &subtitle, std::optional<QString> note,
              const QString &nextTitle, std::function<void()> next, QWidget *parent = nullptr);

    // Replaces what the art area shows (the old filling is deleted), with the blur-fade when
    // `animate`.
    void setArt(QWidget *art, bool animate = false);
    QWidget *art() const;
    void setSubtitle(const QString &subtitle);
    void setNote(std::optional<QString> note);
    ThemedLabel *titleLabel() const;
    ThemedLabel *subtitleLabel() const;
    ThemedLabel *noteLabel() const { return m_note; }
    HButton *nextButton() const { return m_next; }

private:
    BlurFadeHost *m_artArea;
    CardHeading *m_heading;
    ThemedLabel *m_note;
    HButton *m_next;
};

// While a card's story is still coming: its mascot searching over a rotating line.
class CardLoading final : public QWidget {
    Q_OBJECT

public:
    explicit CardLoading(Bot bot, QWidget *parent = nullptr);
    RotatingLine *line() const { return m_line; }

private:
    RotatingLine *m_line;
};

// A card without a story: its mascot, confused, and a line saying what comes later.
class CardFallback final : public QWidget {
    Q_OBJECT

public:
    CardFallback(Bot bot, const QString &line, QWidget *parent = nullptr);
    QString line() const;

private:
    ThemedLabel *m_line;
};

// The staged analysis a card plays the first time it is shown: its steps tick one by one,
// 0.45 s apart. Under reduce motion every step shows ticked at once.
class AnalyzingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stepMilliseconds = 450;
    AnalyzingView(Bot bot, QStringList steps, QWidget *parent = nullptr);

    int shown() const { return m_shown; }
    void setShown(int shown);
    const QStringList &steps() const { return m_steps; }
    const QTimer &timer() const { return m_timer; }
    // The symbol each step's mark shows now, in step order.
    QStringList markSymbols() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QStringList m_steps;
    int m_shown = 0;
    QList<QWidget *> m_marks;
    QList<ThemedLabel *> m_texts;
    QTimer m_timer;
};

// The lines the loading views cycle through.
QStringList loadingLines();

} // namespace Orvane
