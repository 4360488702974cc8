#pragma once
// Text conversions of the Windows side of the serial layer: the layer's texts are UTF-8, Win32's
// are UTF-16. Built only for Windows (WinTextWin32.cpp).
//
// Thread ownership: plain functions.
#include <string>
#include <string_view>

namespace serial {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

} // namespace serial
