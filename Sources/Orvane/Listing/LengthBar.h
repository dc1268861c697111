#pragma once

#include <QWidget>

namespace Orvane {

// A thin bar of a text's length against its limit: green up to the limit, red past it.
class LengthBar final : public QWidget {
    Q_OBJECT

public:
    explicit LengthBar(QWidget *parent = nullptr);
    void set(qsizetype count, int limit);
    // The filled share of the width, 0 to 1.
    static qreal fill(qsizetype count, int limit);
    bool over() const { return m_count > qMax(m_limit, 1); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype m_count = 0;
    int m_limit = 1;
};

} // namespace Orvane
