#pragma once

class QNetworkAccessManager;

namespace Orvane {

// The calling thread's network access manager, made on first use and ended with its thread (or
// with the application on the main thread). Replies belong to the thread that sends them.
QNetworkAccessManager *sharedNetworkManager();

} // namespace Orvane
