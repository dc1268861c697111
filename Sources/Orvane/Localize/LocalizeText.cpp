/*
 * Turns locale data into short display texts: a status label, the countries reached, a language
 * code and a flag emoji. The functions keep no state and work independently of each other.
 * Unrecognized input mostly falls back to a plainer text, while the flag comes back empty.
 */
#include "Localize/LocalizeText.h"

#include "Changes/ChangeStore.h"
#include "Chat/ChatStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/GlossaryEditor.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeViewParts.h"
#include "Localize/MarketsStep.h"
#include "Localize/SendStep.h"
#include "Localize/TranslateStep.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
using namespace LocalizeViewParts;

QString LocalizeText::statusLabel(const LocaleInfo &info)
{
    if (info.status == QLatin1String("live") || info.status == QLatin1String("public_localized"))
        return QStringLiteral("On your page");
    if (info.status == QLatin1String("in_next_version"))
        return QStringLiteral("In next version");
    if (info.status == QLatin1String("unchecked"))
        return QStringLiteral("Not checked");
    // Any status not matched above, including an empty one, ends up here.
    return QStringLiteral("Not added yet");
}

QString LocalizeText::reachText(const LocaleInfo &info)
{
    if (!info.reach.isEmpty()) {
        const QStringList shown = info.reach.mid(0, 3);
        QString text = QStringLiteral("Reaches ") + shown.join(QStringLiteral(", "));
        // The larger of the list size and reachCount is the total, so a low count cannot make the
        // remainder negative. Five listed countries with a reachCount of 12 show three names and "
        // +9 more".
        const int more = std::max(int(info.reach.size()), info.reachCount) - int(shown.size());
        if (more >= 1)
            text += QStringLiteral(" +%1 more").arg(more);
        return text;
    }
    if (info.storefront.isEmpty())
        return info.code;
    const QString code = info.storefront.toUpper();
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    // Qt returns AnyTerritory for a code it doesn't know; the uppercase code is shown then.
    const QString name = territory == QLocale::AnyTerritory ? code : QLocale::territoryToString(territory);
    return QStringLiteral("Main country: ") + name;
}

QString LocalizeText::isoLanguage(const QString &code)
{
    // Only the part before the first hyphen is kept, so "pt-BR" becomes "PT". The generic "no" is
    // mapped to Bokmål and gives "NB".
    QString language = code.section(QLatin1Char('-'), 0, 0).toLower();
    if (language == QLatin1String("no"))
        language = QStringLiteral("nb");
    return language.toUpper();
}

QString LocalizeText::flag(const QString &country)
{
    if (country.size() != 2)
        return {};
    QString out;
    for (const QChar c : country.toUpper()) {
        if (c < u'A' || c > u'Z')
            return {};
        // Shifts the letter into Unicode's regional indicators, which start at U+1F1E6 for A. "us"
        // becomes U+1F1FA U+1F1F8, a pair that fonts with flag support draw as one flag. These lie
        // beyond 16 bits, so fromUcs4 is needed to encode each as a surrogate pair.
        const char32_t symbol = 0x1F1E6 + char32_t(c.unicode() - u'A');
        out += QString::fromUcs4(&symbol, 1);
    }
    return out;
}

} // namespace Orvane
