// Libraries of the system opened on first use: a function that resolves and runs, and the
// errors that name what is missing.
#include "Support/OrvaneError.h"
#include "Support/SystemLibrary.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Orvane;

namespace {

TEST(SystemLibrary, OpensOnFirstUseFromAnyThread)
{
    SystemLibrary zlib("libz.so.1");
    std::vector<std::thread> threads;
    std::vector<const char *> versions(8, nullptr);
    // zlib's "const char *zlibVersion(void)".
    for (std::size_t index = 0; index < versions.size(); ++index)
        threads.emplace_back([&, index] { versions[index] = zlib.function<const char *()>("zlibVersion")(); });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(versions.front(), nullptr);
    EXPECT_TRUE(QByteArray(versions.front()).startsWith("1.")) << versions.front();
    for (const char *version : versions)
        EXPECT_STREQ(version, versions.front());
}

TEST(SystemLibrary, SaysWhichLibraryOrFunctionIsMissing)
{
    struct Case {
        const char *library;
        const char *function;
        const char *says;
    } cases[] = {
        {"libnot-a-library-here.so.7", "anything", "libnot-a-library-here.so.7 couldn't be loaded: "},
        {"libz.so.1", "no_such_function", "libz.so.1 has no no_such_function."},
    };
    for (const Case &c : cases) {
        SystemLibrary library(c.library);
        // Asked twice: the second answer is the same error, not a crash or a retry's success.
        for (int round = 0; round < 2; ++round) {
            try {
                library.function<void()>(c.function);
                ADD_FAILURE() << c.library << " " << c.function << " resolved";
            } catch (const OrvaneError &error) {
                EXPECT_TRUE(error.description().startsWith(QString::fromLatin1(c.says)))
                    << error.description().toStdString();
            }
        }
    }
}

} // namespace
