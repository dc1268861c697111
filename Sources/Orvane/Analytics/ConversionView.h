#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/Exporter.h"
#include "Kit/PageScroll.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QDialog;

namespace Orvane {

class AppState;
class AsyncButton;
class ConnectPrompt;
class ConversionContent;
class ConversionStore;
class EmptyState;
class HButton;
class HDropdown;
class HSegmented;
class NoticeBanner;
class ObservationPanel;

// The conversion screen: its controls over the content of the loaded answer, the observation
// panel, and the connect, select-app, loading and error states. A pure function of its store.
class ConversionView final : public PageScroll {
    Q_OBJECT

public:
    // What the screen shows in place of content.
    enum class Placeholder { None, Connect, SelectApp, Loading };

    explicit ConversionView(AppState &state, ConversionStore *store = nullptr, QWidget *parent = nullptr);

    ConversionStore *store() const { return m_store; }
    Placeholder placeholder() const;
    ConversionContent *content() const { return m_content; }
    ObservationPanel *observation() const { return m_observation; }
    NoticeBanner *sampleNotice() const { return m_sampleNotice; }
    HSegmented *rangePicker() const { return m_range; }
    HDropdown *groupPicker() const { return m_group; }
    HDropdown *territoryPicker() const { return m_territory; }
    HDropdown *sourcePicker() const { return m_source; }
    HButton *sampleButton() const { return m_sampleButton; }
    AsyncButton *syncButton() const { return m_syncButton; }
    HButton *enableButton() const { return m_enableButton; }
    HButton *exportButton() const { return m_exportButton; }

    // The "Enable analytics reports?" confirmation; open while it is asked.
    QDialog *confirmation() const { return m_confirmation; }
    void askToEnable();
    static QString confirmationMessage(const QString &appName);

    // Saves the shown answer's daily CSV; tests replace the dialogs.
    bool exportCSV(const Exporter::Panels &panels = Exporter::Panels::standard());

    void render();

signals:
    // An action took the user to another screen.
    void leaving();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();

    ConversionStore *m_store;
    HSegmented *m_range = nullptr;
    HDropdown *m_group = nullptr;
    HDropdown *m_territory = nullptr;
    HDropdown *m_source = nullptr;
    HButton *m_sampleButton = nullptr;
    AsyncButton *m_syncButton = nullptr;
    HButton *m_enableButton = nullptr;
    HButton *m_exportButton = nullptr;
    NoticeBanner *m_sampleNotice = nullptr;
    QWidget *m_skeleton = nullptr;
    ConnectPrompt *m_connect = nullptr;
    EmptyState *m_selectApp = nullptr;
    ConversionContent *m_content = nullptr;
    ObservationPanel *m_observation = nullptr;
    // Cleared by Qt when the dialog goes.
    QPointer<QDialog> m_confirmation;
    ErrorBanner m_banner;
    NoticeToast m_notice;
};

} // namespace Orvane
