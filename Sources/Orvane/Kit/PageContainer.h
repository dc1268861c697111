#pragma once

#include <QWidget>

namespace Orvane {

// A screen as a page: its content inset by the page margin on the window background.
class PageContainer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 24;

    explicit PageContainer(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
};

// Wraps `content` as a page.
PageContainer *pageContainer(QWidget *content, QWidget *parent = nullptr);

} // namespace Orvane
