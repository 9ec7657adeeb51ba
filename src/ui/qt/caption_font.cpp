/*
 * Finds one font size for a whole set of captions by measuring them at each size from the largest
 * down, so the tightest label decides the size of the rest.
 */
#include "ui/qt/caption_font.hpp"

#include <QFontMetrics>
#include <algorithm>

namespace zorvik {
namespace {

bool AllFit(const QFont& font, std::span<const CaptionBox> captions) {
  const QFontMetrics metrics(font);
  return std::ranges::all_of(captions, [&](const CaptionBox& caption) {
    return metrics.horizontalAdvance(caption.text) <= caption.width;
  });
}

}  // namespace

QFont FitCaptions(QFont font, std::span<const CaptionBox> captions) {
  // Counted in steps rather than by subtracting, so that the sizes tried are exact.
  const int steps = static_cast<int>((kLargestCaptionPointSize - kSmallestCaptionPointSize) /
                                     kCaptionPointSizeStep);
  // With 9.0, 6.0 and 0.5 this measures six sizes, 9.0 to 6.5; 6.0 is returned below without
  // measuring.
  for (int step = 0; step < steps; ++step) {
    font.setPointSizeF(kLargestCaptionPointSize - step * kCaptionPointSizeStep);
    if (AllFit(font, captions)) {
      return font;
    }
  }
  font.setPointSizeF(kSmallestCaptionPointSize);
  return font;
}

}  // namespace zorvik
