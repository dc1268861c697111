/*
 * Turns a card's kind and a snapshot of the story into the card's words and the widget in its art
 * area. The static functions hold the wording, and refresh() puts it on the shell and picks one of
 * four fillings. refresh() runs from the constructor, on a changed snapshot and when the study
 * timer ends. The timer starts at the first show event, so a gated card built ahead of time
 * doesn't use up its study unseen. m_built remembers which filling stands there now, which lets a
 * new snapshot leave widgets alone that still fit.
 */
#include "Onboarding/OnboardingCardView.h"

#include "Kit/HButton.h"
#include "Kit/Painting.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/StoryCardFrame.h"
#include "StoryArt/GapsStage.h"
#include "StoryArt/StoryArt.h"
#include "StoryArt/StoryArts.h"
#include "Support/Completion.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Where the card's art will go: a plain panel for now.
class ArtArea final : public QWidget {
public:
    explicit ArtArea(const QString &name, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("artArea"));
        setAccessibleName(name);
        setMinimumHeight(120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one pixel pen is centred on its path, so the half pixel inset keeps the border inside
        // the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to
        // 100.
        const QPainterPath shape =
            Painting::continuousRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
        painter.fillPath(shape, CardColors::dark(Theme::surface).resolved(Appearance::Dark));
        painter.setPen(QPen(CardColors::dark(Theme::border).resolved(Appearance::Dark), 1));
        painter.drawPath(shape);
    }
};

// Used when the snapshot brings no rewriteReason of its own.
const QString rewriteFallback = QStringLiteral(
    "I couldn't check your subtitle this time. Once you're set up, you can try again in Keywords & ASO.");

} // namespace

Bot OnboardingCardView::mascot(OnboardingCard card)
{
    // Without a default case, a compiler that checks enum switches can point out a card added
    // later. A value outside the cases gets the return after the switch.
    switch (card) {
    case OnboardingCard::Listing:
    case OnboardingCard::Rewrite:
        return Bot::Tune;
    case OnboardingCard::Ranks:
        return Bot::Scope;
    case OnboardingCard::Competitors:
    case OnboardingCard::Watching:
        return Bot::Watch;
    case OnboardingCard::Gaps:
    case OnboardingCard::Markets:
        return Bot::Scout;
    case OnboardingCard::Reviews:
        return Bot::Echo;
    }
    return Bot::Scope;
}

QString OnboardingCardView::title(OnboardingCard card)
{
    switch (card) {
    case OnboardingCard::Listing: return QStringLiteral("Your listing today");
    case OnboardingCard::Ranks: return QStringLiteral("Where you rank");
    case OnboardingCard::Competitors: return QStringLiteral("Competitors in this space");
    case OnboardingCard::Gaps: return QStringLiteral("Keyword gaps");
    case OnboardingCard::Rewrite: return QStringLiteral("Rewrite preview");
    case OnboardingCard::Reviews: return QStringLiteral("What reviews say");
    case OnboardingCard::Markets: return QStringLiteral("Languages your listing is missing");
    case OnboardingCard::Watching: return QStringLiteral("Always watching");
    }
    return {};
}

QString OnboardingCardView::subtitle(OnboardingCard card, const OnboardingSnapshot &snapshot)
{
    switch (card) {
    case OnboardingCard::Listing:
        // A listing without a value, or with at least one issue, keeps the neutral line below, so
        // the praise can't appear before the check has come in.
        if (snapshot.listing.value() && snapshot.listing.value()->issues.empty())
            return QStringLiteral("Your App Store page passes the basic rules.");
        return QStringLiteral("What to fix first on your App Store page.");
    case OnboardingCard::Ranks: return QStringLiteral("Searches where people can already find you.");
    case OnboardingCard::Competitors: return QStringLiteral("Apps people see next to yours.");
    case OnboardingCard::Gaps: return QStringLiteral("Your rivals show up for searches you're missing.");
    case OnboardingCard::Rewrite: return QStringLiteral("Ideas that keep what already works.");
    case OnboardingCard::Reviews: return QStringLiteral("See what keeps coming up in your reviews.");
    case OnboardingCard::Markets:
        return QStringLiteral("Add these languages so more people can read your App Store page.");
    case OnboardingCard::Watching: return QStringLiteral("Know when a competitor changes their listing.");
    }
    return {};
}

std::optional<QString> OnboardingCardView::note(OnboardingCard card, const OnboardingSnapshot &snapshot)
{
    // This has to come first: the Reviews case dereferences its value with no check of its own and
    // relies on hasData() to rule out an empty one.
    if (!snapshot.hasData(card))
        return std::nullopt;
    switch (card) {
    case OnboardingCard::Listing: return QStringLiteral("A rules check of your page, not a ranking score.");
    case OnboardingCard::Rewrite: return QStringLiteral("Preview only. Nothing is saved.");
    case OnboardingCard::Reviews:
        // With reviewsRead at 40 the note begins "40 reviews read".
        return QString::number(snapshot.reviews.value()->reviewsRead)
               + QStringLiteral(" reviews read · Word matching, not sentiment analysis.");
    case OnboardingCard::Markets:
        return QStringLiteral("Suggestions based on missing translations, not sales or search rankings.");
    default:
        return std::nullopt;
    }
}

std::optional<QString> OnboardingCardView::fallbackLine(OnboardingCard card, const OnboardingSnapshot &snapshot)
{
    // Past this point the card is either in fallback or has its data. Most cards speak only in
    // fallback, but Ranks and Markets also have a line for data that arrived empty, and that line
    // then takes the place of the art.
    const CardStatus status = snapshot.status(card);
    if (status == CardStatus::Loading)
        return std::nullopt;
    const bool fallback = status == CardStatus::Fallback;
    switch (card) {
    case OnboardingCard::Listing:
        if (fallback)
            return QStringLiteral("I couldn't read your listing just now. Once you're set up, I'll check it "
                                  "against Apple's rules and ASO best practice.");
        break;
    case OnboardingCard::Ranks:
        // The order matters: in fallback the short circuit keeps the value, which may be empty,
        // from being dereferenced.
        if (fallback || snapshot.ranks.value()->items.empty())
            return QStringLiteral("I didn't find searches where you show up yet. That's normal for a new or "
                                  "niche app. Once I track keywords, you'll see them here.");
        break;
    case OnboardingCard::Competitors:
        if (fallback)
            return QStringLiteral("Apple didn't hand me a similar-apps list this time. You can add rivals by "
                                  "hand, and I'll watch them for you.");
        break;
    case OnboardingCard::Gaps:
        if (fallback)
            return QStringLiteral("No keyword gap I'd stand behind yet: none where two similar apps show up "
                                  "and you don't.");
        break;
    case OnboardingCard::Rewrite:
        // The snapshot's own reason wins over the stock text. It can arrive after the fallback is
        // already on screen, which is why refresh() compares the lines of two fallbacks.
        if (fallback)
            return snapshot.rewriteReason.value_or(rewriteFallback);
        break;
    case OnboardingCard::Reviews:
        if (fallback)
            return QStringLiteral("There weren't enough public reviews to spot a pattern. Once your app "
                                  "collects a few, I'll sort the praise from the grumbles.");
        break;
    case OnboardingCard::Markets:
        if (fallback)
            return QStringLiteral("I couldn't check your listing's languages. Once I can, I'll suggest "
                                  "translations to add.");
        // Reached only when the card is neither loading nor in fallback, so a value is expected
        // here. An empty list is good news and gets its own wording.
        if (snapshot.markets.value()->markets.empty())
            return QStringLiteral("Your listing already includes all the languages I'd suggest.");
        break;
    case OnboardingCard::Watching:
        if (fallback)
            return QStringLiteral("Pick a few rivals and I'll tell you the moment one changes their name, "
                                  "subtitle or screenshots.");
        break;
    }
    return std::nullopt;
}

QStringList OnboardingCardView::studySteps(OnboardingCard card, const QString &name)
{
    // The name appears in the Ranks steps alone. Watching has two steps where the other cards have
    // three, so a caller can't count on a fixed length.
    switch (card) {
    case OnboardingCard::Listing:
        return {"Reading your title and subtitle", "Checking Apple's limits and rules",
                "Scoring against ASO best practice"};
    case OnboardingCard::Ranks:
        return {"Searching the App Store as a customer",
                QStringLiteral("Looking for ") + name + QStringLiteral(" in the results"),
                "Noting where you land"};
    case OnboardingCard::Competitors:
        return {"Asking Apple who sits next to you", "Reading their titles and subtitles",
                "Counting the words you share"};
    case OnboardingCard::Gaps:
        return {"Pulling your rivals' wording", "Testing it in real searches", "Spotting where you're missing"};
    case OnboardingCard::Rewrite:
        return {"Finding words rivals use that you don't", "Fitting them into Apple's limits",
                "Drafting a preview, saving nothing"};
    case OnboardingCard::Reviews:
        return {"Reading recent public reviews", "Sorting praise from grumbles", "Counting what comes up most"};
    case OnboardingCard::Markets:
        return {"Checking the languages you support", "Comparing with the biggest storefronts",
                "Picking markets worth a look"};
    case OnboardingCard::Watching:
        return {"Picking a rival to keep an eye on", "Setting up a change alert"};
    }
    return {};
}

QString OnboardingCardView::displayName(const OnboardingSnapshot &snapshot, const OnboardingApp &app)
{
    return snapshot.profile.value() ? snapshot.profile.value()->name : app.name;
}

OnboardingCardView::OnboardingCardView(OnboardingCard card, const OnboardingSnapshot &snapshot,
                                       const OnboardingApp &app, Options options, QWidget *parent)
    : QWidget(parent), m_card(card), m_snapshot(snapshot), m_app(app), m_options(std::move(options))
{
    // A caller may pass Options with a null clock. It is replaced before showEvent() needs one for
    // the study timer.
    if (!m_options.clock)
        m_options.clock = Clock::system();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The shell starts without a note because refresh() below decides whether one may show yet.
    m_shell = new CardShell(title(card), subtitle(card, snapshot), std::nullopt, m_options.nextTitle,
                            m_options.next, this);
    layout->addWidget(m_shell);
    setAccessibleName(title(card));
    // m_built is still empty, so this first call always builds a filling. It also asks studying(),
    // which means the seen callback can run while the card is being constructed.
    refresh();
}

OnboardingCardView::~OnboardingCardView()
{
    // Stops the pending timer, whose callback would touch members of this card.
    m_studying.cancel();
    // Leaving a card during its study still counts as having seen it: coming back shows the
    // result rather than the analysis again. Told on the next turn, as whoever is removing this
    // card may be in the middle of it.
    if (m_started && !m_warm && m_options.markSeen) {
        // The callback and the card's kind are copied because this object is gone by the time the
        // timer fires. The application serves as context, so the call doesn't depend on the life
        // of a widget that is being removed.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [markSeen = m_options.markSeen, card = m_card] { markSeen(card); });
    }
}

bool OnboardingCardView::studying() const
{
    // The seen callback is optional, and without it no card counts as seen. m_warm then ends the
    // study by itself; once set it is never cleared, so a card can't fall back into studying.
    const bool seen = m_options.seen && m_options.seen(m_card);
    return m_options.gated && !m_warm && !seen;
}

void OnboardingCardView::setSnapshot(const OnboardingSnapshot &snapshot)
{
    // During the study a new snapshot is stored but its story stays hidden; the refresh at the
    // timer's end then draws from the latest one.
    if (snapshot == m_snapshot)
        return;
    m_snapshot = snapshot;
    refresh();
}

void OnboardingCardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears, and only the first may start the
    // study.
    if (m_started)
        return;
    m_started = true;
    if (!studying()) {
        // With no study to play the card is warm at once, which also tells the destructor that
        // there is nothing left to mark as seen.
        m_warm = true;
        return;
    }
    const auto wait = OnboardingTiming::reduceMotion() ? reducedStudyTime : studyTime;
    Clock::after(m_options.clock, wait, this, m_studying, [this] {
        // Set before refresh(), which asks studying(). With no seen callback nothing else would
        // end the phase, and the analysis would stay up.
        m_warm = true;
        if (m_options.markSeen)
            m_options.markSeen(m_card);
        refresh();
    });
}

void OnboardingCardView::refresh()
{
    const bool isStudying = studying();
    m_shell->setSubtitle(subtitle(m_card, m_snapshot));
    // The note speaks about results, so it is held back until the study is over, even if the data
    // is already there.
    m_shell->setNote(isStudying ? std::nullopt : note(m_card, m_snapshot));
    const std::optional<QString> fallback = fallbackLine(m_card, m_snapshot);
    // The study is tested first so that a gated card plays it even when its story has already
    // arrived. Fallback comes before Art because fallbackLine() also answers for some cards whose
    // data is ready but empty.
    if (isStudying)
        m_filling = Filling::Studying;
    else if (m_snapshot.isLoading(m_card))
        m_filling = Filling::Loading;
    else if (fallback)
        m_filling = Filling::Fallback;
    else
        m_filling = Filling::Art;
    // A fallback line can change while the state stays (a rewrite reason arriving).
    const bool rebuild = m_built != m_filling || m_filling == Filling::Fallback;
    if (!rebuild)
        return;
    // m_built still names the old filling here. If the line on screen is the same, the widget
    // stays; if it differs, a new one is built. Dereferencing the line is fine because this
    // filling is chosen only when there is one.
    if (m_filling == Filling::Fallback && m_built == Filling::Fallback) {
        if (auto *shown = qobject_cast<CardFallback *>(m_shell->art()); shown && shown->line() == *fallback)
            return;
    }
    // Only the end of the studying phase moves; a story arriving swaps the filling at once.
    const bool fromStudying = m_built == Filling::Studying;
    // Overwritten only after fromStudying has been read from it.
    m_built = m_filling;
    // A stage hid the shell when it took over, so going back to any other filling has to remove
    // the stage and show the shell again. Qt takes a deleted widget out of its layout.
    if (m_stage) {
        delete m_stage;
        m_stage = nullptr;
        m_shell->show();
    }
    switch (m_filling) {
    case Filling::Studying:
        // The steps keep the name known at this moment: a profile that arrives during the study
        // doesn't rebuild them, since the filling stays the same.
        m_shell->setArt(new AnalyzingView(mascot(m_card), studySteps(m_card, displayName(m_snapshot, m_app))));
        break;
    case Filling::Loading:
        m_shell->setArt(new CardLoading(mascot(m_card)), fromStudying);
        break;
    case Filling::Fallback:
        m_shell->setArt(new CardFallback(mascot(m_card), *fallback), fromStudying);
        break;
    case Filling::Art:
        // The card's picture on the dark card surface; a plain panel where no picture fits.
        if (QWidget *art = StoryArts::make(m_card, m_snapshot, m_app)) {
            // A gaps stage replaces the whole shell, so it must not be handed to setArt() like the
            // other pictures.
            if (auto *stage = qobject_cast<GapsStage *>(art)) {
                showStage(stage);
                break;
            }
            if (auto *picture = qobject_cast<StoryArt *>(art))
                picture->setAppearance(Appearance::Dark);
            m_shell->setArt(art, fromStudying);
        } else {
            m_shell->setArt(new ArtArea(title(m_card)), fromStudying);
        }
        break;
    }
}

void OnboardingCardView::showStage(GapsStage *stage)
{
    // The gaps card lays itself out, heading and next button included, in place of the shell.
    stage->setParent(this);
    stage->setAppearance(Appearance::Dark);
    // refresh() updates only the shell's subtitle, never this heading. That suffices because the
    // Gaps subtitle is the same for every snapshot.
    stage->setHeading(new CardHeading(title(m_card), subtitle(m_card, m_snapshot)));
    stage->setNextButton(makeNextButton(m_options.nextTitle, m_options.next));
    m_shell->hide();
    layout()->addWidget(stage);
    // Remembered so that the next rebuild in refresh() can delete the stage and bring the shell
    // back.
    m_stage = stage;
}

} // namespace Orvane
