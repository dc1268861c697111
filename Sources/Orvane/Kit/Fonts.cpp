#include "Kit/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace Orvane::Fonts {

namespace {

const QString textFamily = QStringLiteral("Inter");
const QString emojiFamily = QStringLiteral("Noto Color Emoji");

const char *const fontFiles[] = {
    "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
    "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
    "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
    "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
    "/usr/share/fonts/opentype/inter/Inter-Italic.otf",
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
};

} // namespace

QStringList install()
{
    QStringList families;
    for (const char *file : fontFiles) {
        const QString path = QString::fromLatin1(file);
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

QFont system(qreal pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({textFamily, emojiFamily});
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace Orvane::Fonts
