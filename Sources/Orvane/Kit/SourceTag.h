#pragma once

#include <QWidget>

namespace Orvane {

// A small outlined capsule naming where a figure comes from.
class SourceTag final : public QWidget {
    Q_OBJECT

public:
    explicit SourceTag(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace Orvane
