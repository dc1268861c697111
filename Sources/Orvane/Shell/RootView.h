#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Shell/CommandPalette.h"
#include "State/Route.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QSplitter;
class QVBoxLayout;

class QMenu;

namespace Orvane {

class AppState;
class HButton;
class ToolbarStorefrontPicker;
class Sidebar;
class UserDefaults;

// What the detail column shows, first match wins: the upgrade problem, the missing engine, the
// opened app's screen, a screen that works without an app, or the ask to pick or add an app.
struct DetailContent {
    enum class Kind { UpgradeProblem, EngineMissing, Feature, SelectApp, AddApp };

    Kind kind = Kind::Feature;
    Route route = Route::Overview;
    // The state the screen works on: the opened app's child, or the root.
    AppState *state = nullptr;
    // The opened app; a change builds the screen anew.
    std::optional<std::int64_t> appID;

    bool operator==(const DetailContent &) const = default;

    static DetailContent of(AppState &root);
    // Texts of the full-area states.
    QString title() const;
    QString message(const AppState &root) const;
};

// The main view: the sidebar and the detail column with its toolbar (storefront, Sync,
// Support), and the three sheets (command palette, chat controls, app detail), each closing
// clears the field that opened it.
class RootView final : public QWidget {
    Q_OBJECT

public:
    RootView(AppState &root, std::shared_ptr<UserDefaults> standard, QWidget *parent = nullptr);

    // Opens a link with the desktop's handler; a text that is no valid URL does nothing.
    static bool openSupportLink(const QString &text);
    static const QString supportProfileLink;
    static const QString supportMailLink;

    Sidebar *sidebar() const { return m_sidebar; }
    const DetailContent &detail() const { return m_detail; }
    QWidget *detailWidget() const { return m_content; }
    HButton *syncButton() const { return m_sync; }
    HButton *supportButton() const { return m_support; }
    QMenu *supportMenu() const { return m_supportMenu; }
    ToolbarStorefrontPicker *storefrontPicker() const { return m_storefront; }
    CommandPalette *palette() const { return m_palette; }
    QDialog *chatControlsSheet() const { return m_chatControls; }
    QDialog *appDetailSheet() const { return m_appDetail; }
    // Builds the shown screen anew, so it reads its stored tab and section again.
    void reloadDetail();

private:
    void refresh();
    void followApp();
    void refreshSheets();
    void showDetail(const DetailContent &detail);

    QPointer<AppState> m_root;
    QPointer<AppState> m_followed;
    QMetaObject::Connection m_appConnection;
    std::shared_ptr<UserDefaults> m_standard;
    QSplitter *m_split = nullptr;
    Sidebar *m_sidebar = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_content = nullptr;
    DetailContent m_detail;
    bool m_hasDetail = false;
    HButton *m_sync = nullptr;
    HButton *m_support = nullptr;
    QMenu *m_supportMenu = nullptr;
    ToolbarStorefrontPicker *m_storefront = nullptr;
    QPointer<CommandPalette> m_palette;
    QPointer<QDialog> m_chatControls;
    std::optional<std::pair<QString, std::optional<std::int64_t>>> m_chatControlsKey;
    QPointer<QDialog> m_appDetail;
    std::optional<std::int64_t> m_appDetailID;
    ErrorBanner m_credentialBanner;
};

} // namespace Orvane
