/*
 * Shows a window-modal dialog that turns comma-separated text into a list of keywords and has a
 * store save them. The Track button and the Return key both lead to add(), which starts the save
 * and waits for it. The store's signals come back to refresh(), which sets the controls from the
 * store's busy state and the field's text. Success runs the caller's callback and closes the
 * sheet; a failure is posted as a toast and leaves the sheet open with its text.
 */
#include "Tracking/TrackKeywordsSheet.h"

#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HField.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Tracking/TrackKeywordsStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Orvane {

TrackKeywordsSheet::TrackKeywordsSheet(AppState &state, std::int64_t appID, QString appName,
                                       std::function<void()> onAdded, QWidget *parent)
    : TrackKeywordsSheet(state, appID, std::move(appName), std::move(onAdded), ErrorToastCenter::shared(), parent)
{
}

TrackKeywordsSheet::TrackKeywordsSheet(AppState &state, std::int64_t appID, QString appName,
                                       std::function<void()> onAdded, ErrorToastCenter &toasts, QWidget *parent)
    : QDialog(parent), m_toasts(toasts), m_onAdded(std::move(onAdded)),
      m_store(new TrackKeywordsStore(state, appID, this)), m_banner(toasts, ErrorWording::AsWritten)
{
    setWindowTitle(QStringLiteral("Track keywords"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    Theme::repaintOnChange(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    // The dialog follows the layout's size hint, so it grows and shrinks as the saving row is
    // shown or hidden. The explicit widths on the field, hint and progress bar hold the column at
    // its width.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new ThemedLabel(
        QStringLiteral("Track keywords"),
        Fonts::system(Theme::metrics().font.headline, QFont::DemiBold), Theme::foreground, this));
    auto *intro = new ThemedLabel(
        QStringLiteral("Add keywords for ") + appName + QStringLiteral(", separated by commas."),
        Fonts::system(Theme::metrics().font.body), Theme::secondary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    m_field = new HField({}, this);
    m_field->setPlaceholderText(QStringLiteral("e.g. focus timer, time blocking"));
    m_field->setFixedWidth(width - 2 * padding);
    connect(m_field, &HField::textChanged, this, &TrackKeywordsSheet::refresh);
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The same condition that enables Track in refresh(), so Return can't start an empty or
        // second save.
        if (!parsed().isEmpty() && !busy())
            m_track->start();
    });
    column->addWidget(m_field);

    auto *hint = new ThemedLabel(
        QStringLiteral("Short phrases people actually search, like \u201cfocus timer\u201d. "
                       "Not your full app name."),
        Fonts::system(Theme::metrics().font.footnote), Theme::muted, this);
    hint->setWordWrap(true);
    hint->setFixedWidth(width - 2 * padding);
    column->addWidget(hint);

    m_saving = new QWidget(this);
    auto *saving = new QVBoxLayout(m_saving);
    saving->setContentsMargins(0, 0, 0, 0);
    saving->setSpacing(Theme::metrics().spacing.xs);
    m_progress = new QProgressBar(m_saving);
    // An empty range makes the bar a busy indicator, with no percentage to report.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setFixedWidth(width - 2 * padding);
    m_progress->setAccessibleName(QStringLiteral("Saving search positions\u2026"));
    saving->addWidget(m_progress);
    saving->addWidget(new ThemedLabel(QStringLiteral("Saving search positions\u2026"),
                                      Fonts::system(Theme::metrics().font.footnote),
                                      Theme::secondary, m_saving));
    column->addWidget(m_saving);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &TrackKeywordsSheet::reject);
    buttons->addWidget(m_cancel);
    m_track = new AsyncButton(QStringLiteral("Track"), [this] { return add(); }, HButton::Kind::Primary, this);
    m_track->setToolTip(QStringLiteral("Save your app\u2019s search position for these keywords now, then check "
                                       "again on each sync."));
    buttons->addWidget(m_track);
    column->addLayout(buttons);

    // Below the buttons, so the toast covers neither the field being corrected nor "Track".
    toastHost(this, m_toasts, ToastPlacement::BelowContent);
    // A refusal is about this sheet's keywords: it goes with the sheet.
    connect(this, &QDialog::finished, this, [this] {
        // Runs on accept and reject alike, so a refusal from an earlier try is also withdrawn when
        // a later try succeeds.
        if (m_toasted)
            withdrawErrorToast(m_toasts, *m_toasted);
    });
    connect(m_store, &TrackKeywordsStore::changed, this, &TrackKeywordsSheet::refresh);
    connect(m_store, &TrackKeywordsStore::tracked, this, &TrackKeywordsSheet::tracked);
    connect(m_store, &TrackKeywordsStore::failed, this, &TrackKeywordsSheet::refresh);
    // No signal has fired yet: this first call hides the saving row and disables Track while the
    // field is empty.
    refresh();
    m_field->lineEdit()->setFocus();
}

// Splits at commas, trims and lowercases each piece, and keeps order and duplicates. "Focus Timer,
// , time blocking," gives "focus timer" and "time blocking": the split drops the empty end, and
// the blank middle piece is empty only after trimming, hence the second check.
QStringList TrackKeywordsSheet::parse(const QString &text)
{
    QStringList keywords;
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QString keyword = piece.trimmed().toLower();
        if (!keyword.isEmpty())
            keywords.append(keyword);
    }
    return keywords;
}

QStringList TrackKeywordsSheet::parsed() const
{
    return parse(text());
}

QString TrackKeywordsSheet::text() const
{
    return m_field->text();
}

void TrackKeywordsSheet::setText(const QString &text)
{
    m_field->setText(text);
    refresh();
}

bool TrackKeywordsSheet::busy() const
{
    return m_store->busy();
}

std::optional<QString> TrackKeywordsSheet::error() const
{
    return m_store->error();
}

// Derives every control's state afresh, so it can be called at any time and in any order: after an
// edit, a store signal or a step of add().
void TrackKeywordsSheet::refresh()
{
    const bool saving = busy();
    m_saving->setVisible(saving);
    m_field->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_track->setEnabled(!saving && !parsed().isEmpty());
    m_track->setLoading(saving);
    // Each failed save is its own toast, even with the words of the one before.
    if (const std::optional<ScreenError> &failure = m_store->failure(); failure && !saving) {
        // An edit also leads here while the store may still hold the last failure, so the
        // occurrence goes along with the text to tell a new failure from one already posted.
        m_banner.post(failure->text, failure->occurrence);
        m_toasted = failure->text;
    }
}

QCoro::Task<> TrackKeywordsSheet::add()
{
    const QStringList keywords = parsed();
    if (keywords.isEmpty() || busy())
        co_return;
    // The sheet can be deleted while the save is awaited, so members are touched afterwards only
    // if it still exists.
    QPointer<TrackKeywordsSheet> self(this);
    const Completion<> ended = m_store->track(keywords);
    // Called between starting the save and waiting for it, so the controls reflect the running
    // save at once.
    refresh();
    co_await ended;
    if (self)
        refresh();
}

void TrackKeywordsSheet::tracked()
{
    // The callback is the caller's code and may delete the sheet, so this is checked before going
    // on.
    QPointer<TrackKeywordsSheet> self(this);
    if (m_onAdded)
        m_onAdded();
    if (!self)
        return;
    // Closes without passing through reject(), so its busy check can't hold the sheet open here.
    // With WA_DeleteOnClose the deletion waits for the event loop, so the refresh below still has
    // a live sheet.
    accept();
    refresh();
}

// Cancel, Escape and the window's close button all arrive here, so this one check keeps the sheet
// open until a running save has ended.
void TrackKeywordsSheet::reject()
{
    if (busy())
        return;
    QDialog::reject();
}

void TrackKeywordsSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is consumed even when Track is disabled; passed on, QDialog could click a default
    // button such as Cancel. Other keys, Escape among them, keep their usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_track->isEnabled())
            m_track->start();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TrackKeywordsSheet::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so a repaint is enough to follow a theme change.
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
