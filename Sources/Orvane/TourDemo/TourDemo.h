#pragma once

#include "State/AppState.h"
#include "Support/JSONValue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

// The guided tour's throw-away world: a root state whose engine calls are answered in the app
// from sample data about a made-up app, with a private folder and two settings suites of its
// own, so the user's apps, settings, chats and databases are never read or written. No engine
// is located or started. Keeps no state between calls.
class TourDemo final {
public:
    TourDemo() = delete;

    // The demo's own app and its storefront.
    static constexpr std::int64_t appID = 1000000001;
    static QString storefront() { return QStringLiteral("US"); }

    // The prefix of the demo's settings suites: the root's suite is named by it, the demo
    // app's suite by it, "." and the app id.
    static QString defaultsPrefix();
    // The folder the demo state keeps its files in: private to the user (mode 0700), inside
    // the user's own cache folder, so no other user can plant anything in it.
    static QString folder();

    // Removes whatever is at `path` without ever following a link: a link is removed itself,
    // and a folder's contents are removed through the folder, never through a link inside it.
    // Returns false when something could not be removed.
    static bool removeTree(const QString &path);
    // Empties `path` (as removeTree) and creates it afresh with mode 0700. False when the
    // folder could not be made, or something that is not the user's own folder stands there.
    static bool resetFolder(const QString &path);

    // Builds the root demo state, each time from the same seed: its folder and suites are
    // cleared, the sample chat written, the demo app saved and selected (storefront "US"),
    // its child made current with App Store Connect connected, one saved idea and a sync
    // summary of an hour ago. `host` is for tests; by default the running program's.
    static std::unique_ptr<AppState> makeState(std::optional<AppState::Host> host = std::nullopt);

    // The demo answer of one tool call; every name not answered (compared exactly), writes
    // included, gets {}. Never fails; dates move with the clock. Any thread.
    static JSONValue answer(const QString &tool, const JSONValue::Object &arguments);
    // The names `answer` serves, in a fixed order.
    static QStringList answeredTools();

    // The sample conversation, in the chat file's form, with `id` as its and the selected id.
    static JSONValue sampleChat(const QString &id, double updatedSeconds);
};

} // namespace Orvane
