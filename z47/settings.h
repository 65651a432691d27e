// The settings block of the small editor: 64 bytes, the format of
// "Z47SETUP.DEF" and of the per-file NAME.PGR.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace z47 {

constexpr size_t kSettingsSize = 64;
constexpr int kTabCount = 20;
constexpr int kPagerCount = 6;

struct Settings {
  std::array<uint8_t, kTabCount> tab_columns{};
  uint8_t right_margin = 79;
  std::array<uint8_t, 4> default_extension{'.', ' ', ' ', ' '};
  std::array<uint8_t, 10> special_chars{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC2, 0xC1, 0xC3, 0xB4};
  std::array<uint16_t, kPagerCount> pager{};
  std::array<uint8_t, 8> printer_string_1{0x0C, ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::array<uint8_t, 8> printer_string_2{0x1B, '@', ' ', ' ', ' ', ' ', ' ', ' '};

  Settings();
  // The extension as it is appended to a name: "" when it is blank.
  std::string extension() const;
  std::string encode() const;
  // Takes the fields of a 64-byte block; a shorter one changes nothing.
  bool decode(std::string_view bytes);
};

// Reads a settings file into `settings` when it exists.
void read_settings(dos::FileSystem& fs, const std::string& name, Settings& settings);
dos::DosError write_settings(dos::FileSystem& fs, const std::string& name, const Settings& settings);

}  // namespace z47
