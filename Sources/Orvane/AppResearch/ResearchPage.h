/*
 * Declares the page that switches between the research tabs, with the chosen tab kept in the
 * application state and not in a member.
 */
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace Orvane {

class AppState;
class SectionPage;

// "App Research": the five research tabs under one page header.
class ResearchPage final : public QWidget {
    Q_OBJECT

public:
    enum class Tab { Search, Charts, Developers, Countries, Rankings };
    static QString title(Tab tab);
    static QString subtitle(Tab tab, const QString &storefront);

    explicit ResearchPage(AppState &state, QWidget *parent = nullptr);
    Tab tab() const;
    void setTab(Tab tab);
    SectionPage *page() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void route();
    void render();

    // Becomes null when the state is destroyed, which route() and render() check before using it.
    QPointer<AppState> m_state;
    SectionPage *m_page;
    // Empty until a tab has been shown, so the first render() has no earlier tab to match.
    std::optional<Tab> m_shown;
};

} // namespace Orvane
