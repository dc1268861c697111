#pragma once

#include <QDialog>
#include <QSize>

class QString;

namespace Orvane {

// A sheet over the editor with a title, "Done" and one screen below.
class ListingToolSheet final : public QDialog {
    Q_OBJECT

public:
    ListingToolSheet(const QString &title, QWidget *content, QSize minimum, QSize ideal, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};

} // namespace Orvane
