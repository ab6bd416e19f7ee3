// <xcb/xkb.h> for C++: one of its structs has a member named `explicit`, a C++ keyword.
#pragma once

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
