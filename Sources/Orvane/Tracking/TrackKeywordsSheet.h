#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QDialog>
#include <QStringList>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

class QProgressBar;

namespace Orvane {

class AppState;
class AsyncButton;
class HButton;
class HField;
class TrackKeywordsStore;

// The add-keywords sheet: comma-separated keywords for one app, saved with their current
// search position. A success runs `onAdded` and closes; a failure keeps the text and is the
// sheet's toast, in the engine's words when it refused a keyword, drawn in room the sheet makes
// below its buttons. Every presentation starts empty.
class TrackKeywordsSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 460;
    static constexpr int padding = 24;
    static constexpr int spacing = 12;

    TrackKeywordsSheet(AppState &state, std::int64_t appID, QString appName, std::function<void()> onAdded,
                       QWidget *parent = nullptr);
    TrackKeywordsSheet(AppState &state, std::int64_t appID, QString appName, std::function<void()> onAdded,
                       ErrorToastCenter &toasts, QWidget *parent = nullptr);

    // Split at commas only, trimmed, lower-cased, empty entries dropped; duplicates kept.
    static QStringList parse(const QString &text);
    QStringList parsed() const;

    QString text() const;
    void setText(const QString &text);
    bool busy() const;
    std::optional<QString> error() const;
    TrackKeywordsStore *store() const { return m_store; }

    // Saves the parsed keywords; does nothing with none or while a save runs. Never throws.
    QCoro::Task<> add();

    HField *field() const { return m_field; }
    AsyncButton *trackButton() const { return m_track; }
    HButton *cancelButton() const { return m_cancel; }
    QProgressBar *progress() const { return m_progress; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void tracked();

    ErrorToastCenter &m_toasts;
    std::function<void()> m_onAdded;
    TrackKeywordsStore *m_store;
    HField *m_field;
    QWidget *m_saving;
    QProgressBar *m_progress;
    // The engine's refusal of a keyword is written for the user: shown as it stands.
    ErrorBanner m_banner;
    // The last failure posted, taken down as the sheet closes.
    std::optional<QString> m_toasted;
    HButton *m_cancel;
    AsyncButton *m_track;
};

} // namespace Orvane
