// The engine's output framing: however a stream is cut into chunks, the lines handed out are
// exactly those of the whole stream split at line feeds, without one carriage return before
// each feed, empty ones skipped, and the unfinished tail held back.
#include "FuzzSupport.h"

#include "Support/LineBuffer.h"

#include <cstdint>

using namespace Orvane;

namespace {

std::vector<QByteArray> reference(const QByteArray &stream)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end = stream.indexOf('\n'); end >= 0; end = stream.indexOf('\n', start)) {
        QByteArray line = stream.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first bytes choose the chunk sizes, the rest is the stream.
    const size_t cuts = std::min<size_t>(data[0] % 16, size - 1);
    const uint8_t *sizes = data + 1;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1 + cuts), qsizetype(size - 1 - cuts));

    LineBuffer buffer;
    std::vector<QByteArray> seen;
    qsizetype offset = 0;
    for (size_t i = 0; offset < stream.size(); ++i) {
        const qsizetype length = cuts ? 1 + sizes[i % cuts] : stream.size();
        for (QByteArray &line : buffer.append(stream.mid(offset, length)))
            seen.push_back(std::move(line));
        offset += length;
    }
    FUZZ_CHECK(seen == reference(stream));
    return 0;
}
