/*
 * Shows when ranks were last checked beside a button that opens the sheet for tracking keywords.
 * The button follows the selected app through appsChanged. The size hints describe a one-row and a
 * stacked form, and resizeEvent compares the width with the first to choose which of them arrange
 * puts into the grid.
 */
#include "Tracking/TrackingHeaderActions.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/Format.h"
#include "Tracking/TrackKeywordsSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace Orvane {

namespace {
// Horizontal gap when label and button share a row; columnSpacing is the vertical gap when they
// are stacked.
constexpr int rowSpacing = 12;
constexpr int columnSpacing = 6;
} // namespace

TrackingHeaderActions::TrackingHeaderActions(AppState &state, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent), m_state(state), m_toasts(toasts)
{
    m_checked = new QWidget(this);
    auto *label = new QHBoxLayout(m_checked);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(Theme::metrics().spacing.xs);
    label->addWidget(new SymbolView(Icon::Clock, 12, Theme::secondary, m_checked));
    m_text = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote),
                             Theme::secondary, m_checked);
    label->addWidget(m_text);
    m_checked->setToolTip(QStringLiteral("Ranks are checked on each sync."));
    m_checked->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_button = new HButton(QStringLiteral("Track keywords"), HButton::Kind::Primary, this);
    m_button->setSymbol(Icon::Plus);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, [this] { openSheet(); });
    connect(&state, &AppState::appsChanged, this, &TrackingHeaderActions::refresh);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    // The two arrangements decide the sizes, not the one in place.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    arrange(false);
    setLastChecked(std::nullopt);
    refresh();
}

TrackingHeaderActions::~TrackingHeaderActions()
{
    // The sheet goes before the header's members, so no close of its reaches a header half gone.
    delete m_sheet;
}

// Returns nullptr when no app is selected. An earlier sheet is replaced, not reused, so the new
// one is made for the app selected now. Closing deletes the sheet, so the returned pointer must
// not be used after that.
TrackKeywordsSheet *TrackingHeaderActions::openSheet()
{
    const std::optional<SavedApp> app = m_state.selectedApp();
    if (!app)
        return nullptr;
    if (m_sheet)
        m_sheet->deleteLater();
    // The tab loads again because the state's requests say its app's keywords changed.
    m_sheet = new TrackKeywordsSheet(m_state, app->id, app->name, {}, m_toasts, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}

TrackKeywordsSheet *TrackingHeaderActions::sheet() const
{
    return m_sheet;
}

std::optional<QString> TrackingHeaderActions::checkedText(const std::optional<QDateTime> &lastChecked,
                                                          const QDateTime &now)
{
    if (!lastChecked)
        return std::nullopt;
    return QStringLiteral("Last checked ") + Format::relative(lastChecked, now);
}

void TrackingHeaderActions::setLastChecked(std::optional<QDateTime> lastChecked)
{
    m_lastChecked = std::move(lastChecked);
    const std::optional<QString> text = checkedText(m_lastChecked, QDateTime::currentDateTimeUtc());
    m_text->setText(text.value_or(QString()));
    m_checked->setAccessibleName(text.value_or(QString()));
    m_checked->setVisible(bool(text));
    // The size hints depend on whether the label is hidden, so the parent layout is told after the
    // visibility is set.
    updateGeometry();
    arrange(m_stacked);
}

void TrackingHeaderActions::refresh()
{
    m_button->setEnabled(m_state.selectedApp().has_value());
}

// Measures one row, whatever arrangement is in place. A label of 140 by 16 and a button of 120 by
// 28 give 272 by 28 (140 + 12 + 120).
QSize TrackingHeaderActions::sizeHint() const
{
    const QSize button = m_button->sizeHint();
    // isHidden stays false for a label whose window is not shown yet; isVisible would be false
    // there and lose the label's width.
    if (m_checked->isHidden())
        return button;
    const QSize label = m_checked->sizeHint();
    return {label.width() + rowSpacing + button.width(), std::max(label.height(), button.height())};
}

// Measures the stacked form: the same sizes give 140 by 50 (28 + 6 + 16), so a layout may make the
// header narrower than one row.
QSize TrackingHeaderActions::minimumSizeHint() const
{
    const QSize button = m_button->sizeHint();
    if (m_checked->isHidden())
        return button;
    const QSize label = m_checked->sizeHint();
    return {std::max(label.width(), button.width()), button.height() + columnSpacing + label.height()};
}

void TrackingHeaderActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With a hint of 272, a width of 271 stacks and 272 does not. The hint ignores the current
    // arrangement, so the choice cannot flip back and forth at one width.
    arrange(!m_checked->isHidden() && width() < sizeHint().width());
}

void TrackingHeaderActions::arrange(bool stacked)
{
    // Spares the grid a rebuild on resizes that change nothing. The count test lets the first call
    // through, when the grid is still empty, whatever m_stacked holds.
    if (m_grid->count() == 2 && stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_grid->removeWidget(m_checked);
    m_grid->removeWidget(m_button);
    if (stacked) {
        m_grid->setVerticalSpacing(columnSpacing);
        m_grid->addWidget(m_button, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(m_checked, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        m_grid->setHorizontalSpacing(rowSpacing);
        m_grid->addWidget(m_checked, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(m_button, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

} // namespace Orvane
