#pragma once

#include <QString>

namespace Orvane::TextLimit {

// Code points, as the engine's schemas count a text's length (a pair of UTF-16 surrogates is
// one, a lone surrogate one too).
qsizetype codePoints(const QString &text);

// The longest start of `text` of at most `most` code points that ends where a character the
// user sees ends: a flag, a skin tone or a joined emoji is kept whole or left out whole.
QString cut(const QString &text, qsizetype most);

} // namespace Orvane::TextLimit
