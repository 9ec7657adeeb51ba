#pragma once

#include "ui/frm_vorn_layout.hpp"

namespace zorvik {

// The dots per inch the layout's pixels are measured at.
inline constexpr int kLayoutDpi = 96;

// A rectangle in device pixels, as a window places its controls.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A length of the layout's pixels at `dpi`, rounded half away from zero as Windows' MulDiv
// rounds, so that at 96 dpi every length stays exactly as drawn.
constexpr int ScaleToDpi(int pixels, int dpi) {
  const long long scaled = static_cast<long long>(pixels) * dpi;
  const long long half = kLayoutDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kLayoutDpi
                                      : (scaled - half) / kLayoutDpi);
}

// Where a control goes at `dpi`: its twips turned into the layout's pixels, then scaled. The
// right and bottom edges are scaled rather than the sizes, so that controls which meet at 96 dpi
// still meet at every other.
constexpr PixelRect ControlRectAtDpi(const ControlLayout& control, int dpi) {
  const int left = TwipsToPixels(control.left);
  const int top = TwipsToPixels(control.top);
  const int right = left + TwipsToPixels(control.width);
  const int bottom = top + TwipsToPixels(control.height);
  const int scaled_left = ScaleToDpi(left, dpi);
  const int scaled_top = ScaleToDpi(top, dpi);
  return {scaled_left, scaled_top, ScaleToDpi(right, dpi) - scaled_left,
          ScaleToDpi(bottom, dpi) - scaled_top};
}

// The client area's size at `dpi`.
constexpr PixelRect ClientRectAtDpi(int dpi) {
  return {0, 0, ScaleToDpi(TwipsToPixels(kClientWidthTwips), dpi),
          ScaleToDpi(TwipsToPixels(kClientHeightTwips), dpi)};
}

}  // namespace zorvik
