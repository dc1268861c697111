// The network module's entry and its version: the only names it exports.
#include "Network/QtNetworkSession.h"

#include "Support/ModuleVersion.h"
#include "Support/NetworkStack.h"

namespace Orvane {

namespace {

class QtNetworkStack final : public NetworkStack {
public:
    NetworkSession &threadSession() override { return m_shared; }
    void endThreadSession() override { QtNetworkSession::endThreadManager(); }
    std::unique_ptr<NetworkSession> newSession(const QString &cacheDirectory, qint64 cacheBytes) override
    {
        return std::make_unique<QtNetworkSession>(cacheDirectory, cacheBytes);
    }

private:
    // Holds nothing of its own: every send looks the calling thread's manager up.
    QtNetworkSession m_shared;
};

} // namespace

} // namespace Orvane

ORVANE_DECLARE_MODULE()

extern "C" __attribute__((visibility("default"))) Orvane::NetworkStack *orvane_network_stack()
{
    static Orvane::QtNetworkStack stack;
    return &stack;
}
