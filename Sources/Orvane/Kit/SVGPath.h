#pragma once

#include <QPainterPath>
#include <QString>

#include <vector>

namespace Orvane {

// A small reader of path data (absolute M, L, C, A and Z) for the mascots' silhouettes. What it
// cannot read it skips, so it never fails.
class SVGPath final {
public:
    struct Token {
        bool isCommand = false;
        QChar command;
        double number = 0;
        bool operator==(const Token &) const = default;
    };

    static QPainterPath parse(const QString &d);
    static std::vector<Token> tokenize(const QString &d);
};

} // namespace Orvane
