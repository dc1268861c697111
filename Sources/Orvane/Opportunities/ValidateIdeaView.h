/*
 * Declares the page that shows the idea validation. It owns a ValidateStore as its child object
 * and keeps pointers to the sections that render() updates after each change of that store.
 */
#pragma once

#include "EngineAPI/OpportunitiesAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

namespace Orvane {

class AppState;
class AsyncButton;
class EmptyState;
class HField;
class HSegmented;
class NoticeBanner;
class ThemedLabel;
class ValidateStore;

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
    // Tells the store that the page has come on screen, which lets it pick up a waiting request.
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
    NoticeBanner *m_clarification;
    QWidget *m_clarificationHolder;
    QWidget *m_terms;
    ThemedLabel *m_termsLabel;
    QWidget *m_editTerms;
    QWidget *m_loading;
    QWidget *m_skeletons;
    EmptyState *m_empty;
    QWidget *m_results;
    QWidget *m_cards;
    // The results and saved seeds that the present cards were built from. render() compares
    // against them and must set both whenever it rebuilds.
    QList<OpportunitiesAPI::IdeaResult> m_shown;
    QStringList m_shownSaved;
    ErrorBanner m_banner;
};

} // namespace Orvane
