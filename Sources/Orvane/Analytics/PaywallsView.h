#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/Exporter.h"
#include "Kit/PageScroll.h"

class QCheckBox;
class QDateEdit;

namespace Orvane {

class AppState;
class AsyncButton;
class EmptyState;
class HButton;
class HDropdown;
class NoticeBanner;
class PaywallsContent;
class PaywallsStore;

// The paywall screen: period, environment and breakdown controls over the content of the
// loaded answer, with the coming-soon, select-app, map-this-app, loading and error states.
class PaywallsView final : public PageScroll {
    Q_OBJECT

public:
    enum class Placeholder { None, ComingSoon, SelectApp, MapApp, Loading, ReversedDates };

    explicit PaywallsView(AppState &state, PaywallsStore *store = nullptr, QWidget *parent = nullptr);

    PaywallsStore *store() const { return m_store; }
    Placeholder placeholder() const;
    PaywallsContent *content() const { return m_content; }
    HDropdown *periodPicker() const { return m_period; }
    QCheckBox *customToggle() const { return m_custom; }
    HDropdown *environmentPicker() const { return m_environment; }
    QDateEdit *startPicker() const { return m_start; }
    QDateEdit *endPicker() const { return m_end; }
    HDropdown *breakdownPicker() const { return m_breakdown; }
    AsyncButton *refreshButton() const { return m_refresh; }
    HButton *exportButton() const { return m_export; }
    NoticeBanner *sandboxNotice() const { return m_sandbox; }
    NoticeBanner *datesNotice() const { return m_reversed; }

    bool exportCSV(const Exporter::Panels &panels = Exporter::Panels::standard());
    void render();

signals:
    void leaving();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();

    PaywallsStore *m_store;
    HDropdown *m_period = nullptr;
    QCheckBox *m_custom = nullptr;
    HDropdown *m_environment = nullptr;
    QWidget *m_dates = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    HDropdown *m_breakdown = nullptr;
    AsyncButton *m_refresh = nullptr;
    HButton *m_export = nullptr;
    NoticeBanner *m_sandbox = nullptr;
    NoticeBanner *m_reversed = nullptr;
    QWidget *m_skeleton = nullptr;
    EmptyState *m_comingSoon = nullptr;
    EmptyState *m_selectApp = nullptr;
    QWidget *m_mapApp = nullptr;
    PaywallsContent *m_content = nullptr;
    ErrorBanner m_banner;
};

} // namespace Orvane
