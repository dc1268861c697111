#pragma once

#include <functional>

namespace Orvane {

class MainWindow;

// The program entry of the windowed app: the application object with the kit's look, then the
// launch mode. A mode that ends the process (the credential self-checks, the captures, the
// onboarding walk) never opens the window; the ordinary start makes the root state, starts the
// mascot coordinator and the update integration, and opens the main window.
class OrvaneApp final {
public:
    // `shown` is called once the window is shown (the start-up benchmark watches it paint).
    static int run(int argc, char **argv, std::function<void(MainWindow &)> shown = {});
};

} // namespace Orvane
