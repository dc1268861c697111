/*
 * Stands at both ends of an analysis: chunks cuts the reviews into batches, and merge joins the
 * validated results afterwards. merge takes the results in the order given and folds each finding,
 * topic and version change into the first earlier item that matches, or adds it as a new one.
 * Findings and topics are matched through words, which reduces text to a set of lower-case words.
 * The review ids gathered in IDs are moved into the output items only after sorting.
 */
#include "ReviewAnalysis/ReviewChunker.h"

#include "AI/AIModelCatalog.h"
#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "Support/UnicodeText.h"

#include <algorithm>

namespace Orvane::ReviewChunker {

namespace {

const QSet<QString> &stopWords()
{
    static const QSet<QString> words{"the", "a",   "an",   "and", "or", "of",  "to",  "in",
                                     "on",  "for", "with", "app", "is", "are", "not", "no"};
    return words;
}

// A merged item's review ids with their set, so adding another item's ids costs only those.
struct IDs {
    // list keeps the order in which ids were first seen and goes into the result; set only answers
    // whether an id is there. Both must change together.
    QStringList list;
    QSet<QString> set;

    explicit IDs(const QStringList &ids) : list(ids), set(ids.begin(), ids.end()) {}
    // `union` of the list so far and `more`.
    void add(const QStringList &more)
    {
        for (const QString &id : more) {
            if (!set.contains(id)) {
                set.insert(id);
                list.append(id);
            }
        }
    }
};

} // namespace

// Greedy and in order: with maxTokens 100, costs of 60, 30 and 20 give a chunk of two (90) and a
// chunk of one, as 110 would be too much. A review that exceeds the limit alone still gets its own
// chunk, since the limits are tested only when current holds something.
std::vector<std::vector<ReviewInput>> chunks(const std::vector<ReviewInput> &reviews,
                                             int maxReviews, int maxTokens)
{
    std::vector<std::vector<ReviewInput>> result;
    std::vector<ReviewInput> current;
    long long sum = 0;
    for (const ReviewInput &review : reviews) {
        const int cost = ReviewAnalysisPrompt::estimatedTokens(review);
        if (!current.empty() &&
            !(qsizetype(current.size()) < maxReviews && sum + cost <= maxTokens)) {
            result.push_back(std::move(current));
            current.clear();
            sum = 0;
        }
        current.push_back(review);
        sum += cost;
    }
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

QSet<QString> words(const QString &text)
{
    QSet<QString> set;
    // A final "s" goes from words of more than three characters, so "logins" meets "login" while
    // "ads" stays. Stop words are taken out afterwards, so "apps" becomes "app" and is dropped
    // too.
    for (QString piece : UnicodeText::words(text.toLower())) {
        if (piece.endsWith(QLatin1Char('s')) && UnicodeText::graphemeCount(piece) > 3)
            piece.chop(1);
        set.insert(piece);
    }
    for (const QString &stop : stopWords())
        set.remove(stop);
    return set;
}

namespace {

bool similarWords(const QSet<QString> &a, const QSet<QString> &b, const QString &textA,
                  const QString &textB)
{
    // Without this test two empty sets would divide 0 by 0 below. Text of nothing but stop words
    // is compared as a whole instead.
    if (a.isEmpty() || b.isEmpty())
        return textA.toLower() == textB.toLower();
    qsizetype shared = 0;
    for (const QString &word : a) {
        if (b.contains(word))
            ++shared;
    }
    // Size of the union, so the ratio is shared words over distinct words. {login, crash} and
    // {login, crash, update} give 2/3 and are similar; {login, crash} and {login, slow} give 1/3
    // and are not.
    const qsizetype all = a.size() + b.size() - shared;
    return double(shared) / double(all) >= 0.5;
}

} // namespace

bool similar(const QString &a, const QString &b)
{
    return similarWords(words(a), words(b), a, b);
}

QStringList unite(const QStringList &a, const QStringList &b)
{
    QStringList result = a;
    QSet<QString> seen(a.begin(), a.end());
    for (const QString &id : b) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        result.append(id);
    }
    return result;
}

Merged merge(const std::vector<ChunkResult> &results)
{
    Merged merged;

    // Overall sentiment: a mean weighted by the chunks' review counts.
    long long total = 0;
    double weighted = 0;
    for (const ChunkResult &chunk : results) {
        total += chunk.reviewCount;
        weighted += chunk.sentiment.score * chunk.reviewCount;
    }
    // 100 reviews at 0.5 and 50 at -0.4 give 30 / 150 = 0.2. The floor of 1 keeps an empty input
    // from dividing by zero.
    const double score = weighted / double(std::max<long long>(total, 1));
    if (results.empty()) {
        merged.sentiment = {SentimentLabel::Mixed, 0, QString()};
    } else if (results.size() == 1) {
        merged.sentiment = {results.front().sentiment.label, score,
                            results.front().sentiment.summary};
    } else {
        const SentimentLabel first = results.front().sentiment.label;
        // A shared label stands whatever the mean score is. Only a disagreement is settled by the
        // score, where exactly 0.3 or -0.3 is still Mixed and Neutral cannot come out.
        const bool agreed =
            std::all_of(results.begin(), results.end(),
                        [first](const ChunkResult &c) { return c.sentiment.label == first; });
        SentimentLabel label = first;
        if (!agreed)
            label = score > 0.3    ? SentimentLabel::Positive
                    : score < -0.3 ? SentimentLabel::Negative
                                   : SentimentLabel::Mixed;
        QStringList summaries;
        for (const ChunkResult &chunk : results) {
            if (!chunk.sentiment.summary.isEmpty())
                summaries.append(chunk.sentiment.summary);
        }
        merged.sentiment = {label, score, summaries.join(QLatin1Char(' '))};
    }

    // Findings: the word sets of the merged items are kept beside them, so each comparison
    // computes the incoming item's words only.
    struct MergedFinding {
        ReviewFinding finding;
        QSet<QString> topicWords;
        QSet<QString> titleWords;
        IDs ids;
    };
    std::vector<MergedFinding> findings;
    for (const ChunkResult &chunk : results) {
        for (const ReviewFinding &f : chunk.findings) {
            const QSet<QString> topicWords = words(f.topic);
            const QSet<QString> titleWords = words(f.title);
            // Takes the first match, not the best one. The type must agree; then equal topic words
            // are enough even with unlike titles, unless the topic has no words left, and
            // otherwise the titles must be similar.
            auto match =
                std::find_if(findings.begin(), findings.end(), [&](const MergedFinding &m) {
                    if (m.finding.type != f.type)
                        return false;
                    if (!topicWords.isEmpty() && m.topicWords == topicWords)
                        return true;
                    return similarWords(m.titleWords, titleWords, m.finding.title, f.title);
                });
            if (match == findings.end()) {
                findings.push_back({f, topicWords, titleWords, IDs(f.reviewIDs)});
                continue;
            }
            ReviewFinding &m = match->finding;
            // Read before add, because title and quote are replaced only if the incoming finding
            // cites more reviews than the merged one had: 5 against 3 does, 3 against 3 does not.
            // The topic stays that of the first finding.
            const qsizetype before = match->ids.list.size();
            match->ids.add(f.reviewIDs);
            m.count = int(match->ids.list.size());
            m.severity = std::max(m.severity, f.severity);
            if (f.reviewIDs.size() > before) {
                m.title = f.title;
                m.quote = f.quote;
                match->titleWords = titleWords;
            }
        }
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const MergedFinding &a, const MergedFinding &b) {
                         if (a.finding.severity != b.finding.severity)
                             return a.finding.severity > b.finding.severity;
                         return a.finding.count > b.finding.count;
                     });
    for (MergedFinding &m : findings) {
        m.finding.reviewIDs = std::move(m.ids.list);
        merged.findings.push_back(std::move(m.finding));
    }

    // Topics.
    struct MergedTopic {
        ReviewTopic topic;
        QSet<QString> nameWords;
        QString lowerName;
        IDs ids;
    };
    std::vector<MergedTopic> topics;
    for (const ChunkResult &chunk : results) {
        for (const ReviewTopic &t : chunk.topics) {
            const QSet<QString> nameWords = words(t.name);
            const QString lowerName = t.name.toLower();
            // Stricter than for findings: "Login crash" and "crash login" meet, "login" and "login
            // screen" do not.
            auto match = std::find_if(topics.begin(), topics.end(), [&](const MergedTopic &e) {
                return e.nameWords == nameWords || e.lowerName == lowerName;
            });
            if (match == topics.end()) {
                topics.push_back({t, nameWords, lowerName, IDs(t.reviewIDs)});
                continue;
            }
            match->ids.add(t.reviewIDs);
            // Once Mixed, a topic stays so, as any other label differs from it too.
            if (match->topic.sentiment != t.sentiment)
                match->topic.sentiment = SentimentLabel::Mixed;
        }
    }
    std::stable_sort(topics.begin(), topics.end(), [](const MergedTopic &a, const MergedTopic &b) {
        return a.ids.list.size() > b.ids.list.size();
    });
    // Must follow the sort, which reads the length of the lists moved out here.
    for (MergedTopic &e : topics) {
        e.topic.reviewIDs = std::move(e.ids.list);
        merged.topics.push_back(std::move(e.topic));
    }

    // Version changes.
    struct MergedChange {
        VersionChange change;
        IDs ids;
    };
    std::vector<MergedChange> changes;
    for (const ChunkResult &chunk : results) {
        for (const VersionChange &v : chunk.versionChanges) {
            // Only the exact pair matches, so 2.0 to 2.1 and 2.1 to 2.0 stay two changes.
            auto match = std::find_if(changes.begin(), changes.end(), [&](const MergedChange &e) {
                return e.change.fromVersion == v.fromVersion && e.change.toVersion == v.toVersion;
            });
            if (match == changes.end()) {
                changes.push_back({v, IDs(v.reviewIDs)});
                continue;
            }
            match->ids.add(v.reviewIDs);
            if (!v.summary.isEmpty() && !match->change.summary.contains(v.summary))
                match->change.summary += QLatin1Char(' ') + v.summary;
        }
    }
    std::stable_sort(
        changes.begin(), changes.end(), [](const MergedChange &a, const MergedChange &b) {
            // Strictly greater, as stable_sort needs: equal target versions must compare false
            // both ways and so keep their order.
            return AIModelCatalog::compareNumerically(a.change.toVersion, b.change.toVersion) > 0;
        });
    for (MergedChange &e : changes) {
        e.change.reviewIDs = std::move(e.ids.list);
        merged.versionChanges.push_back(std::move(e.change));
    }

    // Drops are not merged: the same one in two chunks is listed twice.
    for (const ChunkResult &chunk : results)
        merged.dropped.insert(merged.dropped.end(), chunk.dropped.begin(), chunk.dropped.end());
    return merged;
}

} // namespace Orvane::ReviewChunker
