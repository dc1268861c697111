#pragma once

#include "EngineAPI/OpportunitiesAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace Orvane {

class AppDetailStore;
class AppState;
class AsyncButton;
class EmptyState;
class HDropdown;
class HField;
class HSegmented;
class NicheStore;
class NoticeBanner;
class SectionPage;
class ThemedLabel;
class ValidateStore;

// "Opportunities": the three tabs under one page header.
class OpportunitiesPage final : public QWidget {
    Q_OBJECT

public:
    enum class Tab { Explore, Validate, Saved };
    static QString title(Tab tab);
    static QString subtitle(Tab tab);

    explicit OpportunitiesPage(AppState &state, QWidget *parent = nullptr);
    Tab tab() const;
    void setTab(Tab tab);
    SectionPage *page() const { return m_page; }
    void validate(const QString &keyword);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QPointer<AppState> m_state;
    SectionPage *m_page;
    std::optional<Tab> m_shown;
};

} // namespace Orvane
