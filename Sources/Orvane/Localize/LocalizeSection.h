#pragma once

namespace Orvane {

// Where the Localize tab stands: its home or one of the three steps.
enum class LocalizeSection { Home, Markets, Translate, Send };

} // namespace Orvane
