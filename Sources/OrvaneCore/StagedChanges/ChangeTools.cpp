/*
 * Keeps two fixed sets of names with no name in common. Each is built on the first call and
 * returned by reference to one shared object, so callers may hold that reference while the program
 * runs.
 */
#include "StagedChanges/ChangeTools.h"

namespace Orvane::ChangeTools {

const QSet<QString> &propose()
{
    static const QSet<QString> names{QStringLiteral("propose_listing_change"),
                                     QStringLiteral("propose_review_reply")};
    return names;
}

const QSet<QString> &approval()
{
    // QSet matches exactly, case included, so "Apply_change" isn't found. The batch and price
    // forms need their own entries.
    static const QSet<QString> names{
        QStringLiteral("apply_change"),         QStringLiteral("recover_change"),
        QStringLiteral("discard_change"),       QStringLiteral("undo_change"),
        QStringLiteral("refresh_change"),       QStringLiteral("create_app_version"),
        QStringLiteral("submit_for_review"),    QStringLiteral("enable_conversion_reports"),
        QStringLiteral("apply_change_batch"),   QStringLiteral("retry_change"),
        QStringLiteral("retry_change_batch"),   QStringLiteral("undo_change_batch"),
        QStringLiteral("discard_change_batch"), QStringLiteral("apply_price_change"),
        QStringLiteral("discard_price_change"),
    };
    return names;
}

} // namespace Orvane::ChangeTools
