#pragma once

#include <QFont>
#include <QString>
#include <span>

namespace zorvik {

// A caption and the width in pixels of the label that shows it.
struct CaptionBox {
  QString text;
  int width;
};

inline constexpr double kLargestCaptionPointSize = 9.0;
inline constexpr double kSmallestCaptionPointSize = 6.0;
inline constexpr double kCaptionPointSizeStep = 0.5;

// `font` at the largest size, stepping down from 9 points, at which every caption fits its
// label; at the smallest size when even that does not fit them all.
QFont FitCaptions(QFont font, std::span<const CaptionBox> captions);

}  // namespace zorvik
