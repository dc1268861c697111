#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QScrollArea>

class QVBoxLayout;

namespace Orvane {

class AppState;
class KeywordOverlapStore;

// The "Keyword Overlap" tab: the comparison set's header, the word priorities and each compared
// app's words.
class KeywordOverlapView final : public QScrollArea {
    Q_OBJECT

public:
    explicit KeywordOverlapView(AppState &state, QWidget *parent = nullptr);

    KeywordOverlapStore *store() const { return m_store; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderResults(QVBoxLayout *layout);

    KeywordOverlapStore *m_store;
    QWidget *m_body;
    ErrorBanner m_banner;
};

} // namespace Orvane
