// A panel of the overlay that reaches up into the settings window.
#pragma once

#include "input/open_window.h"
#include "settings-window/ui_state.h"
