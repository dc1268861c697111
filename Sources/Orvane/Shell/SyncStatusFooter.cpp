/*
 * Derives one display status from an app state's sync data and maps it onto a fixed set of child
 * widgets. The widgets are built once, in the constructor; after that refresh() recomputes the
 * status and adjusts visibility, text, font and colour. It runs when the observed sync service
 * reports a change, when the clock ticks and when setState() switches to another state. The choice
 * of status depends on the state and the time passed in, not on any widget.
 */
#include "Shell/SyncStatusFooter.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/LoadingLine.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

namespace {

// The batch progress map is looked up under this key alone, so entries under other keys leave the
// footer as it is.
const QString syncKey = QStringLiteral("sync");

// The footer's linear progress bar in the window's tint.
class ProgressLine final : public QWidget {
public:
    explicit ProgressLine(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Theme::repaintOnChange(this);
    }
    void set(double value, double total)
    {
        // A total of zero or less gives an empty bar instead of a division by zero. The clamp
        // keeps the fill inside the track: 12 of 10 draws a full bar, not one of 120 %.
        m_fraction = total > 0 ? std::clamp(value / total, 0.0, 1.0) : 0.0;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = QRectF(rect());
        QPainterPath track;
        track.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        painter.fillPath(track, Theme::shared().color(Theme::controlBorder));
        QPainterPath done;
        done.addRoundedRect(QRectF(bar.x(), bar.y(), bar.width() * m_fraction, bar.height()),
                            bar.height() / 2, bar.height() / 2);
        painter.fillPath(done, Theme::shared().color(Theme::accent));
    }

private:
    double m_fraction = 0;
};

} // namespace

SyncFooterStatus SyncFooterStatus::of(const AppState &state, const QDateTime &now)
{
    SyncFooterStatus status;
    status.showsButton = !state.sync().syncing();
    status.buttonEnabled = state.requests().hasEngine();
    status.buttonTooltip =
        state.sync().syncError() ? QStringLiteral("Retry sync") : QStringLiteral("Sync now");

    // The order of the branches sets the priority. A progress entry counts only while a sync runs,
    // so one left over afterwards is ignored, and a sync without an entry yet falls through to the
    // plain syncing line. A running sync also hides an earlier error, and an error hides pending
    // rank checks.
    const auto progress = state.sync().batchProgress().find(syncKey);
    if (state.sync().syncing() && progress != state.sync().batchProgress().end()) {
        status.kind = Kind::Progress;
        status.value = double(progress->second.done);
        // Only the bar's total is raised to 1; the text keeps the raw numbers. With 0 of 0 the bar
        // gets 0 out of 1 and the text starts with "0/0".
        status.total = double(std::max<std::int64_t>(progress->second.total, 1));
        status.text = QStringLiteral("%1/%2 · %3")
                          .arg(progress->second.done)
                          .arg(progress->second.total)
                          .arg(progress->second.message);
    } else if (state.sync().syncing()) {
        status.kind = Kind::Syncing;
        status.text = QStringLiteral("Syncing…");
    } else if (state.sync().syncError()) {
        status.kind = Kind::Failed;
        status.text = QStringLiteral("Sync failed");
        status.tooltip = *state.sync().syncError();
    } else if (state.sync().pendingRankChecks() >= 1) {
        status.kind = Kind::CheckingRanks;
        status.text = QStringLiteral("Checking ranks…");
    } else if (state.sync().lastSync()) {
        status.kind = Kind::Synced;
        status.text =
            QStringLiteral("Synced ") + Format::relative(state.sync().lastSync()->date, now);
    } else {
        status.kind = Kind::NotSynced;
        status.text = QStringLiteral("Not synced yet");
    }
    return status;
}

SyncStatusFooter::SyncStatusFooter(AppState &state, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    row->setAlignment(Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(Theme::metrics().spacing.xxs);
    column->setContentsMargins(0, 0, 0, 0);
    m_progress = new ProgressLine(this);
    column->addWidget(m_progress);

    m_syncingLine = new LoadingLine(QStringLiteral("Syncing…"), this);
    column->addWidget(m_syncingLine);
    m_checkingLine = new LoadingLine(QStringLiteral("Checking ranks…"), this);
    column->addWidget(m_checkingLine);

    m_failed = new QWidget(this);
    auto *failed = new QHBoxLayout(m_failed);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(Theme::metrics().spacing.xs);
    failed->addWidget(new SymbolView(Icon::ExclamationmarkCircleFill, 11, Theme::danger, m_failed));
    failed->addWidget(new ThemedLabel(QStringLiteral("Sync failed"),
                                      Fonts::system(Theme::metrics().font.caption, QFont::DemiBold),
                                      Theme::danger, m_failed));
    failed->addStretch(1);
    column->addWidget(m_failed);

    m_text =
        new ThemedLabel({}, Fonts::system(Theme::metrics().font.caption), Theme::secondary, this);
    column->addWidget(m_text);

    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Icon, this);
    m_cancel->setControlSize(ControlSize::Small);
    // The handler reads m_state at the click instead of capturing the constructor's argument, so
    // it acts on the state set last and does nothing once that state is gone.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->sync().cancelSync();
    });
    auto *cancelRow = new QHBoxLayout;
    cancelRow->setContentsMargins(0, 0, 0, 0);
    cancelRow->addWidget(m_cancel);
    cancelRow->addStretch(1);
    column->addLayout(cancelRow);
    row->addLayout(column, 1);

    auto *button = new SymbolButton(
        SymbolButton::Look{Icon::ArrowClockwise, 11, Icons::Weight::Medium, Theme::secondary,
                           std::nullopt, 18},
        QStringLiteral("Sync now"), this);
    button->setFixedSize(18, 18);
    button->setAccessibleName(QStringLiteral("Sync now"));
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->sync().syncNow();
    });
    m_button = button;
    row->addWidget(m_button, 0, Qt::AlignTop);

    // No change signal marks the passing of time, so without the clock a relative time such as
    // "Synced 5 min. ago" would stand still.
    m_clock.setInterval(refreshMilliseconds);
    connect(&m_clock, &QTimer::timeout, this, &SyncStatusFooter::refresh);
    m_clock.start();
    // Has to come last: setState() calls refresh(), which uses every widget created above.
    setState(state);
}

QWidget *SyncStatusFooter::syncButton() const
{
    return m_button;
}

void SyncStatusFooter::setState(AppState &state)
{
    if (m_state == &state)
        return;
    // Without this, the former state's sync service would keep triggering refreshes. On the first
    // call the connection is still default-constructed, and disconnecting it has no effect.
    disconnect(m_connection);
    m_state = &state;
    m_connection = connect(&state.sync(), &SyncService::changed, this, &SyncStatusFooter::refresh);
    refresh();
}

void SyncStatusFooter::refresh()
{
    // The clock can tick after the state was destroyed; the last status then stays on display.
    if (!m_state)
        return;
    m_status = SyncFooterStatus::of(*m_state, QDateTime::currentDateTime());
    using Kind = SyncFooterStatus::Kind;
    const Kind kind = m_status.kind;
    m_progress->setVisible(kind == Kind::Progress);
    // ProgressLine is local to this source file, so the member is a plain QWidget; the cast holds
    // because the constructor stores a ProgressLine there. Outside a progress status the values
    // are 0 and 1, which empties the bar while it is hidden.
    static_cast<ProgressLine *>(m_progress)->set(m_status.value, m_status.total);
    m_cancel->setVisible(kind == Kind::Progress);
    m_syncingLine->setVisible(kind == Kind::Syncing);
    m_checkingLine->setVisible(kind == Kind::CheckingRanks);
    m_failed->setVisible(kind == Kind::Failed);
    m_failed->setToolTip(m_status.tooltip);
    // These kinds share the one text label. The other three have their own row with fixed wording,
    // so a new kind needs either a row or a place in this condition to be seen.
    const bool plain = kind == Kind::Progress || kind == Kind::Synced || kind == Kind::NotSynced;
    m_text->setVisible(plain);
    m_text->setText(m_status.text);
    m_text->setFont(kind == Kind::Progress ? Fonts::system(Theme::metrics().font.badge)
                                           : Fonts::system(Theme::metrics().font.caption));
    m_text->setColor(kind == Kind::NotSynced ? Theme::muted
                     : kind == Kind::Progress ? Theme::foreground
                                              : Theme::secondary);
    m_button->setVisible(m_status.showsButton);
    m_button->setEnabled(m_status.buttonEnabled);
    m_button->setToolTip(m_status.buttonTooltip);
    m_button->setAccessibleName(QStringLiteral("Sync now"));
}

} // namespace Orvane
