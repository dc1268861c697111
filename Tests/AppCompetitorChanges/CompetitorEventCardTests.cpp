// The change card drawn from recorded events alone, in each of its middle sections.
#include "CompetitorTestSupport.h"

#include "Competitors/CompetitorEventCard.h"
#include "Kit/ArtworkImage.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Section = CompetitorEventCard::Section;

// Goes through the API's own decoder, so a member left out of the JSON reaches the card as a
// missing value, just as in a recorded event.
CompetitorEventCard::Event event(const QString &json)
{
    return CompetitorsAPI::decodeCompetitorChange(JSONValue::parse(json.toUtf8()));
}

// Searches the whole widget tree and takes hidden labels too, so a text found here is present in
// the card but not necessarily visible.
QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// The colour is resolved in the appearance set at the time of the call, so it matches a card's
// rich text only when that was built in the same appearance. Lower case makes the text comparison
// exact.
QString hex(ColorPair pair)
{
    return Theme::shared().color(pair).name().toLower();
}

class ChangeCard : public CompetitorTest {};

TEST_F(ChangeCard, EachFieldChoosesItsSection)
{
    // Words also takes an event whose field is empty, so a card has a middle section even then.
    const struct {
        const char *field;
        Section section;
    } cases[] = {{"screenshots", Section::Media}, {"ipad_screenshots", Section::Media}, {"icon", Section::Icon},
                 {"price", Section::Line},        {"iap", Section::Line},              {"languages", Section::Line},
                 {"developer", Section::Words},   {"version", Section::Words},         {"", Section::Words}};
    for (const auto &c : cases)
        EXPECT_EQ(CompetitorEventCard::sectionFor(c.field), c.section) << c.field;
}

TEST_F(ChangeCard, AWordChangeMarksWhatEachSideLacks)
{
    // "daily" is the only difference, and it stands on the after side. Added words are marked
    // there in the success colour; words taken away would be marked on the before side in the
    // danger colour, which must therefore be absent.
    CompetitorEventCard card(event(R"({"id": 1, "app_id": 5, "name": "RivalRun", "field": "subtitle",
        "ts": "2025-06-03T09:30:00Z", "country": "US", "before": "Run with friends", "after": "Run with friends daily",
        "context": {"before": {"rating": 4.6, "rating_count": 812}, "after": {"rating": 4.7, "rating_count": 845},
                    "keywords": [{"keyword": "run tracker", "before": {"position": 4}, "after": {"position": 3}}]}})"));
    shoot(card, "change-card-words", QSize(640, 320));
    EXPECT_EQ(card.titleLabel()->text(), "RivalRun · Subtitle");
    EXPECT_TRUE(card.dateLabel()->text().endsWith(" · US"));
    // A dash at the start is what an unreadable time gives, as the screenshots test shows. The
    // tooltip keeps the recorded time as it came, whatever the label makes of it.
    EXPECT_FALSE(card.dateLabel()->text().startsWith("—"));
    EXPECT_EQ(card.dateLabel()->toolTip(), "2025-06-03T09:30:00Z");
    // These are null on a card with another middle section, so they are checked before being used.
    ASSERT_TRUE(card.afterText() && card.beforeText());
    EXPECT_TRUE(card.afterText()->text().contains(hex(Theme::success))) << card.afterText()->text().toStdString();
    EXPECT_TRUE(card.afterText()->text().contains("daily"));
    EXPECT_FALSE(card.beforeText()->text().contains(hex(Theme::danger))) << "nothing was taken away";
    EXPECT_TRUE(card.beforeText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(card.expandButton(), nullptr);
    // The heading and the closing note are fixed; between them come the ratings and a line for the
    // keyword with its position before and after, here 4 → 3.
    EXPECT_EQ(card.contextTexts(),
              (QStringList{"Happened after · before → 7 days after", "Rating 4.6 → 4.7 · Ratings 812 → 845",
                           "run tracker: 4 → 3",
                           "Missing observations are unavailable. Association does not imply causation."}));

    CompetitorEventCard missing(event(R"({"field": "subtitle", "after": "Hello"})"));
    EXPECT_EQ(missing.titleLabel()->text(), "App · Subtitle");
    EXPECT_TRUE(missing.beforeText()->text().contains("Unavailable"));
    EXPECT_TRUE(missing.afterText()->text().contains(hex(Theme::success)));
}

TEST_F(ChangeCard, OnlyTextsLongerThan300CharactersOfferTheFullText)
{
    for (const int length : {300, 301}) {
        // "word " has five characters, so 60 repeats make exactly 300. For 301 the remainder of 1
        // adds a single "x", which puts the two cases on either side of the limit.
        const QString after = QString("word ").repeated(length / 5) + QString("x").repeated(length % 5);
        ASSERT_EQ(after.size(), length);
        // The before text stays short in both cases, so one long side is enough to bring the
        // button.
        JSONValue::Object members{{"field", "description"}, {"before", "short"}, {"after", after}};
        CompetitorEventCard card{CompetitorsAPI::decodeCompetitorChange(JSONValue(members))};
        if (length == 300) {
            EXPECT_EQ(card.expandButton(), nullptr);
            continue;
        }
        // Besides taking the picture, this shows the card and lays it out. The collapsed height
        // read below means nothing before that.
        shoot(card, "change-card-long-collapsed", QSize(520, 100));
        ASSERT_NE(card.expandButton(), nullptr);
        EXPECT_EQ(card.expandButton()->text(), "Show full text");
        const int collapsed = card.afterText()->height();
        QTest::mouseClick(card.expandButton(), Qt::LeftButton, {}, card.expandButton()->frameRect().center());
        EXPECT_TRUE(card.isExpanded());
        EXPECT_EQ(card.expandButton()->text(), "Show less");
        // The card is laid out again here, so the height compared next is the one the expanded
        // text was really given.
        shoot(card, "change-card-long-expanded", QSize(520, 100));
        EXPECT_GT(card.afterText()->height(), collapsed);
        // The direct call must bring the button's text back as well, so the click and the call
        // keep the same state.
        card.setExpanded(false);
        EXPECT_EQ(card.expandButton()->text(), "Show full text");
    }
}

TEST_F(ChangeCard, PricesAndListsReadOnOneSelectableLine)
{
    // A price may be recorded as a number or as text, and both read alike. In a list the name and
    // price are joined by a space, even when one is missing: {"name": "Gold"} gives "Gold " and {}
    // gives " ", so with ", " between them the line ends in "Gold ,  ". Two empty lists leave only
    // the arrow.
    const struct {
        const char *json;
        const char *line;
    } cases[] = {
        {R"({"field": "price", "before": 0.99, "after": "1.99"})", "0.99 → 1.99"},
        {R"({"field": "iap", "before": [{"name": "Gold", "price": "0.99"}], "after": [{"name": "Gold"}, {}]})",
         "Gold 0.99 → Gold ,  "},
        {R"({"field": "languages", "before": [], "after": []})", " → "},
        {R"({"field": "languages", "before": ["EN"], "after": ["EN", "FR"]})", "EN → EN, FR"},
    };
    for (const auto &c : cases) {
        CompetitorEventCard card(event(c.json));
        ASSERT_NE(card.lineText(), nullptr) << c.json;
        EXPECT_EQ(card.lineText()->text(), c.line) << c.json;
        EXPECT_TRUE(card.lineText()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // A card with a line makes no word sides at all, so code that uses them must allow for
        // null.
        EXPECT_EQ(card.beforeText(), nullptr);
    }
    CompetitorEventCard price(event(cases[0].json));
    shoot(price, "change-card-price", QSize(520, 200));
}

TEST_F(ChangeCard, ScreenshotsAndIconsShowThumbnails)
{
    // Both thumbnails come from the before side, numbered 1 and 2, while the empty after side says
    // "No images". The time cannot be read, so the label shows a dash and the tooltip keeps the
    // raw text.
    CompetitorEventCard shots(event(R"({"name": "RivalRun", "field": "ipad_screenshots", "ts": "not a date",
        "country": "US", "before": ["https://example.invalid/a.jpg", "https://example.invalid/b.jpg"], "after": []})"));
    shoot(shots, "change-card-screenshots", QSize(640, 420));
    EXPECT_EQ(shots.section(), Section::Media);
    EXPECT_EQ(shots.findChildren<ArtworkImage *>().size(), 2);
    const QStringList texts = labelTexts(shots);
    EXPECT_TRUE(texts.contains("No images"));
    EXPECT_TRUE(texts.contains("0 added · 0 removed · 0 replaced"));
    EXPECT_TRUE(texts.contains("1") && texts.contains("2"));
    EXPECT_EQ(shots.dateLabel()->text(), "— · US");
    EXPECT_EQ(shots.dateLabel()->toolTip(), "not a date");
    // The thumbnails have a fixed size that does not depend on the picture, so the layout holds
    // whether or not an image ever loads.
    for (const ArtworkImage *image : shots.findChildren<ArtworkImage *>())
        EXPECT_EQ(image->size(), QSize(100, 180));

    CompetitorEventCard icon(event(R"({"name": "RivalRun", "field": "icon", "after": "https://example.invalid/i.png"})"));
    shoot(icon, "change-card-icon", QSize(520, 260));
    const QList<ArtworkImage *> images = icon.findChildren<ArtworkImage *>();
    ASSERT_EQ(images.size(), 2) << "a placeholder for the missing before";
    for (const ArtworkImage *image : images)
        EXPECT_EQ(image->size(), QSize(72, 72));
    // Numbering starts anew on each side and counts the placeholder too, so "1" appears once for
    // before and once for after. An icon missing on one side is therefore not reported as "No
    // images".
    EXPECT_EQ(labelTexts(icon).count("1"), 2);
    EXPECT_FALSE(labelTexts(icon).contains("No images"));
}

TEST_F(ChangeCard, AnEventWithoutContextStillShowsTheMeasurementLines)
{
    CompetitorEventCard card(event(R"({"field": "developer", "before": "A", "after": "B"})"));
    shoot(card, "change-card-no-context", QSize(520, 220));
    EXPECT_EQ(card.section(), Section::Words);
    // Without a context the rating line stays, with a dash for each of its four values, and only
    // the keyword line is gone.
    EXPECT_EQ(card.contextTexts(),
              (QStringList{"Happened after · before → 7 days after", "Rating — → — · Ratings — → —",
                           "Missing observations are unavailable. Association does not imply causation."}));
}

} // namespace

namespace {

// What a long timeline reserves for a card not made yet is near what the card takes, so
// scrolling onto cards moves little.
TEST_F(ChangeCard, TheEstimatedHeightIsNearTheCardsOwn)
{
    // The sentence has 62 characters with its space, so eight make 496. That is over the 300
    // limit, so the description case measures a collapsed card with its button.
    const QString longText = QString("Track every run and ride with live pace and heart rate zones. ").repeated(8);
    // The after side has no rating count, so the estimate must also hold for a context with gaps.
    const QString context = R"("context": {"before": {"rating": 4.6, "rating_count": 812}, "after": {"rating": 4.7}})";
    const QString cases[] = {
        R"({"id": 1, "field": "subtitle", "before": "Run with friends", "after": "Run with friends daily", )" + context + "}",
        R"({"id": 2, "field": "description", "before": ")" + longText + R"(", "after": ")" + longText + R"(more"})",
        R"({"id": 3, "field": "price", "before": "0.99", "after": "1.99"})",
        R"({"id": 4, "field": "screenshots", "before": ["a.png", "b.png"], "after": []})",
        R"({"id": 5, "field": "icon", "before": "a.png", "after": "b.png"})",
    };
    for (const QString &json : cases) {
        for (const int width : {520, 760}) {
            const CompetitorEventCard::Event change = event(json);
            CompetitorEventCard card(change);
            card.resize(width, 100);
            // A card whose height follows its width has to be asked for that width, as its size
            // hint alone would not tell how the text wraps at 520 or 760.
            const int real = card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height();
            // A static function that needs only the event and the width, so a timeline can reserve
            // space without making the card.
            const int estimate = CompetitorEventCard::estimatedHeight(change, width);
            // The allowance is a fifth of the real height either way: a card 300 high accepts 240
            // to 360. A change to the card's spacing or fonts that goes beyond this needs the
            // estimate changed with it.
            EXPECT_NEAR(estimate, real, real / 5) << json.left(40).toStdString() << " at " << width;
        }
    }
}

} // namespace

namespace {

// The two sides of a word comparison split the card evenly whatever their lengths, unless a
// word too long for half the card widens its side; each side is tall enough for its text (up
// to the collapsed lines) at the width it was given.
TEST_F(ChangeCard, WordSidesShareTheCardEvenlyAndFitTheirText)
{
    // Three repeats make 186 characters, below the 300 limit, so no button to expand takes part in
    // these layouts.
    const QString longText = QString("Track every run and ride with live pace and heart rate zones. ").repeated(3);
    const struct {
        const char *what;
        QString before, after;
        bool even;
    } cases[] = {
        {"short and long", "Run", longText, true},
        {"long and short", longText, "Run with friends", true},
        {"both short", "Run tracker", "Run tracker and coach", true},
        {"one unbroken word", QString("a").repeated(50), "Run", false},
    };
    for (const auto &c : cases) {
        for (const int width : {520, 760}) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << width);
            JSONValue::Object change{{"id", JSONValue(std::int64_t(1))}, {"field", "subtitle"},
                                     {"before", c.before}, {"after", c.after}};
            CompetitorEventCard card(CompetitorsAPI::decodeCompetitorChange(JSONValue(std::move(change))));
            // Given exactly the height it asks for, the card has no spare or missing space that
            // could hide a side which is too short.
            card.resize(width, card.heightForWidth(width));
            card.show();
            // Showing the card can leave layout requests in the queue. They are delivered first
            // and the layout is then activated, so the sizes read below are final.
            QCoreApplication::sendPostedEvents();
            card.layout()->activate();
            QLabel *sides[] = {card.beforeText(), card.afterText()};
            if (c.even) {
                // One pixel is allowed because an odd width cannot be halved exactly. The next
                // check rules out two sides that are equal but far too narrow: at 520 each must be
                // wider than 173.
                EXPECT_LE(std::abs(sides[0]->width() - sides[1]->width()), 1);
                EXPECT_GT(sides[0]->width(), width / 3);
            } else {
                // Fifty letters without a break cannot wrap, so the side must be at least as wide
                // as the whole word, even at the cost of the even split.
                EXPECT_GE(sides[0]->width(), QFontMetrics(sides[0]->font()).horizontalAdvance(c.before));
            }
            // maximumHeight() is the limit of the collapsed lines. A side may be lower than its
            // full text needs only when that limit cuts it.
            for (QLabel *side : sides)
                EXPECT_GE(side->height(), std::min(side->heightForWidth(side->width()), side->maximumHeight()));
        }
    }
}

// A comparison side measures its rich text with a document of its own: at every width, also
// with margins and a minimum size, its height is what QLabel itself answers for the same text.
TEST_F(ChangeCard, WordSidesMeasureAsQLabelDoes)
{
    const QString longText = QString("Track every run and ride with live pace and heart rate zones. ").repeated(3);
    // The sixty letters on the before side form one word that cannot wrap, which tests widths
    // narrower than the text can become. The after side differs at its start and its end, so its
    // rich text holds marked and plain parts.
    JSONValue::Object change{{"id", JSONValue(std::int64_t(1))}, {"field", "description"},
                             {"before", longText + QString("b").repeated(60)},
                             {"after", "Plan your week, " + longText + " Now with sleep tracking."}};
    CompetitorEventCard card(CompetitorsAPI::decodeCompetitorChange(JSONValue(std::move(change))));
    for (QLabel *side : {card.beforeText(), card.afterText()}) {
        // The plain round has to come first: the framed one puts margins and a minimum size on the
        // side itself, and these stay on it. The reference is new in each round.
        for (const bool framed : {false, true}) {
            QLabel reference;
            // Font, wrapping, alignment and text format all bear on the height, so the reference
            // must match the side in each before the two can be compared.
            reference.setFont(side->font());
            reference.setTextFormat(Qt::RichText);
            reference.setWordWrap(true);
            reference.setAlignment(side->alignment());
            reference.setText(side->text());
            if (framed) {
                for (QLabel *label : {side, &reference}) {
                    label->setContentsMargins(3, 4, 5, 6);
                    label->setMinimumSize(120, 40);
                }
            }
            // Runs from 1 to 897 in steps of 7. The first widths are smaller than the framed
            // margins of 3 + 5 = 8, so the case with no room left for text is covered too.
            for (int width = 1; width <= 900; width += 7)
                ASSERT_EQ(side->heightForWidth(width), reference.heightForWidth(width)) << "at " << width << (framed ? ", framed" : "");
        }
    }
}

// A comparison side draws its rich text from its own document: what it paints is what QLabel
// paints for the same text, at any width, in either appearance, disabled, and with part of the
// text selected by the mouse.
TEST_F(ChangeCard, WordSidesDrawAsQLabelDoes)
{
    const QString longText = QString("Track every run and ride with live pace and heart rate zones. ").repeated(3);
    JSONValue::Object change{{"id", JSONValue(std::int64_t(1))}, {"field", "description"},
                             {"before", longText + "Join challenges."},
                             {"after", "Plan your week, " + longText + " Now with sleep tracking."}};
    // Sends the events straight to the label, so neither the real pointer nor another window takes
    // part. The move names no button as its cause but reports the left one as held; without that
    // it would be plain hovering and select nothing.
    const auto drag = [](QWidget *label, QPoint from, QPoint to) {
        const QPointF global = label->mapToGlobal(QPointF(from));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(label, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), label->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(label, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), label->mapToGlobal(QPointF(to)), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(label, &release);
    };
    for (const bool dark : {false, true}) {
        // Set before the card is built, because the colours of the marked words are written into
        // its rich text.
        Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
        CompetitorEventCard card(CompetitorsAPI::decodeCompetitorChange(JSONValue(change)));
        // Each side takes the sizes the test gives it, not its share of the card.
        for (QLayout *layout : card.findChildren<QLayout *>())
            layout->setEnabled(false);
        card.layout()->setEnabled(false);
        for (QLabel *side : {card.beforeText(), card.afterText()}) {
            for (const int width : {90, 233, 340, 517}) {
                for (const bool enabled : {true, false}) {
                    SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " at " << width
                                                    << (enabled ? "" : ", disabled"));
                    // Inside a widget as the side is, so neither draws a window's background.
                    QWidget holder;
                    // A child of a holder declared before it, so the label is destroyed first and
                    // takes itself out of its parent.
                    QLabel reference(&holder);
                    reference.setFont(side->font());
                    reference.setTextFormat(Qt::RichText);
                    reference.setWordWrap(true);
                    reference.setAlignment(side->alignment());
                    reference.setTextInteractionFlags(side->textInteractionFlags());
                    // The palette supplies the text, disabled and selection colours, so any
                    // difference there would show as a difference in drawing.
                    reference.setPalette(side->palette());
                    reference.setMaximumHeight(side->maximumHeight()); // collapsed: the lines below are cut
                    reference.setText(side->text());
                    // Both labels get the height the side asks for at this width, and the maximum
                    // height set on both then limits them alike.
                    const QSize size(width, side->heightForWidth(width));
                    for (QLabel *label : {side, &reference}) {
                        label->setEnabled(enabled);
                        label->resize(size);
                    }
                    const QImage drawn = side->grab().toImage();
                    EXPECT_EQ(drawn, reference.grab().toImage());
                    // Selecting is tried at one width only, and only while enabled, since a
                    // disabled widget does not act on mouse events.
                    if (width != 340 || !enabled)
                        continue;
                    for (QLabel *label : {side, &reference})
                        drag(label, {4, 4}, {width / 2, size.height() / 2});
                    // Without a real selection that changes the picture, the comparison after it
                    // would pass while testing nothing new.
                    ASSERT_TRUE(side->hasSelectedText());
                    const QImage selected = side->grab().toImage();
                    EXPECT_NE(selected, drawn);
                    EXPECT_EQ(selected, reference.grab().toImage());
                    // A press and release on one spot clears the selection. The side is used again
                    // for the next sizes, and a selection left on it would spoil their first
                    // picture.
                    for (QLabel *label : {side, &reference})
                        drag(label, {2, 2}, {2, 2});
                }
            }
            // The last round leaves the side disabled, so it is enabled again before the loop
            // moves on.
            side->setEnabled(true);
        }
    }
    // The theme is shared by the whole program, so the light appearance is put back for the tests
    // that run afterwards.
    Theme::shared().setPreference(AppearancePreference::Light);
}

} // namespace
