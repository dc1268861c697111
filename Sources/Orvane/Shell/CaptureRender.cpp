/*
 * Turns widgets into PNG files for modes chosen by environment variables. A mode typically sets
 * the appearance, builds a page, renders it with one of the three renderers and writes the image,
 * while errors travel as exceptions up to runIfRequested(), which prints them. Waiting is done in
 * nested event loops, so timers and loading go on meanwhile; this needs a running QApplication and
 * the GUI thread.
 */
#include "Shell/CaptureRender.h"

#include "AI/ClaudeCLI.h"
#include "Chat/ChatStore.h"
#include "Support/JSONValue.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace Orvane::CaptureRender {

namespace {

// Lets the view lay out, run its timers and load what it loads.
void settle(int waitMs)
{
    // A nested loop, not a sleep, because the view's timers and posted events must run during the
    // wait. With 0 ms it ends after about one round of pending events.
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page's height for its fixed width, from its layout.
void fitHeight(QWidget &view)
{
    view.ensurePolished();
    if (QLayout *layout = view.layout())
        layout->activate();
    const int width = view.width();
    // Wrapped text needs its height worked out for the fixed width. The largest candidate wins:
    // 480 for the width against a minimum of 520 gives 520. A widget without hints reports -1, and
    // the 1 keeps its size valid.
    int height = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
    height = std::max({height, view.minimumSizeHint().height(), 1});
    view.resize(width, height);
}

} // namespace

const std::vector<CaptureAppearance> &appearances()
{
    static const std::vector<CaptureAppearance> list = {
        {QStringLiteral("light"), Appearance::Light},
        {QStringLiteral("dark"), Appearance::Dark},
    };
    return list;
}

void apply(const CaptureAppearance &appearance)
{
    Theme::shared().setPreference(appearance.appearance == Appearance::Dark ? AppearancePreference::Dark
                                                                            : AppearancePreference::Light);
    // Delivers the events posted by the switch before the caller builds its views.
    QApplication::processEvents();
}

JSONValue readFixture(const QString &path)
{
    QFile file(QFileInfo(path).absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(file.errorString());
    return JSONValue::parse(file.readAll());
}

QString folderOf(const QString &fixturePath)
{
    return QFileInfo(fixturePath).absolutePath();
}

void startChat(AppState &state)
{
    ChatStore *chat = ChatStore::of(state);
    if (ClaudeCLI::lookupFinished())
        return;
    QEventLoop loop;
    // The signal only prompts another look at the lookup, since the store can change for other
    // reasons. The timer below ends the wait after 10 seconds, and the caller then goes on without
    // the answer.
    QObject::connect(chat, &ChatStore::changed, &loop, [&loop] {
        if (ClaudeCLI::lookupFinished())
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget *onBackground(QWidget *widget)
{
    // Without auto-fill a child widget would not paint its Window colour. The colour is copied
    // now, so apply() must run before the view is built; a later switch leaves the old background.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(Theme::background));
    widget->setPalette(palette);
    return widget;
}

QWidget *page(std::vector<QWidget *> parts, int width, int spacing)
{
    QWidget *view = onBackground(new QWidget);
    auto *stack = new QVBoxLayout(view);
    stack->setContentsMargins(Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl,
                              Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl);
    stack->setSpacing(spacing);
    for (QWidget *part : parts)
        stack->addWidget(part);
    // The stretch takes any spare height, so the parts stay at the top. The height of 1 set below
    // is a placeholder until fitHeight() measures the page.
    stack->addStretch(1);
    view->setFixedWidth(width);
    view->resize(width, 1);
    return view;
}

QImage snapshot(QWidget &view, int waitMs)
{
    // Set before show(), because changing window flags hides a widget that is already visible.
    view.setWindowFlag(Qt::FramelessWindowHint);
    fitHeight(view);
    view.show();
    settle(waitMs);
    // Content that arrived during the wait can change the height, so the page is measured again
    // and given one more round to handle the resize.
    fitHeight(view);
    settle(0);
    const QImage grabbed = view.grab().toImage();
    view.hide();
    return grabbed;
}

QImage image(QWidget &view)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    fitHeight(view);
    // A 400 by 300 view gets an 800 by 600 canvas. The pixel ratio of 2 keeps drawing coordinates
    // at 400 by 300, so the content fills the canvas at double detail. The fill is needed because
    // a new QImage starts with undefined pixels.
    QImage canvas(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.setDevicePixelRatio(2);
    canvas.fill(Theme::shared().color(Theme::background));
    view.render(&canvas);
    return canvas;
}

QImage window(QWidget &view, const QString &title, QSize size, int waitMs)
{
    view.setWindowTitle(title);
    // The size is fixed by the caller, so the content is not measured. The title belongs to the
    // window frame, which grab() does not include.
    view.setFixedSize(size);
    view.show();
    view.activateWindow();
    settle(waitMs);
    const QImage grabbed = view.grab().toImage();
    view.hide();
    return grabbed;
}

void writePNG(const QImage &image, const QString &path)
{
    // Checked before the file is opened, since opening truncates it: an empty render leaves an
    // earlier picture intact.
    if (image.isNull())
        throw OrvaneError(QStringLiteral("render"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OrvaneError(file.errorString());
    if (!image.save(&file, "PNG"))
        throw OrvaneError(QStringLiteral("render"));
}

bool runIfRequested(const Mode &mode, const QProcessEnvironment &environment)
{
    if (!environment.contains(mode.variable))
        return false;
    try {
        mode.run(environment.value(mode.variable));
    } catch (const OrvaneError &error) {
        // An OrvaneError prints its own description: a failed render gives the prefix followed by
        // "render". Other standard exceptions print what() in the same form.
        std::fprintf(stderr, "%s%s\n", mode.prefix.toUtf8().constData(), error.description().toUtf8().constData());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s%s\n", mode.prefix.toUtf8().constData(), error.what());
    }
    std::fflush(stderr);
    return true;
}

} // namespace Orvane::CaptureRender
