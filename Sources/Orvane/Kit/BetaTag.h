#pragma once

#include <QWidget>

namespace Orvane {

// A small warning capsule after a title, for features not yet verified with a live account.
class BetaTag final : public QWidget {
    Q_OBJECT

public:
    static constexpr int fontSize = 10;
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 2;

    explicit BetaTag(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // From the top of the tag to the baseline of its text.
    int baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace Orvane
