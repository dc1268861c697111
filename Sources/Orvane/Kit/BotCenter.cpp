/*
 * Keeps a list of copies with priorities for each bot and elects one lead from it whenever a copy
 * registers or unregisters. A new lead and every activity update go out through one signal, which
 * each BotMotion connects to its own wake, so no copy has to poll. The maps hold plain pointers,
 * so a copy has to be unregistered while it still exists.
 */
#include "Kit/BotCenter.h"

#include "Kit/BotMotion.h"

#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace Orvane {

BotCenter &BotCenter::shared()
{
    // Never deleted, so copies torn down late can still reach it.
    static BotCenter *center = new BotCenter;
    return *center;
}

void BotCenter::start()
{
    if (m_started)
        return;
    m_started = true;
    if (BotMotion::debug()) {
        m_reportTimer.setInterval(5000);
        connect(&m_reportTimer, &QTimer::timeout, this, [] {
            const QByteArray line = (frameReport() + QLatin1Char('\n')).toUtf8();
            std::fputs(line.constData(), stderr);
        });
        m_reportTimer.start();
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Only the two ends that mean "became active" and "resigned active".
                    if (state == Qt::ApplicationActive)
                        setAppActive(true);
                    else if (state == Qt::ApplicationInactive)
                        setAppActive(false);
                });
    }
}

void BotCenter::setAppActive(bool active)
{
    m_appActive = active;
    emit changed();
}

void BotCenter::registerCopy(const BotMotion *motion, double priority)
{
    // Registering again only updates the priority and keeps the copy's place in the list, which
    // decides ties in elect.
    auto &copies = m_copies[motion->bot()];
    const auto found = std::find_if(copies.begin(), copies.end(),
                                    [motion](const auto &copy) { return copy.first == motion; });
    if (found != copies.end())
        found->second = priority;
    else
        copies.emplace_back(motion, priority);
    elect(motion->bot());
}

void BotCenter::unregisterCopy(const BotMotion *motion)
{
    auto &copies = m_copies[motion->bot()];
    std::erase_if(copies, [motion](const auto &copy) { return copy.first == motion; });
    elect(motion->bot());
}

bool BotCenter::isLead(const BotMotion *motion) const
{
    return motion && lead(motion->bot()) == motion;
}

const BotMotion *BotCenter::lead(Bot bot) const
{
    const auto found = m_leads.find(bot);
    return found == m_leads.end() ? nullptr : found->second;
}

void BotCenter::elect(Bot bot)
{
    const BotMotion *best = nullptr;
    double bestPriority = 0;
    for (const auto &[motion, priority] : m_copies[bot]) {
        // A negative priority keeps a copy registered but out of the election. The strict
        // comparison lets the earliest registered copy win a tie: priorities -1, 2, 2 give the
        // second copy.
        if (priority >= 0 && (!best || priority > bestPriority)) {
            best = motion;
            bestPriority = priority;
        }
    }
    // Stopping here while the lead stands keeps routine priority updates from waking every copy.
    if (best == lead(bot))
        return;
    if (best)
        m_leads[bot] = best;
    else
        m_leads.erase(bot);
    emit changed();
}

QString BotCenter::frameReport()
{
    auto &frames = BotMotion::debugFrames();
    QStringList parts;
    for (const auto &[key, count] : frames)
        parts << key + QLatin1Char('=') + QString::number(count);
    frames.clear();
    return QStringLiteral("frames/5s: ") + (parts.isEmpty() ? QStringLiteral("none")
                                                             : parts.join(QLatin1Char(' ')));
}

} // namespace Orvane
