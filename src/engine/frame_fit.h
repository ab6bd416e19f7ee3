// Whether a window lies on its slot's frame as well as the window allows. A window that
// sizes in steps (a terminal in character cells) cannot take every size: the window
// manager gives it the whole steps that fit, so a slot that is not a whole number of steps
// is never reached exactly.
#pragma once

#include "desktop/accessibility.h"
#include "desktop/geometry.h"

namespace pivora {

// The steps its size grows in (Attribute::sizeStep); 1x1 when the window names none.
Size sizeStep(Accessibility& accessibility, const Element& window);

// Position within 3 points of the slot's; each side within 3 points of the slot's, or
// short of it by less than one step more.
bool fitsSlot(const Rect& actual, const Rect& target, Size step);

// How much further short of the slot a side may fall than a window without steps.
double stepShortfall(double step);

}  // namespace pivora
