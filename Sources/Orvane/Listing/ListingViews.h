#pragma once

class QFrame;
class QWidget;

// Small drawing helpers the listing check views share.
namespace Orvane::ListingViews {

// Empties a body that is drawn again from its state: its widgets go at once from view.
void clear(QWidget *body);
// A hairline in the border colour.
QFrame *divider(QWidget *parent);

} // namespace Orvane::ListingViews
