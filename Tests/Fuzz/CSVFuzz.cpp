// Any text parses without failing, and rows written by make() read back as the same rows.
#include "FuzzSupport.h"

#include "Rules/CSV.h"

#include <cstdint>

using namespace Orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<QStringList> rows = CSV::parse(text);
    if (rows.empty())
        return 0;
    const QStringList header = rows.front();
    rows.erase(rows.begin());
    const std::vector<QStringList> back = CSV::parse(CSV::make(header, rows));
    std::vector<QStringList> expected{header};
    expected.insert(expected.end(), rows.begin(), rows.end());
    FUZZ_CHECK(back == expected);
    return 0;
}
