#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane::OnboardingCapture {

// The frames kept for a deck-page filter ("3", "8,1"): only "deck-<piece>" for each non-empty
// piece (pieces are not trimmed), in frame order. No filter keeps every frame.
QStringList kept(const QStringList &frames, const std::optional<QString> &only);

// The window a frame is drawn in, from its name: deck pages 1280 × 780, screens 1000 × 700,
// the reveal card 820 × 420, story cards 1100 × 680.
QSize sizeFor(const QString &frame);

// Draws every screen of the first run and every story card in each of its states from the
// built-in sample app, light then dark, as "<frame>-<label>.png" in `folder` (made when
// missing). ORVANE_CAPTURE_ONLY, when set, keeps only the deck pages it names. No engine is
// asked and motion is shown at its end.
void capture(const QString &folder);

} // namespace Orvane::OnboardingCapture
