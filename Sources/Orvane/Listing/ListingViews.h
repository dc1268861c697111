#pragma once

class QFrame;
class QString;
class QWidget;

// Small helpers the listing views share.
namespace Orvane::ListingViews {

// A hairline in the border colour.
QFrame *divider(QWidget *parent);

// A field's label ("Subtitle"), or the key itself for a field the rules don't know.
QString fieldLabel(const QString &key);

} // namespace Orvane::ListingViews
