#include "Kit/Fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QThread>

#include <cmath>

namespace Orvane::Fonts {

namespace {

const QString textFamily = QStringLiteral("Inter");
const QString emojiFamily = QStringLiteral("Noto Color Emoji");

struct FontFile {
    const QString &family;
    const char *path;
};

const FontFile fontFiles[] = {
    {textFamily, "/usr/share/fonts/opentype/inter/Inter-Regular.otf"},
    {textFamily, "/usr/share/fonts/opentype/inter/Inter-Medium.otf"},
    {textFamily, "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf"},
    {textFamily, "/usr/share/fonts/opentype/inter/Inter-Bold.otf"},
    {textFamily, "/usr/share/fonts/opentype/inter/Inter-Italic.otf"},
    {emojiFamily, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
};

// Measured text sizes of the GUI thread, dropped when the fonts on offer change.
QHash<QString, QSize> &measuredSizes()
{
    static QHash<QString, QSize> sizes;
    static const bool followsDatabase = [] {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { sizes.clear(); });
        return true;
    }();
    Q_UNUSED(followsDatabase);
    return sizes;
}

QSize measure(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    return QSize(int(std::ceil(metrics.horizontalAdvance(text))), int(std::ceil(metrics.height())));
}

} // namespace

QStringList install()
{
    QStringList families;
    // A family the desktop's font configuration already lists is drawn from those same files:
    // registering them again reads and parses every file (the emoji font alone is about 10 MB)
    // for nothing, and that was the larger part of the start-up's font work.
    // Read from the family list: hasFamily() first resolves the name as an alias through the
    // font configuration's substitution rules, which on a desktop with many of them cost more
    // than the rest of the start's font work.
    const QStringList listed = QFontDatabase::families();
    for (const QString &family : {textFamily, emojiFamily})
        if (listed.contains(family, Qt::CaseInsensitive))
            families.append(family);
    for (const FontFile &file : fontFiles) {
        if (families.contains(file.family))
            continue;
        const QString path = QString::fromLatin1(file.path);
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families.append(family);
    }
    return families;
}

QSize textSize(const QFont &font, const QString &text)
{
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return measure(font, text);
    QHash<QString, QSize> &sizes = measuredSizes();
    // toString() leaves out the fallback families and the hinting, which change the advance.
    const QString key = font.families().join(QLatin1Char(',')) + QLatin1Char('|') + font.toString()
        + QLatin1Char('|') + QString::number(int(font.hintingPreference())) + QLatin1Char('|') + text;
    if (const auto found = sizes.constFind(key); found != sizes.cend())
        return *found;
    // A bound for views that measure ever-changing texts; the few that matter come back at once.
    if (sizes.size() >= 256)
        sizes.clear();
    return *sizes.insert(key, measure(font, text));
}

QFont system(qreal pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({textFamily, emojiFamily});
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont monospace(qreal pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace Orvane::Fonts
