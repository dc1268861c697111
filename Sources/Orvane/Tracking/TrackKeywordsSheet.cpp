#include "Tracking/TrackKeywordsSheet.h"

#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HField.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"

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
    : QDialog(parent), m_state(state), m_toasts(toasts), m_appID(appID), m_onAdded(std::move(onAdded))
{
    setWindowTitle(QStringLiteral("Track keywords"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    Theme::repaintOnChange(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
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
        if (!parsed().isEmpty() && !m_busy)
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

    toastHost(this, m_toasts);
    refresh();
    m_field->lineEdit()->setFocus();
}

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

void TrackKeywordsSheet::refresh()
{
    m_saving->setVisible(m_busy);
    m_field->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    m_track->setEnabled(!m_busy && !parsed().isEmpty());
    m_track->setLoading(m_busy);
}

QCoro::Task<> TrackKeywordsSheet::add()
{
    const QStringList keywords = parsed();
    if (keywords.isEmpty() || m_busy)
        co_return;
    QPointer<TrackKeywordsSheet> self(this);
    QPointer<AppState> state(&m_state);
    const std::int64_t appID = m_appID;
    m_busy = true;
    m_error.reset();
    refresh();
    std::exception_ptr failure;
    try {
        co_await state->requests().track(keywords, appID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        if (m_onAdded)
            m_onAdded();
        if (!self)
            co_return;
        accept();
        m_busy = false;
        refresh();
        co_return;
    }
    m_error = UserFacingError::describe(failure);
    m_busy = false;
    refresh();
    m_toasts.show(*m_error);
}

void TrackKeywordsSheet::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

void TrackKeywordsSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_track->isEnabled())
            m_track->start();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TrackKeywordsSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
