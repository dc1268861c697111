#pragma once

#include "AppWidgets/SectionPage.h"
#include "State/AppState.h"
#include "Support/JSONValue.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace Orvane {

// A page's tabs, told apart by their titles; the chosen one is kept in the defaults under
// `key` so the page reopens where the user left it.
template <typename Tab>
struct PageTabs {
    QList<Tab> all;
    QString (*title)(Tab);
    QString key;

    // The kept tab, or the first one when none (or an unknown title) is kept.
    Tab stored(const AppState *state) const
    {
        const std::optional<JSONValue> kept = state ? state->defaults()->value(key) : std::nullopt;
        const QString text = kept ? kept->string().value_or(QString()) : QString();
        for (Tab each : all) {
            if (title(each) == text)
                return each;
        }
        return all.first();
    }

    void store(AppState *state, Tab tab) const
    {
        if (state)
            state->defaults()->set(key, JSONValue(title(tab)));
    }

    // Builds the section page filling `owner` with every tab listed and `current` selected;
    // a click on a tab calls `chosen` with it.
    template <typename Chosen>
    SectionPage *mount(QWidget *owner, AppState &state, SectionPage::Options options, Tab current,
                       Chosen chosen) const
    {
        for (Tab each : all)
            options.tabs.append({title(each), title(each)});
        options.selection = title(current);
        auto *page = new SectionPage(std::move(options), &state.moods(), owner);
        page->titleLabel()->setObjectName(QStringLiteral("title"));
        auto *layout = new QVBoxLayout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QObject::connect(page, &SectionPage::tabActivated, owner,
                         [tabs = *this, chosen](const QVariant &value) {
                             for (Tab each : tabs.all) {
                                 if (tabs.title(each) == value.toString())
                                     chosen(each);
                             }
                         });
        return page;
    }

    // Shows `current`'s subtitle and selection; true when the content must be built anew for it.
    bool show(SectionPage *page, Tab current, const QString &subtitle, std::optional<Tab> &shown) const
    {
        page->subtitleLabel()->setText(subtitle);
        if (page->selection() != title(current))
            page->setSelection(title(current));
        if (shown == current)
            return false;
        shown = current;
        return true;
    }
};

} // namespace Orvane
