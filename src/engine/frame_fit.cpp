// Judging a window's frame against its slot's, with its size steps.
#include "engine/frame_fit.h"

#include <algorithm>
#include <cmath>

namespace pivora {
namespace {

constexpr double tolerance = 3;

bool sideFits(double actual, double target, double step) {
    return actual <= target + tolerance && actual >= target - tolerance - stepShortfall(step);
}

}  // namespace

Size sizeStep(Accessibility& accessibility, const Element& window) {
    AttributeValue value;
    if (accessibility.copyAttribute(window, Attribute::sizeStep, value) != AXError::success) return {1, 1};
    const Size* step = std::get_if<Size>(&value);
    if (!step) return {1, 1};
    return {std::max(1.0, step->width), std::max(1.0, step->height)};
}

double stepShortfall(double step) { return std::max(0.0, step - 1); }

bool fitsSlot(const Rect& actual, const Rect& target, Size step) {
    return std::abs(actual.x - target.x) <= tolerance && std::abs(actual.y - target.y) <= tolerance &&
           sideFits(actual.width, target.width, step.width) && sideFits(actual.height, target.height, step.height);
}

}  // namespace pivora
