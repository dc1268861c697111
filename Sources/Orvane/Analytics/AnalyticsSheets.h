#pragma once

class QDialog;
class QWidget;

namespace Orvane {

class AppState;

// The analytics screens as window-modal sheets with their own toast host and a Close button.
// The File menu and the command palette open them through open*(); the chat's controls sheet
// shows the same views under its own header.
namespace AnalyticsSheets {

// Loads the data sources first when the state has none yet, so the screen can tell whether
// the account behind it is connected.
QDialog *conversion(AppState &state, QWidget *parent);
QDialog *paywalls(AppState &state, QWidget *parent);

// Made and shown at once.
void openConversion(AppState &state, QWidget *parent);
void openPaywalls(AppState &state, QWidget *parent);

} // namespace AnalyticsSheets

} // namespace Orvane
