/*
 * Checks a table that maps each service to a base address with optional overrides on top, and two
 * helpers that join a path piece to a base and cut a URL down to its origin. The first test takes
 * one table through production only, two overrides and one override removed, so its expectations
 * depend on the calls before them. The helper tests need no table.
 */
#include "Support/EndpointTable.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

enum class Service { Store, Ads, Local };

TEST(EndpointTable, ProductionAddressesAndTheirOverrides)
{
    EndpointTable<Service> table{{Service::Store, "https://api.example.com/v1"},
                                 {Service::Ads, "https://ads.example.com"}};
    EXPECT_EQ(table.base(Service::Store), QUrl("https://api.example.com/v1"));
    // Left out of the table: no address until one is given.
    EXPECT_TRUE(table.base(Service::Local).isEmpty());

    table.setOverride(Service::Store, QUrl("http://127.0.0.1:8080"));
    table.setOverride(Service::Local, QUrl("http://127.0.0.1:9090/base"));
    EXPECT_EQ(table.base(Service::Store), QUrl("http://127.0.0.1:8080"));
    EXPECT_EQ(table.base(Service::Local), QUrl("http://127.0.0.1:9090/base"));
    // An override of one service leaves the others and the production addresses alone.
    EXPECT_EQ(table.base(Service::Ads), QUrl("https://ads.example.com"));
    EXPECT_EQ(table.productionBase(Service::Store), QUrl("https://api.example.com/v1"));

    // An override of nullopt removes the earlier one, so base() falls back to the production
    // address.
    table.setOverride(Service::Store, std::nullopt);
    EXPECT_EQ(table.base(Service::Store), QUrl("https://api.example.com/v1"));
}

TEST(EndpointTable, AppendsOnePathPieceAfterExactlyOneSlash)
{
    struct Case {
        const char *base;
        const char *piece;
        const char *url;
    };
    const Case cases[] = {
        {"https://api.example.com", "v1/messages", "https://api.example.com/v1/messages"},
        {"https://api.example.com/v1/", "/models", "https://api.example.com/v1/models"},
        {"https://api.example.com/v1///", "//models", "https://api.example.com/v1/models"},
        // The piece is already encoded and its query stays a query; the base's own goes.
        {"https://api.example.com/v1?old=1#top", "models/a%2Fb?key=x%20y",
         "https://api.example.com/v1/models/a%2Fb?key=x%20y"},
        {"http://127.0.0.1:8080", "", "http://127.0.0.1:8080/"},
    };
    for (const Case &c : cases) {
        // Comparing the encoded bytes catches a piece that was decoded on the way, such as %2F
        // turned into a slash.
        EXPECT_EQ(Endpoints::appending(QUrl(c.base), c.piece).toEncoded(), QByteArray(c.url))
            << c.base << " + " << c.piece;
    }
    // User info, path, query and fragment are dropped, while an explicit port stays.
    EXPECT_EQ(Endpoints::origin(QUrl("https://user:pw@api.example.com:8443/v1/x?q#f")),
              "https://api.example.com:8443");
    EXPECT_EQ(Endpoints::origin(QUrl("http://127.0.0.1:8080/")), "http://127.0.0.1:8080");
}

} // namespace
