// The command-line AI tools are looked up once per process, and every chat store asks for
// them. Here they are found nowhere and the login shell names none, so each state resolves
// its AI connection the same way on any machine.
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

class NoToolsInstalled final : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("PATH", "/usr/bin:/bin");
        qputenv("SHELL", "/bin/false");
    }

private:
    QTemporaryDir m_home;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new NoToolsInstalled);

} // namespace
