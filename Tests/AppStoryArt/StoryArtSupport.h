#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "Kit/Theme.h"
#include "StoryArt/StoryArt.h"

#include <QImage>
#include <QString>

namespace Orvane::Testing {

// The design box of an art drawn into an image at twice its size, over the appearance's
// background, at the art's current time.
QImage drawArt(StoryArt &art, Appearance appearance, qreal scale = 2);

// The art shown in a window over the appearance's background and kept as
// <shots>/<name>.png, a little larger than its design box.
QImage shootArt(QWidget &art, const QString &name, Appearance appearance, QSize size);

// How many pixels of two same-sized images differ.
int differingPixels(const QImage &a, const QImage &b);

} // namespace Orvane::Testing
