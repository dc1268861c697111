// A stand-in for a module of the programs' own, built once with this build's version, once with
// another's and once stating none (an older module): its one entry says it was reached.
#ifdef ORVANE_MODULE_VERSION
#include "Support/ModuleVersion.h"

ORVANE_DECLARE_MODULE()
#endif

extern "C" __attribute__((visibility("default"))) int orvane_test_module_entry()
{
    return 42;
}
