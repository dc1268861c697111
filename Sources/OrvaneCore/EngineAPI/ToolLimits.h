#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

// The limits the engine's argument schemas set on what the app sends. The typed calls split a
// list that is longer into several calls, or trim it, rather than have the engine refuse it.
// A test reads the engine's own schemas and checks this table against them.
class ToolLimits final {
public:
    struct Limit {
        QString tool;
        QString argument;
        // "name[]" for the elements of the array argument "name".
        // For an array argument: its most elements. For a text argument: its most characters,
        // counted as the engine counts them (code points). An argument named "list[]" is each
        // element of the array "list".
        int most = 0;
        bool operator==(const Limit &) const = default;
    };

    static const std::vector<Limit> &all();
    static std::optional<int> most(const QString &tool, const QString &argument);
    // The same, for a limit the table must have: a missing entry is a programming error.
    static int required(const QString &tool, const QString &argument);

    // `items` in consecutive runs of at most `size` (at least one element each); none for none.
    template <typename T> static QList<QList<T>> chunks(const QList<T> &items, qsizetype size)
    {
        QList<QList<T>> runs;
        const qsizetype step = size < 1 ? 1 : size;
        for (qsizetype start = 0; start < items.size(); start += step)
            runs.append(items.mid(start, step));
        return runs;
    }
};

} // namespace Orvane
