/*
 * Supplies the display name, drawing data and debug flag for the mascots, picked by the wrapped
 * enum value. The silhouette, eye centres and eye size share one design space, so whoever draws a
 * mascot has to scale all three by the same factor. The eye table and the debug flag are set up on
 * first use and do not change afterwards.
 */
#include "Mascots/Bot.h"

#include <QtGlobal>

namespace Orvane {

QString Bot::name() const
{
    if (m_value == Scout)
        return QStringLiteral("Zip");
    // Only the first letter changes: "scope" becomes "Scope".
    const QString raw = rawValue();
    return raw.left(1).toUpper() + raw.mid(1);
}

QString Bot::pathData() const
{
    switch (m_value) {
    case Scope:
        return QStringLiteral(
            "M112,150 C142,130 230,124 272,140 C318,158 331,214 322,258 C314,292 282,302 228,300 "
            "L138,298 C92,296 68,272 72,232 C76,197 89,174 100,163 A10,10 0 0 0 116,150 Z");
    case Tune:
        return QStringLiteral(
            "M198,96 C214,96 227,103 240,113 L334,184 C352,198 352,216 334,230 L240,304 "
            "C220,320 178,320 158,304 L62,230 C44,216 44,198 62,184 L158,113 C170,103 183,96 "
            "198,96 Z");
    case Watch:
        return QStringLiteral(
            "M82,138 C122,125 172,127 200,140 C228,127 282,124 322,137 C351,146 360,171 347,200 "
            "L311,281 C299,306 277,312 250,312 L150,312 C123,312 104,305 92,281 L54,200 C41,171 "
            "52,147 82,138 Z");
    case Echo:
        return QStringLiteral(
            "M200,72 A126,126 0 1 1 145,311 C130,306 112,311 97,307 C91,305 90,299 94,295 "
            "C103,288 107,284 104,279 A126,126 0 0 1 200,72 Z");
    case Scout:
        return QStringLiteral(
            "M132,51 L242,51 C250,51 251,54 246,61 L211,107 L270,107 C278,107 279,110 274,117 "
            "L204,207 L231,207 C240,207 241,211 234,217 L151,282 C141,290 138,286 142,276 "
            "L166,231 L109,231 C101,231 100,228 105,221 L134,175 L65,175 C58,175 57,172 62,165 "
            "L124,57 C126,53 128,51 132,51 Z");
    }
    // With no default label above, a compiler can warn when a new mascot has no case here.
    return {};
}

const std::vector<Bot::Eye> &Bot::eyes() const
{
    // Rows stand in the order of the enum, because the value itself is the index below: Echo is 3
    // and takes the fourth row, with tilts of -6 and 8. Reordering the enum or adding to it means
    // changing this table as well.
    static const std::vector<Eye> table[5] = {
        {{178, 199, 0}, {250, 202, 0}},
        {{157, 205, 0}, {242, 205, 0}},
        {{148, 218, 0}, {250, 218, 0}},
        {{164, 192, -6}, {236, 192, 8}},
        {{153, 136, 0}, {199, 136, 0}},
    };
    return table[int(m_value)];
}

QSizeF Bot::eyeSize() const
{
    switch (m_value) {
    case Scope:
        return {26, 56};
    case Tune:
        return {26, 60};
    case Watch:
    case Echo:
        return {28, 58};
    case Scout:
        return {26, 26};
    }
    return {};
}

bool Bot::debug()
{
    static const bool enabled = qEnvironmentVariableIsSet("ORVANE_BOT_DEBUG");
    return enabled;
}

} // namespace Orvane
