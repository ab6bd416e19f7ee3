// Application icons as Qt images, for the pointer card.
#pragma once

#include <cstdint>

#include <QImage>

#include "desktop/processes.h"

namespace pivora {

// The icon's pixels as an image; a null image when its pixel count does not match its size.
QImage applicationIconImage(const ApplicationIcon& icon);

// The icon of `pid` in the pointer card's icon size at the screens' pixel ratio; a null
// image when it has none. Asks the server: call it once per card showing.
QImage pointerCardIcon(Processes& processes, std::int32_t pid);

}  // namespace pivora
