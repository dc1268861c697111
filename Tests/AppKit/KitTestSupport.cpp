/*
 * Provides what the kit's tests share: one application with a fake desktop and an animation driver
 * stepped by hand, built on first use and kept for the whole run. KitTest puts the theme, the
 * desktop and the toasts back around a test, so what one test changes there does not reach the
 * next. The helpers after it give controls a background to stand on, wait a turn of the event loop
 * and read colours from pictures.
 */
#include "KitTestSupport.h"

#include "Kit/ApplicationLook.h"
#include "Kit/ErrorToastCenter.h"

#include <QApplication>

namespace Orvane::Testing {

namespace {

struct Installed {
    FakeDesktopAppearance *desktop;
    ManualAnimationDriver *animations;
};

Installed &installed()
{
    // A static in a function is built once, at the first call, in the order written: the look
    // needs the application and the fake desktop to exist.
    static Installed parts = [] {
        QApplication &app = testApplication();
        auto *desktop = new FakeDesktopAppearance;
        installApplicationLook(app, nullptr, desktop);
        return Installed{desktop, new ManualAnimationDriver};
    }();
    return parts;
}

} // namespace

FakeDesktopAppearance &KitEnvironment::desktop()
{
    return *installed().desktop;
}

ManualAnimationDriver &KitEnvironment::animations()
{
    return *installed().animations;
}

void KitTest::SetUp()
{
    installed();
    KitEnvironment::desktop().set({});
    Theme::shared().setPreference(AppearancePreference::Light);
}

void KitTest::TearDown()
{
    ErrorToastCenter::shared().dismiss();
    Theme::shared().setPreference(AppearancePreference::Light);
    KitEnvironment::desktop().set({});
    // Lets the animations of the test end, so the driver stops between tests.
    animations().step(2000);
}

void KitTest::setAppearance(Appearance appearance)
{
    Theme::shared().setPreference(appearance == Appearance::Dark ? AppearancePreference::Dark
                                                                 : AppearancePreference::Light);
}

Stage::Stage() : m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(14);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QHBoxLayout *Stage::addRow(int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_column->addLayout(row);
    return row;
}

void Stage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

QCoro::Task<> nextTurn()
{
    Completion<> turn;
    Async::post([turn]() mutable { turn.resolve(); });
    co_await turn;
}

QRgb rgbAt(const QImage &image, QPoint point)
{
    // Drops the alpha byte: 0xFFF8F8F8 becomes 0xF8F8F8.
    return image.pixel(point) & 0xFFFFFF;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    // qRed and its like return int, so a difference may be negative before abs: 16 against 19 is
    // within 3, 16 against 20 is not.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QImage picture(QWidget &widget)
{
    // Lets waiting layout and style changes happen before the picture is taken.
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void inBothAppearances(const std::function<void(Appearance, const QString &)> &each)
{
    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        KitTest::setAppearance(appearance);
        each(appearance, appearance == Appearance::Dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
    KitTest::setAppearance(Appearance::Light);
}

} // namespace Orvane::Testing
