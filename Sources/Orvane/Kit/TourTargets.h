#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

namespace Orvane {

// The marks by which views offer themselves to the guided tour's highlight: widgets held by
// name, weakly, for the whole run. A widget that goes away drops out by itself; nothing is
// removed explicitly, and a name may hold several widgets at once (a screen built anew before
// the old one is gone). Main thread only.
class TourTargets final {
public:
    static TourTargets &shared();

    // Adding a widget twice under one name changes nothing.
    void add(QWidget *view, const QString &name);
    // The widget to use for a name in a window (none: any window): the first shown one that is
    // not scrolled or clipped out of sight, else the first shown one; never a hidden one or one
    // of another window.
    QWidget *view(const QString &name, const QWidget *window = nullptr) const;

    // The names ever marked, for tests and diagnostics.
    std::vector<QString> names() const;

private:
    std::map<QString, std::vector<QPointer<QWidget>>> m_views;
};

// Marks `view` with a tour target name; returns it, so a view can be marked where it is made.
template <typename W>
W *tourTarget(W *view, const QString &name)
{
    TourTargets::shared().add(view, name);
    return view;
}

} // namespace Orvane
