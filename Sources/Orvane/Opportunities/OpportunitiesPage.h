/*
 * Declares the page widget that hosts the tabs; tab() reads the selected one from stored state,
 * while m_shown belongs to the drawing and tracks what is on screen.
 */
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace Orvane {

class AppState;
class SectionPage;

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
    // Has no value before the first render, when no tab is on screen yet.
    std::optional<Tab> m_shown;
};

} // namespace Orvane
