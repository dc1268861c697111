/*
 * Declares the widgets for finding, scoring and keeping app ideas: three scrolling views, the page
 * that holds them under tabs, and a dialog for one store app. The explorer and the validator each
 * keep a pointer to a store and a private render(), beside lists of result values; the saved list
 * keeps a guarded pointer to the app state instead. ValidateAction is the link between them: a
 * view is given a callback that takes a keyword, and the page offers validate() with the same
 * shape. The dialog has its own pointers to a store and a toast centre.
 */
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

using ValidateAction = std::function<void(const QString &keyword)>;

// "Explore Niches": seeds in, one card per niche out.
class NicheExplorerView final : public PageScroll {
    Q_OBJECT

public:
    // The callback is held in a std::function, and calling an empty one throws
    // std::bad_function_call, so pass a real target.
    NicheExplorerView(AppState &state, ValidateAction validate, QWidget *parent = nullptr);
    NicheStore *store() const { return m_store; }
    QWidget *cards() const { return m_cards; }
    static QString humanised(const QString &key);

protected:
    // Sees only the events of objects this view was installed on as a filter. Returning true stops
    // an event before the watched object gets it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    QWidget *card(const OpportunitiesAPI::Niche &niche);

    // Pointers without an initialiser here hold no usable value until the constructor sets them,
    // so nothing, render() included, may read them before that.
    NicheStore *m_store;
    ValidateAction m_validate;
    HField *m_field;
    HDropdown *m_depth;
    AsyncButton *m_explore;
    QWidget *m_loading;
    QWidget *m_skeletons;
    EmptyState *m_empty;
    NoticeBanner *m_notice;
    QWidget *m_cards;
    QList<OpportunitiesAPI::Niche> m_shown;
    QStringList m_shownSaved;
    ErrorBanner m_banner;
};

// "Validate an Idea": a description or search terms scored out of 100.
class ValidateIdeaView final : public PageScroll {
    Q_OBJECT

public:
    explicit ValidateIdeaView(AppState &state, QWidget *parent = nullptr);
    ValidateStore *store() const { return m_store; }
    QWidget *cards() const { return m_cards; }
    // The label of a biggest-app button: the name cut before the first ":", "-" or "–".
    static QString shortName(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *card(const OpportunitiesAPI::IdeaResult &result);

    ValidateStore *m_store;
    HSegmented *m_kind;
    AsyncButton *m_validate;
    QWidget *m_keywords;
    HField *m_field;
    QWidget *m_describe;
    QPlainTextEdit *m_editor;
    // Starts null, unlike the holder beside it, so test it before use.
    NoticeBanner *m_clarification = nullptr;
    QWidget *m_clarificationHolder;
    QWidget *m_terms;
    ThemedLabel *m_termsLabel;
    QWidget *m_editTerms;
    QWidget *m_loading;
    QWidget *m_skeletons;
    EmptyState *m_empty;
    QWidget *m_results;
    QWidget *m_cards;
    QList<OpportunitiesAPI::IdeaResult> m_shown;
    QStringList m_shownSaved;
    ErrorBanner m_banner;
};

// "Saved Ideas": the kept ideas with their notes.
class SavedIdeasView final : public PageScroll {
    Q_OBJECT

public:
    SavedIdeasView(AppState &state, ValidateAction validate, QWidget *parent = nullptr);

private:
    void render();

    // Reads as null once the app state is destroyed, so code run later from a signal must test it
    // first.
    QPointer<AppState> m_state;
    ValidateAction m_validate;
    EmptyState *m_empty;
    QWidget *m_rows;
    QList<QUuid> m_shownIDs;
};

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
    // Empty at first, so the first comparison with any real tab is a mismatch.
    std::optional<Tab> m_shown;
};

// The store-app detail sheet, window-modal, with its own toast host.
class AppDetailSheet final : public QDialog {
    Q_OBJECT

public:
    AppDetailSheet(AppState &state, std::int64_t appID, QWidget *parent = nullptr);
    AppDetailStore *store() const { return m_store; }
    // Present once the listing is shown.
    QWidget *content() const { return m_content; }
    QWidget *failure() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void build();

    QPointer<AppState> m_state;
    AppDetailStore *m_store;
    ErrorToastCenter *m_toasts;
    QWidget *m_column;
    QWidget *m_skeleton;
    // This and m_content both start null, so failure() and content() can return null and callers
    // have to check.
    QWidget *m_failure = nullptr;
    QWidget *m_content = nullptr;
    std::optional<QString> m_failureText;
    bool m_started = false;
    ErrorBanner m_banner;
};

} // namespace Orvane
