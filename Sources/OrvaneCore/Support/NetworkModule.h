#pragma once

namespace Orvane {

class NetworkStack;

// The network module (liborvane-network.so), which holds everything that links the network
// libraries: loading them is a good part of a start, and most starts send nothing before the
// first frame. It is loaded the first time a request is sent, from any thread, and kept.
class NetworkModule final {
public:
    static constexpr const char *fileName = "liborvane-network.so";
    static constexpr const char *entryName = "orvane_network_stack";

    // Throws NetworkError (ModuleUnavailable) when the module can't be loaded, its text naming
    // the module and saying to reinstall.
    static NetworkStack &stack();
    // Ends the calling thread's session, if the module is loaded and the thread has one; never
    // loads it.
    static void endThreadSession();
};

} // namespace Orvane
