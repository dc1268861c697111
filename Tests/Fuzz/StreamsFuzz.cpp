// Any provider stream, line by line: the SSE reader and the four providers' stream decoders
// never crash, fail only with the system's own errors, and keep their memory bounded (the
// run's memory limit fails a decoder that allocates for a far index).
#include "FuzzSupport.h"

#include "AI/AISSE.h"
#include "AI/ClaudeClient.h"
#include "AI/GeminiClient.h"
#include "AI/OpenAIClient.h"
#include "AI/OpenRouterClient.h"
#include "AI/StreamingClient.h"
#include "Support/OrvaneError.h"

#include <cstdint>

using namespace Orvane;

namespace {

void run(AIStreamDecoder &decoder, const QStringList &lines)
{
    try {
        for (const QString &line : lines) {
            (void)AISSE::json(line);
            const AIStreamStep step = decoder.line(line);
            (void)decoder.partial();
            if (step.done)
                break;
        }
        (void)decoder.finish();
    } catch (const OrvaneError &) {
        // A stream may fail with its own classified error.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const QString key = QStringLiteral("sk-fuzz-key-0123456789");
    const QString model = QStringLiteral("model");
    run(*ClaudeClient::streamDecoder(key), lines);
    run(*OpenAIClient::streamDecoder(key, model), lines);
    run(*GeminiClient::streamDecoder(key, model), lines);
    run(*OpenRouterClient::streamDecoder(key, model, AIProviderID::OpenRouter), lines);
    run(*OpenRouterClient::streamDecoder(key, model, AIProviderID::Compatible), lines);
    return 0;
}
