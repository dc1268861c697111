/*
 * Declares the niche search page: a scrolling view that draws what its NicheStore holds and hands
 * a chosen keyword to the validate callback.
 */
#pragma once

#include "EngineAPI/OpportunitiesAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"
#include "Opportunities/ValidateAction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace Orvane {

class AppState;
class AsyncButton;
class EmptyState;
class HDropdown;
class HField;
class NicheStore;
class NoticeBanner;

// "Explore Niches": seeds in, one card per niche out.
class NicheExplorerView final : public PageScroll {
    Q_OBJECT

public:
    NicheExplorerView(AppState &state, ValidateAction validate, QWidget *parent = nullptr);
    NicheStore *store() const { return m_store; }
    QWidget *cards() const { return m_cards; }
    static QString humanised(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    QWidget *card(const OpportunitiesAPI::Niche &niche);

    NicheStore *m_store;
    // May be empty; the Validate button tests it before the call.
    ValidateAction m_validate;
    HField *m_field;
    HDropdown *m_depth;
    AsyncButton *m_explore;
    QWidget *m_loading;
    QWidget *m_skeletons;
    EmptyState *m_empty;
    NoticeBanner *m_notice;
    QWidget *m_cards;
    // The niches and saved keywords last drawn as cards. render() compares both with the store and
    // skips the rebuild when neither differs, so they must be updated together with the cards.
    QList<OpportunitiesAPI::Niche> m_shown;
    QStringList m_shownSaved;
    ErrorBanner m_banner;
};

} // namespace Orvane
