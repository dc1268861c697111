#pragma once

#include "Mascots/Bot.h"
#include "Kit/UnderlineTabs.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;

namespace Orvane {

class BotMoods;
class BetaTag;
class SectionBot;

// The frame of a feature page: a header with the page's mascot, title, optional "Beta" tag,
// subtitle and trailing controls; underline tabs when there are two or more sub-pages; then the
// content, filling the rest, all as a page. The screen owns the selected tab: `tabActivated`
// reports a click (already shown) and setSelection() shows a choice. The tab row and the
// content carry the tour anchors "page.tabs" and "page.content" (the "tourAnchor" property).
class SectionPage final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString title;
        QString subtitle;
        std::optional<Bot> bot;
        bool beta = false;
        QWidget *trailing = nullptr;
        QList<UnderlineTabs::Tab> tabs;
        QVariant selection;
        QWidget *content = nullptr;
    };

    static constexpr int spacing = 16;
    static constexpr double botSize = 44;
    static constexpr const char *anchorProperty = "tourAnchor";

    // `moods` is needed for the mascot, which follows them.
    SectionPage(Options options, BotMoods *moods, QWidget *parent = nullptr);

    QVariant selection() const;
    void setSelection(const QVariant &value);
    // Replaces the content (the old one is deleted).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Absent when there are fewer than two tabs, no mascot, no beta tag.
    UnderlineTabs *tabs() const { return m_tabs; }
    SectionBot *mascot() const { return m_bot; }
    BetaTag *betaTag() const { return m_beta; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *trailing() const { return m_trailing; }
    QWidget *header() const { return m_header; }

signals:
    void tabActivated(const QVariant &value);

private:
    QBoxLayout *m_column;
    QWidget *m_header;
    SectionBot *m_bot = nullptr;
    QLabel *m_title;
    BetaTag *m_beta = nullptr;
    QLabel *m_subtitle;
    QWidget *m_trailing;
    UnderlineTabs *m_tabs = nullptr;
    QVariant m_selection;
    QPointer<QWidget> m_content;
};

} // namespace Orvane
