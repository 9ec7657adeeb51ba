/*
 * Checks how FitCaptions picks a font size for captions in boxes of fixed width: 9 points if all
 * fit, otherwise smaller in half-point steps, but not below 6. The tests measure the result
 * themselves with AllFit, and skip where the font they depend on is absent.
 */
#include "ui/qt/caption_font.hpp"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <array>

namespace zorvik {
namespace {

// The four captions and their labels' widths in pixels.
const std::array<CaptionBox, 4> kCaptions{{
    {QStringLiteral("IPアドレスを入力してエンターを押して下さい。"), 273},
    {QStringLiteral("IP\uFF71\uFF84\uFF9E\uFF9A\uFF7D"), 41},
    {QStringLiteral("国コード:"), 49},
    {QStringLiteral("国名:"), 41},
}};

// A caption exactly as wide as its box still fits.
bool AllFit(const QFont& font) {
  const QFontMetrics metrics(font);
  for (const CaptionBox& caption : kCaptions) {
    if (metrics.horizontalAdvance(caption.text) > caption.width) {
      return false;
    }
  }
  return true;
}

QFont AtSize(QFont font, double points) {
  font.setPointSizeF(points);
  return font;
}

}  // namespace

class CaptionFontTest : public QObject {
  Q_OBJECT

 private slots:
  void keepsNinePointsWhenTheCaptionsFit();
  void takesTheLargestStepAtWhichAllFit();
  void stopsAtTheSmallestSize();
};

void CaptionFontTest::keepsNinePointsWhenTheCaptionsFit() {
  QFont font(QStringLiteral("IPAPGothic"));
  // Qt silently substitutes another font for a missing one, so the family really in use is
  // compared.
  if (QFontInfo(font).family() != QStringLiteral("IPAPGothic") || !AllFit(AtSize(font, 9))) {
    QSKIP("IPAPGothic is not installed");
  }
  QCOMPARE(FitCaptions(font, kCaptions).pointSizeF(), 9.0);
}

void CaptionFontTest::takesTheLargestStepAtWhichAllFit() {
  // A fixed-width Japanese font is wider than the layout was drawn for: "国コード:" does not fit
  // at 9 points.
  QFont font(QStringLiteral("IPAGothic"));
  if (QFontInfo(font).family() != QStringLiteral("IPAGothic")) {
    QSKIP("IPAGothic is not installed");
  }
  QVERIFY(!AllFit(AtSize(font, 9)));
  const QFont fitted = FitCaptions(font, kCaptions);
  QCOMPARE(fitted.family(), font.family());
  QVERIFY2(AllFit(fitted), qPrintable(QString::number(fitted.pointSizeF())));
  QVERIFY(fitted.pointSizeF() < 9);
  // Half a point more must be too wide, which proves that no larger step was passed over.
  QVERIFY(!AllFit(AtSize(font, fitted.pointSizeF() + 0.5)));
}

void CaptionFontTest::stopsAtTheSmallestSize() {
  // One pixel is too narrow at any size, so the search runs down to its limit whatever font is
  // used.
  const std::array<CaptionBox, 1> too_narrow{{{QStringLiteral("国コード:"), 1}}};
  QCOMPARE(FitCaptions(QFont(QStringLiteral("IPAGothic")), too_narrow).pointSizeF(), 6.0);
}

}  // namespace zorvik

QTEST_MAIN(zorvik::CaptionFontTest)
#include "caption_font_test.moc"
