#pragma once

namespace Orvane {

// The program entry of the windowed app: the application object with the kit's look, then the
// launch mode. A mode that ends the process (the credential self-checks, the captures, the
// onboarding walk) never opens the window; the ordinary start makes the root state, starts the
// mascot coordinator and the update integration, and opens the main window.
class OrvaneApp final {
public:
    static int run(int argc, char **argv);
};

} // namespace Orvane
