/*
 * Turns a language tag into ICU's English display name, but only if ICU can name each of its
 * language, script and country. The tag is first converted to an ICU locale ID, which knownPart
 * then checks part by part, before the full name is requested.
 */
#include "Support/LocaleName.h"

#include <unicode/uloc.h>

#include <array>

namespace Orvane {

namespace {

using Getter = int32_t (*)(const char *, char *, int32_t, UErrorCode *);
using DisplayGetter = int32_t (*)(const char *, const char *, UChar *, int32_t, UErrorCode *);

// The part's code and its English name; the name is the code itself when the part is unknown.
bool knownPart(const char *localeID, Getter part, DisplayGetter display)
{
    std::array<char, 32> code{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = part(localeID, code.data(), int32_t(code.size()), &status);
    if (U_FAILURE(status))
        return false;
    // An absent part passes: "de" has neither script nor country.
    if (length == 0)
        return true;
    std::array<UChar, 128> name{};
    status = U_ZERO_ERROR;
    const int32_t nameLength = display(localeID, "en", name.data(), int32_t(name.size()), &status);
    if (U_FAILURE(status) || nameLength <= 0)
        return false;
    const QString shown = QString::fromUtf16(reinterpret_cast<const char16_t *>(name.data()), nameLength);
    // Falling back to the code is not a failure status in ICU, so only this comparison reveals an
    // unknown part.
    return shown.compare(QString::fromLatin1(code.data(), length), Qt::CaseInsensitive) != 0;
}

} // namespace

std::optional<QString> englishLocaleName(const QString &code)
{
    // Characters outside Latin-1 become '?', which no valid tag contains.
    const QByteArray tag = code.trimmed().toLatin1();
    if (tag.isEmpty() || code.contains(u'_'))
        return std::nullopt;
    std::array<char, ULOC_FULLNAME_CAPACITY> localeID{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    uloc_forLanguageTag(tag.constData(), localeID.data(), int32_t(localeID.size()), &parsed, &status);
    // ICU may stop at an ill-formed tail without failing, so the consumed length must cover the
    // whole tag.
    if (U_FAILURE(status) || parsed != tag.size())
        return std::nullopt;
    if (!knownPart(localeID.data(), uloc_getLanguage, uloc_getDisplayLanguage) ||
        !knownPart(localeID.data(), uloc_getScript, uloc_getDisplayScript) ||
        !knownPart(localeID.data(), uloc_getCountry, uloc_getDisplayCountry))
        return std::nullopt;
    std::array<UChar, 256> name{};
    status = U_ZERO_ERROR;
    const int32_t length =
        uloc_getDisplayName(localeID.data(), "en", name.data(), int32_t(name.size()), &status);
    if (U_FAILURE(status) || length <= 0)
        return std::nullopt;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name.data()), length);
}

} // namespace Orvane
