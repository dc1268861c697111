#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace Orvane {

class AppNavigation;
class StorefrontPicker;

// The storefront picker as the window's toolbar holds it: always 190 by 26, whatever the name
// of the chosen country. bind() ties it both ways to the application's current storefront.
class ToolbarStorefrontPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 190;
    static constexpr int height = 26;

    explicit ToolbarStorefrontPicker(const QString &selection = QStringLiteral("US"), QWidget *parent = nullptr);

    // Shows the navigation's storefront now and after every change of it, and writes each pick
    // into it.
    void bind(AppNavigation &navigation);

    QString selection() const;
    void setSelection(const QString &code);
    StorefrontPicker *picker() const { return m_picker; }

    QSize sizeHint() const override { return QSize(width, height); }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void activated(const QString &code);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    StorefrontPicker *m_picker;
    QPointer<AppNavigation> m_navigation;
    QMetaObject::Connection m_follows;
    QMetaObject::Connection m_writes;
};

} // namespace Orvane
