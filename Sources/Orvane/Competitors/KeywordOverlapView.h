/*
 * Holds the widgets that change after the tab is built, and the value structs its two lists are
 * made from. The view owns its store as a child object and pulls data from it on each render. The
 * structs compare by value, so two renders with the same data give equal lists.
 */
#pragma once

#include "KeywordOverlap/AppTerms.h"
#include "KeywordOverlap/PriorityTerm.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"
#include "Kit/RowStack.h"

#include <memory>

class QLabel;

namespace Orvane {

class AppState;
class IconStrip;
class KeywordOverlapStore;
class LoadingLine;

// The "Keyword Overlap" tab: the comparison set's header, the word priorities and each compared
// app's words.
class KeywordOverlapView final : public PageScroll {
    Q_OBJECT

public:
    explicit KeywordOverlapView(AppState &state, QWidget *parent = nullptr);

    KeywordOverlapStore *store() const { return m_store; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The rank is part of the comparison: a word that moves from 3 to 2 is a different value,
    // though its term is the same.
    struct Priority {
        int rank = 0;
        PriorityTerm term;
        bool operator==(const Priority &) const = default;
    };
    // The flag counts in the comparison too, so selecting another app changes the values even when
    // the words stay as they were.
    struct AppWords {
        AppTerms app;
        bool you = false;
        bool operator==(const AppWords &) const = default;
    };

    // Must run once, before the first render(): it sets the pointers below, and render() uses them
    // without null tests.
    void build();
    QWidget *buildResults();
    void render();
    void renderResults();

    KeywordOverlapStore *m_store;
    ErrorBanner m_banner{ErrorWording::Reading};

    QWidget *m_placeholder = nullptr;
    QWidget *m_needsMore = nullptr;
    QWidget *m_results = nullptr;

    QWidget *m_header = nullptr;
    IconStrip *m_strip = nullptr;
    QLabel *m_headline = nullptr;
    QWidget *m_explanationHolder = nullptr;
    // Null while there is no explanation. It is always set together with the text below, which
    // records what the banner shows.
    QWidget *m_explanation = nullptr;
    QString m_explanationText;
    QLabel *m_noPriorities = nullptr;
    std::unique_ptr<RowStack<Priority>> m_priorities;
    QLabel *m_moreLine = nullptr;
    LoadingLine *m_analyzing = nullptr;
    QLabel *m_analysisNote = nullptr;
    std::unique_ptr<RowStack<AppWords>> m_apps;
};

} // namespace Orvane
