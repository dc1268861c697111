/*
 * Lays out an app's store profile on a shadowed panel and keeps it current. The constructor builds
 * empty labels and an empty screenshot strip, then lets setProfile fill them, so the first display
 * and later updates share one path. Texts are rewritten on each update, while the screenshot
 * widgets are rebuilt only when their list changes.
 */
#include "Onboarding/RevealCard.h"

#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {
constexpr int shotWidth = 100;
constexpr int shotHeight = 200;
constexpr int shownShots = 4;
} // namespace

// Both values must be present and the count above zero. A rating of 0.0 with a count of 0
// therefore reads as not rated instead of "★ 0.0", and 4.66 is shown as 4.7.
QString RevealCard::ratingText(std::optional<double> rating, std::optional<double> count)
{
    if (!rating || !count || *count <= 0)
        return QStringLiteral("No ratings yet");
    return QStringLiteral("★ ") + QString::asprintf("%.1f", *rating) + QStringLiteral(" · ")
           + Format::compact(count) + QStringLiteral(" ratings");
}

RevealCard::RevealCard(const AppProfile &profile, QWidget *parent)
    : RoundedBox(OnboardingLook::cardRadius, true, parent)
{
    const ThemeMetrics &metrics = Theme::metrics();
    const int pad = metrics.spacing.xxxl;
    const QMargins room = shadowRoom;
    // Here `width` is the card's own constant, which hides QWidget::width(). The widget is wider
    // than the visible box by the shadow's side room: 520 + 28 + 28 = 576.
    setFixedWidth(width + room.left() + room.right());
    auto *column = new QVBoxLayout(this);
    // The shadow room is added to the padding so that the contents keep their distance from the
    // drawn box, not from the widget's edge.
    column->setContentsMargins(pad + room.left(), pad + room.top(), pad + room.right(), pad + room.bottom());
    column->setSpacing(metrics.spacing.xl);
    auto *top = new QHBoxLayout;
    top->setSpacing(metrics.spacing.xl);
    top->setAlignment(Qt::AlignTop);
    m_icon = new AppIcon(profile.icon, profile.name, 96, this);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(metrics.spacing.xs);
    m_name = textLabel(QString(), TextRole::title, Theme::foreground, this, QFont::Bold, TextFlow::Wrap);
    m_name->setMaximumLines(2);
    texts->addWidget(m_name);
    m_subtitle = textLabel(QString(), TextRole::subheadline, Theme::secondary, this, QFont::Normal, TextFlow::Wrap);
    m_subtitle->setMaximumLines(2);
    texts->addWidget(m_subtitle);
    m_developer = textLabel(QString(), TextRole::footnote, Theme::muted, this, QFont::Normal, TextFlow::Wrap);
    texts->addWidget(m_developer);
    m_rating = textLabel(QString(), TextRole::body, Theme::secondary, this, QFont::Normal, TextFlow::Wrap);
    m_rating->setObjectName(QStringLiteral("rating"));
    texts->addWidget(m_rating);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    column->addLayout(top);
    m_strip = new QWidget(this);
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(metrics.spacing.l);
    strip->setAlignment(Qt::AlignLeft);
    column->addWidget(m_strip);
    // Must come last, since it writes to the labels, the icon and the strip created above.
    setProfile(profile);
}

void RevealCard::setProfile(const AppProfile &profile)
{
    // Compared before m_profile is overwritten, or the lists would always match. An empty m_shots
    // also counts as a change, which makes the constructor's call go through the strip.
    const bool shotsChanged = profile.screenshots != m_profile.screenshots || m_shots.isEmpty();
    m_profile = profile;
    if (m_icon->url() != profile.icon)
        m_icon->setUrl(profile.icon);
    m_icon->setName(profile.name);
    m_name->setText(profile.name);
    m_subtitle->setText(profile.subtitle.value_or(QString()));
    m_subtitle->setVisible(profile.subtitle.has_value() && !profile.subtitle->isEmpty());
    m_developer->setText(profile.developer);
    m_developer->setVisible(!profile.developer.isEmpty());
    // The same condition as in ratingText, so the muted colour goes with the "No ratings yet"
    // wording.
    const bool rated = profile.rating && profile.ratingCount && *profile.ratingCount > 0;
    m_rating->setText(ratingText(profile.rating, profile.ratingCount));
    m_rating->setColor(rated ? Theme::secondary : Theme::muted);
    setAccessibleName(profile.name + QStringLiteral(". ") + profile.subtitle.value_or(QString()));
    if (!shotsChanged)
        return;
    for (QWidget *shot : std::as_const(m_shots))
        shot->deleteLater();
    // The old widgets are only scheduled for deletion, so their pointers must leave the list now.
    m_shots.clear();
    // Seven addresses give four pictures and two give two; with none, the strip is hidden below.
    for (const QString &url : profile.screenshots.mid(0, shownShots)) {
        auto *shot = new ArtworkImage(url, m_strip);
        shot->setFixedSize(shotWidth, shotHeight);
        m_strip->layout()->addWidget(shot);
        m_shots.append(shot);
    }
    m_strip->setVisible(!m_shots.isEmpty());
}

} // namespace Orvane
