#pragma once

#include <array>
#include <string_view>

namespace zorvik {

// Positions and sizes are kept in twips, the unit the layout was drawn in, and turned into
// device-independent pixels when the controls are placed.
inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }

inline constexpr int kClientWidthTwips = 4680;
inline constexpr int kClientHeightTwips = 2220;

enum class ControlKind { kLabel, kTextBox };

// One control of the window, in tab order.
struct ControlLayout {
  std::string_view name;
  ControlKind kind;
  int left;
  int top;
  int width;
  int height;
  std::u16string_view initial_text;
};

inline constexpr std::array<ControlLayout, 7> kFrmVornControls{{
    {"Label1", ControlKind::kLabel, 240, 240, 4095, 255,
     u"IPアドレスを入力してエンターを押して下さい。"},
    {"txtIP", ControlKind::kTextBox, 1080, 600, 2295, 375, u"125.58.193.3"},
    {"Label2", ControlKind::kLabel, 240, 720, 615, 255, u"IPｱﾄﾞﾚｽ"},
    {"Label3", ControlKind::kLabel, 240, 1200, 735, 255, u"国コード:"},
    {"txtCC", ControlKind::kTextBox, 1080, 1080, 735, 375, u""},
    {"Label4", ControlKind::kLabel, 240, 1680, 615, 255, u"国名:"},
    {"txtCN", ControlKind::kTextBox, 1080, 1560, 3495, 375, u""},
}};

inline constexpr int kTxtIpMaxLength = 15;

inline constexpr std::u16string_view kFrmVornCaption = u"Zorvik - IPアドレスから国名を調べるツール";

}  // namespace zorvik
