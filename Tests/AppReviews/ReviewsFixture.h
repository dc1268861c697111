#pragma once

#include "AI/ReviewAIProvider.h"
#include "AppState/StateTestSupport.h"
#include "Engine/EngineError.h"
#include "EngineAPI/ReviewsAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "EngineAPI/TrackingAPI.h"
#include "Kit/AppearancePreference.h"
#include "Kit/Theme.h"
#include "Reviews/ReviewAIModel.h"
#include "Reviews/ReviewsStore.h"
#include "Support/Completion.h"
#include "Support/Format.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/HeldEngine.h"

#include <QDateTime>
#include <QTimeZone>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane::Testing {

using Review = ReviewsAPI::StoreReview;

// 10:00 UTC on 15 March 2025.
inline QDateTime march15() { return QDateTime(QDate(2025, 3, 15), QTime(10, 0), QTimeZone::utc()); }

inline Review review(const QString &id, int rating, const QString &title, const QString &text,
                     const QString &version = QString::fromUtf8("\u2014"), std::optional<QString> date = std::nullopt)
{
    Review out;
    out.id = id;
    out.rating = rating;
    out.title = title;
    out.text = text;
    out.version = version;
    out.rawDate = date;
    out.date = Format::date(date);
    return out;
}

// The engine's review object of a review, as "get_app_reviews" writes it.
inline JSONValue reviewJSON(const Review &review)
{
    JSONValue::Object out{{"id", JSONValue(review.id)},
                          {"rating", JSONValue(review.rating)},
                          {"title", JSONValue(review.title)},
                          {"text", JSONValue(review.text)}};
    if (review.hasVersion())
        out["version"] = JSONValue(review.version);
    if (review.rawDate)
        out["date"] = JSONValue(*review.rawDate);
    return JSONValue(std::move(out));
}

inline JSONValue reviewsAnswer(const std::vector<Review> &reviews, JSONValue::Object themes = {},
                               QStringList notes = {})
{
    JSONValue::Array list;
    for (const Review &r : reviews)
        list.push_back(reviewJSON(r));
    JSONValue::Array limitations;
    for (const QString &note : notes)
        limitations.push_back(JSONValue(note));
    return JSONValue::object({{"reviews", JSONValue(std::move(list))},
                              {"summary", JSONValue::object({{"theme_counts_heuristic", JSONValue(std::move(themes))}})},
                              {"meta", JSONValue::object({{"limitations", JSONValue(std::move(limitations))}})}});
}

// A sample of eight dated reviews of two versions: three about crashes, two asking for
// features, praise, a price complaint.
inline std::vector<Review> sampleReviews()
{
    return {review("r1", 5, "Love it", "Best habit tracker I have used. Please add a dark widget.", "2.1", "2025-03-14T09:00:00Z"),
            review("r2", 1, "Crashes", "It crashes every time I open the stats tab.", "2.1", "2025-03-13T09:00:00Z"),
            review("r3", 2, "Sync broken", "My data is lost after the sync, and it crashes too.", "2.1", "2025-03-12T09:00:00Z"),
            review("r4", 4, "Good", "Solid app, I wish it had an export.", "2.0", "2025-03-10T09:00:00Z"),
            review("r5", 3, "Okay", "Fine, but too expensive for what it does.", "2.0", "2025-03-08T09:00:00Z"),
            review("r6", 5, "Great", "Does exactly what I need.", "2.0", "2025-03-05T09:00:00Z"),
            review("r7", 1, "Freezes", "The app freezes and crashes on launch.", "2.0", "2025-03-01T09:00:00Z"),
            review("r8", 0, "", "No rating given.")};
}

// A one-shot provider whose every answer waits for the test, and which ends as cancelled when
// its token is.
class HeldProvider final : public ReviewAIProvider {
public:
    struct Pending {
        QString user;
        Completion<QString> answer;
    };
    mutable std::shared_ptr<std::vector<Pending>> pending = std::make_shared<std::vector<Pending>>();

    ~HeldProvider() override
    {
        for (Pending &call : *pending)
            call.answer.fail(CancellationError());
    }

    QString label() const override { return QStringLiteral("Held \u00B7 h-1"); }
    int contextTokens() const override { return 200000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString, QString user, JSONValue, CancellationToken cancel) const override
    {
        Completion<QString> answer;
        pending->push_back({user, answer});
        const CancellationToken::Registration registration =
            cancel.onCancel(QCoreApplication::instance(), [answer]() mutable { answer.fail(CancellationError()); });
        const QString text = co_await answer;
        co_return ReviewAICompletion{text, QStringLiteral("h-1")};
    }
};

// A chunk answer citing the first two reviews of the chunk.
inline QString crashAnswer()
{
    return QStringLiteral(R"({"sentiment":{"label":"negative","score":-0.4,"summary":"Crashes dominate."},
        "topics":[{"name":"Stability","sentiment":"negative","review_refs":["r1","r2"]}],
        "findings":[{"title":"Crashes on open","type":"bug","topic":"Stability","count":2,"severity":3,
                     "review_refs":["r1","r2"],"quote":"crashes every time"}],
        "version_changes":[]})");
}

class ReviewsTest : public StateTest {
protected:
    ReviewsTest() { installLightLook(); }
    ~ReviewsTest() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // The root with app 42 saved and selected, engine off until a test plugs in a held one.
    AppState &state(bool withApp = true)
    {
        if (withApp) {
            JSONValue::Array apps{SavedApp{42, "FitTrack Pro", "Example Labs", std::nullopt, std::nullopt}.encode()};
            standard()->set("myApps", JSONValue(std::move(apps)));
            standard()->set("selectedAppID", JSONValue(42));
        }
        m_root = makeRoot(false);
        return *m_root;
    }

    // `app`'s engine from now on: the page's reviews go to `engine`, while the state's own reads
    // (the watch list, the apps' rows) fail at once, as they do without an engine.
    static void plug(AppState &app, const HeldEngine &engine)
    {
        app.gateway().setStandIn([held = engine.caller()](EngineCall call) { return reviewsOnly(held, std::move(call)); });
    }
    static QCoro::Task<JSONValue> reviewsOnly(EngineCaller held, EngineCall call)
    {
        if (call.tool == TrackingAPI::WatchListRequest::tool || call.tool == StoreDataAPI::AppDetailsRequest::tool
            || call.tool == StoreDataAPI::CompareAppsRequest::tool)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
        QCoro::Task<JSONValue> answering = held(std::move(call));
        co_return co_await answering;
    }

    // The state's analysis model, with no AI connection whatever the machine has set up.
    void withoutAI(AppState &app)
    {
        app.memory<ReviewsStore::Memory>()->ai = std::make_unique<ReviewAIModel>(
            app.dataDirectory(), []() -> std::shared_ptr<const ReviewAIProvider> { return nullptr; });
    }

    // Grabs the widget light and dark as <name>-light.png and <name>-dark.png.
    void shootBoth(QWidget &widget, const QString &name, QSize size = QSize(1100, 900))
    {
        for (bool dark : {false, true}) {
            Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
            const QImage image = renderToPNG(widget, name + (dark ? "-dark" : "-light"), size);
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    std::unique_ptr<AppState> m_root;
};

} // namespace Orvane::Testing
