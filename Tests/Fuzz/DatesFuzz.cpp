// The strict date reader never fails on any text, and what it accepts is a valid date.
#include "FuzzSupport.h"

#include "Support/Format.h"

#include <cstdint>

using namespace Orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto date = Format::date(text))
        FUZZ_CHECK(date->isValid());
    return 0;
}
