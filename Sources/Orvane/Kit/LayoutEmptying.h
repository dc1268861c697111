#pragma once

class QLayout;

namespace Orvane {

// Empties a layout that a view fills again from its state: every item goes, and each widget
// is deleted from the event loop, so a widget whose own click started the redraw survives
// until its handler has returned. Nested layouts go with their items; their widgets stay the
// parent widget's children.
void emptyLayout(QLayout *layout);

} // namespace Orvane
