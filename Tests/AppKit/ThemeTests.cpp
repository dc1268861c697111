#include "KitTestSupport.h"
#include "Kit/Scrollbars.h"

#include "Kit/ApplicationLook.h"
#include "Kit/AppearancePreference.h"
#include "Kit/SystemAppearance.h"
#include "Kit/Theme.h"
#include "Storage/UserDefaults.h"
#include "Support/PrivateBus.h"
#include "Support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QProxyStyle>
#include <QStyle>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// One palette entry with the colour it must give in either appearance; the expected numbers are
// plain RGB without an alpha byte.
struct Pair {
    const char *name;
    ColorPair color;
    QRgb light;
    QRgb dark;
};

TEST(ThemeTest, EveryPaletteEntryIsItsExactLightAndDarkPair)
{
    const Pair pairs[] = {
        {"background", Theme::background, 0xF3F3F3, 0x161616},
        {"chrome", Theme::chrome, 0xEBEBEB, 0x1B1B1B},
        {"surface", Theme::surface, 0xFFFFFF, 0x1F1F1F},
        {"surfaceSecondary", Theme::surfaceSecondary, 0xF8F8F8, 0x262626},
        {"foreground", Theme::foreground, 0x171717, 0xEDEDED},
        {"secondary", Theme::secondary, 0x5F5F5F, 0xA8A8A8},
        {"muted", Theme::muted, 0x6E6E6E, 0x8C8C8C},
        {"border", Theme::border, 0xE7E7E7, 0x303030},
        {"accent", Theme::accent, 0x1F66E5, 0x599CFF},
        {"accentSubtle", Theme::accentSubtle, 0xE6EFFF, 0x18263D},
        {"violet", Theme::violet, 0x7646E8, 0xA373FF},
        {"success", Theme::success, 0x16843A, 0x6FDA74},
        {"warning", Theme::warning, 0xB8560A, 0xFA8E3B},
        {"danger", Theme::danger, 0xCF2F25, 0xF05448},
        {"cyan", Theme::cyan, 0x0B7F99, 0x55D3F1},
        {"yellow", Theme::yellow, 0x9A7400, 0xF7D144},
        {"track", Theme::track, 0xECECEF, 0x262626},
        {"raised", Theme::raised, 0xFFFFFF, 0x3A3A3A},
        {"controlBorder", Theme::controlBorder, 0xDCDCE0, 0x363636},
        {"primaryTop", Theme::primaryTop, 0x3F83F5, 0x4A8DF8},
        {"primaryBottom", Theme::primaryBottom, 0x1F66E5, 0x2563EB},
        {"successTop", Theme::successTop, 0x1F9E4A, 0x1B8F42},
        {"successBottom", Theme::successBottom, 0x16843A, 0x14722F},
        {"Section.scope", Theme::Section::scope, 0x9985D8, 0x9985D8},
        {"Section.tune", Theme::Section::tune, 0x3473C5, 0x4A86D4},
        {"Section.watch", Theme::Section::watch, 0x70AC96, 0x70AC96},
        {"Section.echo", Theme::Section::echo, 0xCA8198, 0xCA8198},
        {"Section.scout", Theme::Section::scout, 0xC9A443, 0xD6B65E},
    };
    for (const Pair &p : pairs) {
        const QColor light = p.color.resolved(Appearance::Light);
        const QColor dark = p.color.resolved(Appearance::Dark);
        // QColor::rgb() carries alpha in its top byte, so an opaque 0x161616 comes back as
        // 0xFF161616. The mask drops that byte to match the table, and the alpha checks below
        // cover what the mask hides.
        EXPECT_EQ(light.rgb() & 0xFFFFFF, p.light) << p.name;
        EXPECT_EQ(dark.rgb() & 0xFFFFFF, p.dark) << p.name;
        EXPECT_EQ(light.alpha(), 255) << p.name;
        EXPECT_EQ(dark.alpha(), 255) << p.name;
    }
}

// Raw values match by exact case, and whatever does not match becomes nullopt; saved() then turns
// that into System, so "Dark" and "sepia" in the settings both mean following the desktop.
TEST(AppearancePreferenceTest, RawValuesTitlesAndStoredValues)
{
    using namespace AppearancePreferences;
    EXPECT_EQ(all(), (QList{AppearancePreference::System, AppearancePreference::Light, AppearancePreference::Dark}));
    EXPECT_EQ(rawValue(AppearancePreference::Dark), "dark");
    EXPECT_EQ(title(AppearancePreference::System), "System");
    EXPECT_EQ(fromRawValue("light"), AppearancePreference::Light);
    EXPECT_EQ(fromRawValue("Dark"), std::nullopt);
    EXPECT_EQ(fromRawValue(""), std::nullopt);

    // The directory is declared before the defaults, so it is removed after them. Nothing has been
    // stored yet, which makes the first saved() the answer for a missing key.
    TempDir dir;
    const auto defaults = UserDefaults::atPath(dir.file("defaults.json"));
    EXPECT_EQ(saved(*defaults), AppearancePreference::System);
    const struct {
        JSONValue stored;
        AppearancePreference expected;
    } cases[] = {
        {JSONValue(QStringLiteral("dark")), AppearancePreference::Dark},
        {JSONValue(QStringLiteral("light")), AppearancePreference::Light},
        {JSONValue(QStringLiteral("Dark")), AppearancePreference::System},
        {JSONValue(QStringLiteral("sepia")), AppearancePreference::System},
        {JSONValue(1.0), AppearancePreference::System},
    };
    for (const auto &c : cases) {
        // The rounds overwrite one key, so the last value, 1.0, is what the check after the loop
        // expects to find untouched.
        defaults->set(defaultsKey, c.stored);
        EXPECT_EQ(saved(*defaults), c.expected) << c.stored.serialize().toStdString();
    }
    // An unknown value is read as system but left as it is.
    EXPECT_EQ(defaults->value(defaultsKey), JSONValue(1.0));
}

// Adds nothing to KitTest but a suite name of its own for the tests that follow the theme.
class ThemeFollowingTest : public KitTest {};

TEST_F(ThemeFollowingTest, SystemPreferenceFollowsTheDesktopAndAnExplicitOneOverridesIt)
{
    Theme &theme = Theme::shared();
    int changes = 0;
    // The theme outlives this test while the lambda refers to a local counter, so the connection
    // has to be cut before the test returns; a later change would otherwise write to a dead
    // variable.
    const auto connection = QObject::connect(&theme, &Theme::changed, [&] { ++changes; });

    theme.setPreference(AppearancePreference::System);
    EXPECT_EQ(theme.appearance(), Appearance::Light); // no desktop preference
    // The first field is the desktop's colour scheme, the second its reduced-motion setting.
    KitEnvironment::desktop().set({Appearance::Dark, false});
    EXPECT_EQ(theme.appearance(), Appearance::Dark);
    EXPECT_EQ(theme.color(Theme::background).rgb() & 0xFFFFFF, 0x161616u);
    theme.setPreference(AppearancePreference::Light);
    EXPECT_EQ(theme.color(Theme::background).rgb() & 0xFFFFFF, 0xF3F3F3u);
    // Counted after the switch to Light, whose own signals are not in question here. The desktop
    // then ends on Dark, so returning to System below must show dark: the theme has to know the
    // desktop's latest state even when an explicit preference hid it.
    const int before = changes;
    KitEnvironment::desktop().set({Appearance::Light, false});
    KitEnvironment::desktop().set({Appearance::Dark, false});
    EXPECT_EQ(changes, before) << "a desktop change under an explicit preference changes nothing";
    theme.setPreference(AppearancePreference::System);
    EXPECT_TRUE(theme.isDark());

    // A desktop without a colour scheme means light, even straight after dark, and reduced motion
    // is followed independently of it.
    KitEnvironment::desktop().set({std::nullopt, true});
    EXPECT_TRUE(theme.reduceMotion());
    EXPECT_FALSE(theme.isDark());
    QObject::disconnect(connection);
}

TEST_F(ThemeFollowingTest, TheApplicationPaletteFollowsSoStockWidgetsDoToo)
{
    setAppearance(Appearance::Dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb() & 0xFFFFFF, 0x161616u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Text).rgb() & 0xFFFFFF, 0xEDEDEDu);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).rgb() & 0xFFFFFF, 0x599CFFu);
    // The application's style is a proxy, so Fusion is found one level down, as its base style.
    const auto *style = qobject_cast<const QProxyStyle *>(QApplication::style());
    ASSERT_TRUE(style) << "the application's style is Fusion with the kit's changes";
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    setAppearance(Appearance::Light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb() & 0xFFFFFF, 0xF3F3F3u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ThemeFollowingTest, ScrollAreasMadeAtAnyTimeHaveNoScrollBarsAndNoBorder)
{
    QListWidget list;
    // A hundred rows in an area 100 pixels high would bring up a vertical bar under Qt's default
    // policy, so the hidden bar below is the look's doing and not a lack of content.
    for (int i = 0; i < 100; ++i)
        list.addItem(QString::number(i));
    QTextEdit text;
    text.setFrameShape(QFrame::Box); // before it is shown: the kit's choice wins
    for (QAbstractScrollArea *area : {static_cast<QAbstractScrollArea *>(&list), static_cast<QAbstractScrollArea *>(&text)}) {
        area->resize(200, 100);
        area->show();
        settle();
        EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    }
    // The bar object exists and keeps the scroll position even when its policy hides it, so its
    // value shows that scrolling works.
    list.scrollToBottom();
    EXPECT_GT(list.verticalScrollBar()->value(), 0) << "it still scrolls";

    // A page's scroll area is no Tab stop (it can't show the focus); a list keeps its stop.
    QScrollArea page;
    page.show();
    settle();
    EXPECT_EQ(page.focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(list.focusPolicy(), Qt::StrongFocus);
}

// An area that asks for it keeps a slim bar along that side, shown only while its content runs
// past the edge, through the look's polish; the other side stays without one.
TEST_F(ThemeFollowingTest, AnAreaCanShowThatMoreLiesToTheSide)
{
    QListWidget list;
    for (int i = 0; i < 100; ++i)
        list.addItem(QString("row %1 with a long text that runs past the right edge of the list").arg(i));
    // Asked for before the first show, because that is when Qt polishes a widget and the look
    // applies its scroll bar choice.
    Scrollbars::showWhenNeeded(list, Qt::Horizontal);
    list.resize(200, 100);
    list.show();
    settle();
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(list.horizontalScrollBar()->isVisible());
    EXPECT_LE(list.horizontalScrollBar()->height(), 10) << "slim";
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    const QImage bar = list.horizontalScrollBar()->grab().toImage();
    // The list stands at its start, so the thumb lies at the left. In a bar 200 pixels wide the
    // samples are x = 25, on the thumb, and x = 198, on the track past its end.
    EXPECT_NE(bar.pixelColor(bar.width() / 8, bar.height() / 2), bar.pixelColor(bar.width() - 2, bar.height() / 2))
        << "the thumb at the start is drawn, the rest of the track is clear";
    list.resize(900, 100);
    settle();
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << "everything fits";
}

TEST_F(ThemeFollowingTest, AWidgetRedrawsInTheNewAppearanceWithoutBeingRebuilt)
{
    // One Stage is drawn before and after the switch. A colour resolved once at construction would
    // still give 0xF3F3F3 the second time.
    Stage stage;
    renderToPNG(stage, QStringLiteral("theme-stage-light"), QSize(80, 60));
    EXPECT_EQ(rgbAt(picture(stage), QPoint(40, 30)), 0xF3F3F3u);
    setAppearance(Appearance::Dark);
    EXPECT_EQ(rgbAt(picture(stage), QPoint(40, 30)), 0x161616u);
}

TEST_F(ThemeFollowingTest, TheStoredPreferenceIsAppliedAtOnceWhenTheSettingsChangeIt)
{
    TempDir dir;
    const auto defaults = UserDefaults::atPath(dir.file("defaults.json"));
    defaults->set(AppearancePreferences::defaultsKey, JSONValue(QStringLiteral("dark")));
    // Lives only as long as this test, and the look is given its address. That is why the last
    // line points the theme back at the shared fake desktop before this one is destroyed.
    FakeDesktopAppearance desktop;
    installApplicationLook(*qApp, defaults, &desktop);
    // Installing the look applies the stored value before it returns, so this is checked without
    // waiting; later changes to the settings are given time to arrive.
    EXPECT_EQ(Theme::shared().preference(), AppearancePreference::Dark);
    defaults->set(AppearancePreferences::defaultsKey, JSONValue(QStringLiteral("light")));
    EXPECT_TRUE(waitUntil([] { return Theme::shared().preference() == AppearancePreference::Light; }));
    defaults->set(AppearancePreferences::defaultsKey, JSONValue(QStringLiteral("system")));
    EXPECT_TRUE(waitUntil([] { return Theme::shared().preference() == AppearancePreference::System; }));
    // Back to the fake desktop of the other tests.
    followSystemAppearance(Theme::shared(), &KitEnvironment::desktop());
}

// The desktop portal's settings interface, answering from a table like a real portal does:
// a variant holding the value's variant, and an error for a key it does not know.
class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Bare values by key, without any variant around them; Read() and change() add the wrapping
    // their message needs.
    QMap<QString, QVariant> values;
    // Empty until servePortal() fills it, so change() may be called only after that.
    std::optional<QDBusConnection> bus;

    // Stores the value before announcing it, so a client that answers the signal with a Read()
    // gets the new value and not the old one.
    void change(const QString &key, const QVariant &value)
    {
        values[key] = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The signal wraps the value in one variant, while Read() below wraps it in two; the
        // reader has to cope with both depths.
        signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
        bus->send(signal);
    }

public slots:
    // QtDBus finds the slot by the method name in the call, so the capital letter has to stay.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") || !values.contains(key)) {
            // Once an error reply is sent, QtDBus ignores the slot's return value; the empty one
            // below merely satisfies the signature.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values[key])));
    }
};

class PortalAppearanceTest : public testing::Test {
protected:
    QDBusConnection connect(const QString &name) { return m_bus.connect(name); }
    // Returns void because the ASSERT macros need it. The object is registered before the service
    // name, so a client that sees the name can already reach the object.
    void servePortal(FakePortal &portal)
    {
        QDBusConnection service = connect(QStringLiteral("portal"));
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        portal.bus = service;
    }

    // As a fixture member the bus is destroyed after the test body's locals, so portals and
    // readers go before the bus they use.
    PrivateBus m_bus;
};

TEST_F(PortalAppearanceTest, ReadsTheColourSchemeAndReducedMotionAndFollowsChanges)
{
    FakePortal portal;
    portal.values = {{QStringLiteral("color-scheme"), QVariant::fromValue(uint(1))},
                     {QStringLiteral("reduced-motion"), QVariant::fromValue(uint(1))}};
    servePortal(portal);
    PortalAppearance appearance(connect(QStringLiteral("app")));
    ASSERT_TRUE(waitUntil([&] { return appearance.current() == DesktopAppearance{Appearance::Dark, true}; }));

    // Counting starts once the first reads are in. Then scheme 2 (light), scheme 0 (none) and
    // motion 0 make the three changes expected at the end.
    int changes = 0;
    QObject::connect(&appearance, &SystemAppearanceSource::changed, [&] { ++changes; });
    portal.change(QStringLiteral("color-scheme"), QVariant::fromValue(uint(2)));
    ASSERT_TRUE(waitUntil([&] { return appearance.current().colorScheme == Appearance::Light; }));
    portal.change(QStringLiteral("color-scheme"), QVariant::fromValue(uint(0)));
    ASSERT_TRUE(waitUntil([&] { return appearance.current().colorScheme == std::nullopt; }));
    // Sent before the motion change on the same connection, and D-Bus keeps that order. Once the
    // motion change is seen, the unrelated key has been delivered too, so no separate wait is
    // needed.
    portal.change(QStringLiteral("accent-color"), QVariant::fromValue(uint(9)));
    portal.change(QStringLiteral("reduced-motion"), QVariant::fromValue(uint(0)));
    ASSERT_TRUE(waitUntil([&] { return !appearance.current().reduceMotion; }));
    EXPECT_EQ(changes, 3) << "an unrelated key is no change";
}

TEST_F(PortalAppearanceTest, WithoutAPortalOrAKnownKeyTheDefaultsHold)
{
    PortalAppearance nobody(connect(QStringLiteral("lonely")));
    FakePortal portal; // knows no keys
    servePortal(portal);
    PortalAppearance unknown(connect(QStringLiteral("app")));
    // The expected state is also the starting state, so there is nothing to wait for; a fixed
    // pause gives a wrong answer the time to turn up.
    spinEventLoop(200);
    EXPECT_EQ(nobody.current(), DesktopAppearance{});
    EXPECT_EQ(unknown.current(), DesktopAppearance{});
    // No connection was opened under this name, so Qt hands out a disconnected one.
    PortalAppearance disconnected(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_EQ(disconnected.current(), DesktopAppearance{});
}

TEST(PortalAppearanceDecodingTest, ValuesOfEveryNestingAndTypeDecode)
{
    // The number 1 inside two variants, the shape the portal's Read() gives. Below, an unknown
    // number, a string holding a digit and an empty variant all count as no preference.
    const auto nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))))));
    EXPECT_EQ(PortalAppearance::colorScheme(nested), Appearance::Dark);
    EXPECT_EQ(PortalAppearance::colorScheme(QVariant::fromValue(uint(2))), Appearance::Light);
    EXPECT_EQ(PortalAppearance::colorScheme(QVariant::fromValue(7u)), std::nullopt);
    EXPECT_EQ(PortalAppearance::colorScheme(QVariant(QStringLiteral("1"))), std::nullopt);
    EXPECT_EQ(PortalAppearance::colorScheme(QVariant()), std::nullopt);
    EXPECT_TRUE(PortalAppearance::reducedMotion(QVariant::fromValue(uint(1))));
    EXPECT_FALSE(PortalAppearance::reducedMotion(QVariant::fromValue(uint(0))));
}

} // namespace

#include "ThemeTests.moc"
