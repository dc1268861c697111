#pragma once

#include "AI/AIProvider.h"
#include "AI/NetworkTransport.h"
#include "Support/LocalHttpServer.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Orvane::Testing {

// The real network transport with retry waits recorded instead of slept.
class NoWaitTransport final : public NetworkTransport {
public:
    QCoro::Task<void> backoff(double seconds, CancellationToken cancel) const override
    {
        waits->push_back(seconds);
        cancel.throwIfCancelled();
        co_return;
    }
    std::shared_ptr<std::vector<double>> waits = std::make_shared<std::vector<double>>();
};

struct TurnResult {
    std::optional<AITurn> turn;
    std::exception_ptr error;
    std::vector<AIEvent> events;

    // The content events' block lists, in order.
    std::vector<std::vector<JSONValue>> contents() const
    {
        std::vector<std::vector<JSONValue>> lists;
        for (const AIEvent &event : events) {
            if (const AIEvent::Content *content = event.asContent())
                lists.push_back(content->blocks);
        }
        return lists;
    }
};

inline TurnResult streamTurn(const AIProvider &provider, const AIChatRequest &request = {})
{
    TurnResult result;
    auto events = std::make_shared<std::vector<AIEvent>>();
    AIEventHandler onEvent = [events](AIEvent event) -> QCoro::Task<void> {
        events->push_back(std::move(event));
        co_return;
    };
    try {
        result.turn = await(provider.stream(request, onEvent));
    } catch (...) {
        result.error = std::current_exception();
    }
    result.events = *events;
    return result;
}

// The key test's text, or the failure's description prefixed with "error: ".
inline QString keyTest(const AIProvider &provider)
{
    try {
        return await(provider.test());
    } catch (const OrvaneError &error) {
        return QStringLiteral("error: ") + error.description();
    }
}

// The blocks of a turn without its provider-state block.
inline JSONValue visible(const std::vector<JSONValue> &content)
{
    JSONValue::Array blocks;
    for (const JSONValue &block : content) {
        if (block["type"].string() != QStringLiteral("provider_state"))
            blocks.push_back(block);
    }
    return JSONValue(std::move(blocks));
}

// One recorded stream and what the client must make of it.
struct StreamCase {
    const char *name;
    std::vector<QByteArray> lines;
    const char *blocks;          // the visible blocks of the turn, as JSON
    std::optional<QString> stop; // the stop reason
    const char *error = nullptr; // instead of a turn: the failure's description
    const char *unreadable = nullptr; // why the body could not be read, when it could not
};

inline std::string caseName(const testing::TestParamInfo<StreamCase> &info)
{
    return info.param.name;
}

// Checks one streamed turn against its case.
inline void expectTurn(const TurnResult &result, const StreamCase &c)
{
    if (c.error) {
        const std::optional<AIError> error = errorAs<AIError>(result.error);
        ASSERT_TRUE(error) << "expected a failure";
        EXPECT_EQ(error->description(), QString::fromUtf8(c.error));
        return;
    }
    ASSERT_FALSE(result.error) << errorAs<AIError>(result.error).value_or(AIError::offline())
                                      .description()
                                      .toStdString();
    EXPECT_EQ(visible(result.turn->content), json(c.blocks))
        << visible(result.turn->content).serialize().toStdString();
    EXPECT_EQ(result.turn->stopReason, c.stop);
    EXPECT_EQ(result.turn->unreadable,
              c.unreadable ? std::optional(QString::fromUtf8(c.unreadable)) : std::nullopt);
}

} // namespace Orvane::Testing
