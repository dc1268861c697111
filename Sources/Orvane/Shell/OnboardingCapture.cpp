/*
 * Renders the onboarding screens to PNG files, one per frame and appearance. It first prepares the
 * models and collects a list of named, deferred builders, then filters the names and, for each
 * appearance, builds, draws and discards the frames that are left. Because the builders run only
 * in that last loop, they see the models as the set-up left them, and whatever they refer to has
 * to live until the loop ends. The frame's name ties the steps together: it selects the frame,
 * gives its size and forms the file name.
 */
#include "Shell/OnboardingCapture.h"

#include "EngineOnboarding/OnboardingModels.h"
#include "EngineOnboarding/OnboardingSample.h"
#include "Onboarding/FinaleView.h"
#include "Onboarding/FirstRunAppPicker.h"
#include "Onboarding/OnboardingCardView.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/OptionalSetupView.h"
#include "Onboarding/RevealCard.h"
#include "Onboarding/RevealView.h"
#include "Onboarding/StoryCardFrame.h"
#include "Onboarding/StoryDeck.h"
#include "Shell/CaptureRender.h"
#include "TourDemo/TourDemo.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QGridLayout>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::OnboardingCapture {

namespace {

using namespace CaptureRender;

// Long enough for queued answers, layout and the first paint: motion is off, so nothing
// on screen is still on its way.
constexpr int settleMs = 120;

// A picture still to be made. `build` returns a new widget that the caller owns and is called once
// per appearance, so it must be repeatable and must not hand out a shared widget.
struct Frame {
    QString name;
    std::function<QWidget *()> build;
};

// The view in a fixed frame on the page background, inside `padding`; it takes the room
// left unless `alignment` centres it at its own size.
QWidget *framed(QWidget *content, QSize size, int padding, Qt::Alignment alignment = {})
{
    QWidget *holder = onBackground(new QWidget);
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(padding, padding, padding, padding);
    grid->addWidget(content, 0, 0, alignment);
    holder->setFixedSize(size);
    return holder;
}

// A screen fills its frame.
QWidget *filled(QWidget *content, QSize size) { return framed(content, size, 0); }

QWidget *cardFrame(OnboardingCard card, const OnboardingSnapshot &snapshot)
{
    OnboardingCardView::Options options;
    // The callbacks are inert and no card counts as seen, so drawing a card changes no model and
    // each picture starts from the same state.
    options.gated = false;
    options.nextTitle = QStringLiteral("Continue");
    options.next = [] {};
    options.seen = [](OnboardingCard) { return false; };
    options.markSeen = [](OnboardingCard) {};
    // On its dark surface, as the deck shows it.
    auto *surface = new OnboardingCardSurface;
    auto *inside = new QVBoxLayout(surface);
    // A third of the corner radius, cut down to whole pixels, keeps the card's content clear of
    // the rounded corners.
    const int inset = int(OnboardingCardSurface::radius / 3);
    inside->setContentsMargins(inset, inset, inset, inset);
    inside->addWidget(new OnboardingCardView(card, snapshot, OnboardingSample::app(), std::move(options)));
    return framed(surface, QSize(1100, 680), 24);
}

// Lets a model take in what its story sends.
void settleModels()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Without a filter every name stays. With one, only deck frames can remain: "1,3" keeps "deck-1"
// and "deck-3" and drops all cards and screens. Pieces are compared as written, without trimming,
// and the result follows the order of `frames`, not that of the filter.
QStringList kept(const QStringList &frames, const std::optional<QString> &only)
{
    if (!only)
        return frames;
    const QStringList pieces = only->split(u',', Qt::SkipEmptyParts);
    QStringList names;
    for (const QString &frame : frames) {
        for (const QString &piece : pieces) {
            if (frame == "deck-" + piece) {
                names.append(frame);
                // Stops at the first match, so a repeated piece such as "2,2" does not list the
                // frame twice.
                break;
            }
        }
    }
    return names;
}

// Chooses by prefix, so "deck-3" gives 1280 x 780 and the bare "screen" used by the builders gives
// 1000 x 700. Names that match nothing, the cards among them, get 1100 x 680. The card, reveal and
// deck builders repeat their sizes as literals, so a change here has to be made there too.
QSize sizeFor(const QString &frame)
{
    if (frame.startsWith(QLatin1String("deck")))
        return {1280, 780};
    if (frame.startsWith(QLatin1String("screen")))
        return {1000, 700};
    if (frame == QLatin1String("reveal"))
        return {820, 420};
    return {1100, 680};
}

void capture(const QString &value)
{
    const QString folder = QFileInfo(value).absoluteFilePath();
    // A folder that cannot be made shows as the first file that cannot be written.
    QDir().mkpath(folder);
    const std::optional<QString> only = qEnvironmentVariableIsSet("ORVANE_CAPTURE_ONLY")
                                            ? std::optional<QString>(qEnvironmentVariable("ORVANE_CAPTURE_ONLY"))
                                            : std::nullopt;
    // Every entrance, count-up and reveal is drawn at its end.
    Theme::shared().setReduceMotion(true);

    // The demo state: no engine, its own suites in the run's sandbox. The sample app's
    // story is built in, so no model here asks for anything.
    const std::unique_ptr<AppState> state = TourDemo::makeState();
    startChat(*state);
    const OnboardingSnapshot sample = OnboardingSample::snapshot();
    const OnboardingSnapshot fallback = OnboardingSnapshot::allFallback();

    std::vector<Frame> frames;
    int n = 0;
    for (const OnboardingCard card : allOnboardingCards()) {
        ++n;
        // The snapshot is captured by value, so each builder keeps its own copy for the later
        // loop.
        frames.push_back({"card-" + QString::number(n) + "-ready", [card, sample] { return cardFrame(card, sample); }});
        frames.push_back(
            {"card-" + QString::number(n) + "-fallback", [card, fallback] { return cardFrame(card, fallback); }});
    }
    // Only the profile is filled in; the other parts stay as a new snapshot has them, which gives
    // the loading picture.
    OnboardingSnapshot loading;
    loading.profile = sample.profile;
    frames.push_back({QStringLiteral("card-1-loading"),
                      [loading] { return cardFrame(OnboardingCard::Listing, loading); }});
    // Dereferenced without a test: the sample snapshot has to come with a profile.
    const AppProfile profile = *sample.profile.value();
    frames.push_back(
        {QStringLiteral("reveal"), [profile] { return framed(new RevealCard(profile), QSize(820, 420), 40, Qt::AlignCenter); }});

    // One model serves the picker, the reveal and the finale. Their builders hold it by reference,
    // so it must outlive the drawing loop.
    OnboardingFlowModel first;
    first.attach(*state);
    first.begin(OnboardingSample::app());
    frames.push_back({QStringLiteral("screen-pick"), [&first] {
                          return filled(new FirstRunAppPicker(first, [] {}), sizeFor(QStringLiteral("screen")));
                      }});
    frames.push_back({QStringLiteral("screen-reveal"),
                      [&first] { return filled(new RevealView(first), sizeFor(QStringLiteral("screen"))); }});
    settleModels();

    // Owns the deck models until the drawing is done. Each sits behind its own pointer, so the raw
    // pointers kept by the builders stay valid when the vector grows.
    std::vector<std::unique_ptr<OnboardingFlowModel>> decks;
    QSet<OnboardingCard> every;
    for (const OnboardingCard card : allOnboardingCards())
        every.insert(card);
    // Every deck picture gets a model of its own, as the builders run later and a shared one would
    // show the last index in all of them. Index 0 becomes "deck-1".
    for (int i = 0; i < OnboardingFlowModel::cardCount; ++i) {
        auto model = std::make_unique<OnboardingFlowModel>();
        model->attach(*state);
        model->begin(OnboardingSample::app());
        // The story's queued answers are taken in before the stage and the index are set by hand,
        // so they cannot arrive afterwards and disturb them.
        settleModels();
        model->setStage(OnboardingFlowModel::Stage::Deck);
        model->setDeckIndex(i);
        for (const OnboardingCard card : every)
            model->markSeen(card);
        OnboardingFlowModel *deck = model.get();
        frames.push_back({"deck-" + QString::number(i + 1), [deck] {
                              StoryDeck::Options options;
                              // Keeps the deck on its index while the window settles before the
                              // picture is taken.
                              options.autoAdvance = false;
                              return filled(new StoryDeck(*deck, [] {}, options), QSize(1280, 780));
                          }});
        decks.push_back(std::move(model));
    }

    // This happens before any builder runs, so all three screens on this model are drawn after
    // enterFinale().
    first.setStage(OnboardingFlowModel::Stage::Deck);
    first.enterFinale();
    frames.push_back({QStringLiteral("screen-finale"), [&first] {
                          return filled(new FinaleView(first, [] {}), sizeFor(QStringLiteral("screen")));
                      }});
    AppState *root = state.get();
    frames.push_back({QStringLiteral("screen-setup"), [root] {
                          return filled(new OptionalSetupView(*root, [] {}), sizeFor(QStringLiteral("screen")));
                      }});

    QStringList names;
    for (const Frame &frame : frames)
        names.append(frame.name);
    // Filters by name only after everything is set up, so a filter saves drawing time but not the
    // preparation of the models.
    const QStringList keep = kept(names, only);
    for (const CaptureAppearance &appearance : appearances()) {
        // Applied before build() is called, so the widgets are constructed under this appearance.
        apply(appearance);
        for (const Frame &frame : frames) {
            if (!keep.contains(frame.name))
                continue;
            // Frees the widget after each picture, while the state and the models it refers to are
            // still alive.
            const std::unique_ptr<QWidget> view(frame.build());
            writePNG(window(*view, QString(), sizeFor(frame.name), settleMs),
                     QDir(folder).filePath(frame.name + "-" + appearance.label + ".png"));
        }
    }
}

} // namespace Orvane::OnboardingCapture
