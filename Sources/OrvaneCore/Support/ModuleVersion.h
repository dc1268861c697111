#pragma once

// A module of the programs' own states the version of the programs it was built with, and the
// loader (ProgramModule) refuses a module of another: a module is built against the programs'
// own classes and layouts, so one left from another version would call into them wrongly.
// The build gives the modules and the loader the same ORVANE_MODULE_VERSION; each module says
// ORVANE_DECLARE_MODULE() once, outside any namespace. Nothing here needs Qt, so a module that
// links nothing of the programs can say it too.
#ifndef ORVANE_MODULE_VERSION
#error "ORVANE_MODULE_VERSION is given by the build to the modules and their loader"
#endif

// The name the loader asks a module for before anything else.
#define ORVANE_MODULE_VERSION_ENTRY "orvane_module_version"

#define ORVANE_DECLARE_MODULE()                                                                    \
    extern "C" __attribute__((visibility("default"))) const char *orvane_module_version()         \
    {                                                                                              \
        return ORVANE_MODULE_VERSION;                                                              \
    }
