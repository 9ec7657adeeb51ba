#include "ui/dpi_scaling.hpp"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

const ControlLayout& Control(std::string_view name) {
  for (const ControlLayout& control : kFrmVornControls) {
    if (control.name == name) {
      return control;
    }
  }
  ADD_FAILURE() << "no control " << name;
  return kFrmVornControls.front();
}

// The scaling settings Windows offers (100 %, 125 %, 150 %, 200 %), with what the layout becomes.
struct DpiCase {
  int dpi;
  PixelRect client;
  PixelRect label1;
  PixelRect txt_ip;
  PixelRect txt_cn;
};

TEST(DpiScaling, WholeLayoutScalesAtTheSettingsWindowsOffers) {
  const DpiCase cases[] = {
      {96, {0, 0, 312, 148}, {16, 16, 273, 17}, {72, 40, 153, 25}, {72, 104, 233, 25}},
      {120, {0, 0, 390, 185}, {20, 20, 341, 21}, {90, 50, 191, 31}, {90, 130, 291, 31}},
      {144, {0, 0, 468, 222}, {24, 24, 410, 26}, {108, 60, 230, 38}, {108, 156, 350, 38}},
      {192, {0, 0, 624, 296}, {32, 32, 546, 34}, {144, 80, 306, 50}, {144, 208, 466, 50}},
  };
  for (const DpiCase& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ClientRectAtDpi(c.dpi), c.client);
    EXPECT_EQ(ControlRectAtDpi(Control("Label1"), c.dpi), c.label1);
    EXPECT_EQ(ControlRectAtDpi(Control("txtIP"), c.dpi), c.txt_ip);
    EXPECT_EQ(ControlRectAtDpi(Control("txtCN"), c.dpi), c.txt_cn);
  }
}

// At the layout's own dpi every control is exactly its twips divided by 15.
TEST(DpiScaling, At96DpiEveryControlIsItsTwipsInPixels) {
  for (const ControlLayout& control : kFrmVornControls) {
    SCOPED_TRACE(control.name);
    EXPECT_EQ(
        ControlRectAtDpi(control, kLayoutDpi),
        (PixelRect{control.left / 15, control.top / 15, control.width / 15, control.height / 15}));
  }
}

// Rounding the edges keeps every control inside the client area and beside its label at any
// dpi, odd ones included.
TEST(DpiScaling, ControlsStayInsideTheClientAreaAndClearOfTheirLabels) {
  for (int dpi = 72; dpi <= 480; ++dpi) {
    const PixelRect client = ClientRectAtDpi(dpi);
    for (const ControlLayout& control : kFrmVornControls) {
      const PixelRect rect = ControlRectAtDpi(control, dpi);
      ASSERT_LE(rect.left + rect.width, client.width) << control.name << " at " << dpi;
      ASSERT_LE(rect.top + rect.height, client.height) << control.name << " at " << dpi;
    }
    const PixelRect label3 = ControlRectAtDpi(Control("Label3"), dpi);
    const PixelRect txt_cc = ControlRectAtDpi(Control("txtCC"), dpi);
    ASSERT_LE(label3.left + label3.width, txt_cc.left) << dpi;
  }
}

}  // namespace
}  // namespace zorvik
