#pragma once
// <windows.h> as the serial layer uses it: without the rarely used parts and without the min and
// max macros (they would break std::min and std::max). Included only by the Windows side.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
