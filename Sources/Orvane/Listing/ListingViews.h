#pragma once

class QFrame;
class QWidget;

// Small drawing helpers the listing check views share.
namespace Orvane::ListingViews {

// A hairline in the border colour.
QFrame *divider(QWidget *parent);

} // namespace Orvane::ListingViews
