#include "KitTestSupport.h"

#include "Kit/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QThread>

#include <cmath>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const QString flag = QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"); // the US flag

QSize measuredNow(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    return QSize(int(std::ceil(metrics.horizontalAdvance(text))), int(std::ceil(metrics.height())));
}

} // namespace

TEST_F(KitTest, TheKitFamiliesAreOfferedEachOnce)
{
    const QStringList families = Fonts::install();
    EXPECT_TRUE(families.contains(QStringLiteral("Inter")));
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Color Emoji")));
    EXPECT_EQ(QStringList(families).removeDuplicates(), 0);
    // Installing again (the look is installed once per program, tests install it more often)
    // offers the same families.
    EXPECT_EQ(Fonts::install(), families);
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Inter")));
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Noto Color Emoji")));
}

TEST_F(KitTest, ARememberedTextSizeIsTheSizeOfThatTextInThatFont)
{
    struct Case {
        QFont font;
        QString text;
    };
    QFont wideSpacing = Fonts::system(13);
    wideSpacing.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    QFont fullHinting = Fonts::system(13);
    fullHinting.setHintingPreference(QFont::PreferFullHinting);
    const Case cases[] = {
        {Fonts::system(13), flag},
        {Fonts::system(20), flag},
        {Fonts::system(13), QStringLiteral("United States")},
        {Fonts::system(13, QFont::DemiBold), QStringLiteral("United States")},
        {Fonts::system(26, QFont::Bold), QStringLiteral("United States")},
        {wideSpacing, QStringLiteral("United States")},
        {fullHinting, QStringLiteral("United States")},
        {Fonts::system(13), QString()},
    };
    // Twice round: the second answers come from what was remembered, for fonts that share the
    // family and differ in size, weight, spacing or hinting.
    for (int round = 0; round < 2; ++round) {
        for (const Case &each : cases) {
            SCOPED_TRACE(each.font.toString().toStdString() + " " + each.text.toStdString());
            EXPECT_EQ(Fonts::textSize(each.font, each.text), measuredNow(each.font, each.text));
        }
    }
    EXPECT_GT(Fonts::textSize(Fonts::system(20), flag).width(),
              Fonts::textSize(Fonts::system(13), flag).width());
}

TEST_F(KitTest, TextSizesAreMeasuredOffTheGuiThreadToo)
{
    const QFont font = Fonts::system(13);
    QSize there;
    std::unique_ptr<QThread> worker(QThread::create([&] { there = Fonts::textSize(font, flag); }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_EQ(there, Fonts::textSize(font, flag));
}

// The monospace role draws every character as wide as the next, at the size and weight asked,
// and a size remembered for it is not the kit's text font's of the same size.
TEST_F(KitTest, TheMonospaceRoleIsFixedPitchAtItsSizeAndWeight)
{
    for (const qreal size : {10.0, 11.0, 12.0}) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
            const QFont font = Fonts::monospace(size, weight);
            SCOPED_TRACE(font.toString().toStdString());
            const QFontInfo info(font);
            EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
            EXPECT_EQ(info.pixelSize(), int(size));
            EXPECT_EQ(info.weight(), weight);
            const QFontMetricsF metrics(font);
            EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")),
                      metrics.horizontalAdvance(QStringLiteral("WWWW")));
        }
    }
    const QString text = QStringLiteral("illicit");
    EXPECT_EQ(Fonts::textSize(Fonts::monospace(12), text), measuredNow(Fonts::monospace(12), text));
    EXPECT_NE(Fonts::textSize(Fonts::monospace(12), text).width(),
              Fonts::textSize(Fonts::system(12), text).width());
}
