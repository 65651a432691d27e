/*
 * Converts the settings between their fields and a fixed 64-byte block, and moves that block to
 * and from a file. encode and decode share one layout, so an offset or width changed in one must
 * change in the other. read_settings ignores decode's result: a missing or short file leaves the
 * caller's values as they were, which lets defaults set by the constructor stand.
 */
#include "z47/settings.h"

namespace z47 {

Settings::Settings() {
  const uint8_t pattern[] = {12, 22, 42, 2};
  for (int i = 0; i < kTabCount; ++i) tab_columns[i] = pattern[i % 4];
}

std::string Settings::extension() const {
  std::string ext(default_extension.begin(), default_extension.end());
  // The default of a dot and three blanks counts as no extension.
  if (ext.find_first_not_of(" .") == std::string::npos) return "";
  return ext;
}

std::string Settings::encode() const {
  std::string b(kSettingsSize, '\0');
  auto put = [&](size_t at, const auto& field) {
    for (size_t i = 0; i < field.size(); ++i) b[at + i] = static_cast<char>(field[i]);
  };
  put(0, tab_columns);
  b[20] = static_cast<char>(right_margin);
  put(21, default_extension);
  b[25] = 0;
  put(26, special_chars);
  for (int i = 0; i < kPagerCount; ++i) {
    // Low byte first: 0x1234 is stored as 34 12.
    b[36 + 2 * i] = static_cast<char>(pager[i] & 0xFF);
    b[37 + 2 * i] = static_cast<char>(pager[i] >> 8);
  }
  put(48, printer_string_1);
  put(56, printer_string_2);
  return b;
}

bool Settings::decode(std::string_view bytes) {
  if (bytes.size() < kSettingsSize) return false;
  auto get = [&](size_t at, auto& field) {
    for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<uint8_t>(bytes[at + i]);
  };
  get(0, tab_columns);
  right_margin = static_cast<uint8_t>(bytes[20]);
  get(21, default_extension);
  get(26, special_chars);
  for (int i = 0; i < kPagerCount; ++i)
    pager[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[36 + 2 * i]) |
                                     static_cast<uint8_t>(bytes[37 + 2 * i]) << 8);
  get(48, printer_string_1);
  get(56, printer_string_2);
  // Columns outside the text would put the cursor off the screen.
  for (uint8_t& c : tab_columns)
    if (c < 2 || c > 79) c = 2;
  // A margin of 0 or 200 becomes 79, whereas a tab column out of range becomes 2.
  if (right_margin < 2 || right_margin > 79) right_margin = 79;
  return true;
}

void read_settings(dos::FileSystem& fs, const std::string& name, Settings& settings) {
  auto bytes = dos::read_file(fs, name);
  if (bytes) settings.decode(*bytes);
}

dos::DosError write_settings(dos::FileSystem& fs, const std::string& name, const Settings& settings) {
  return dos::write_file_replacing(fs, name, settings.encode());
}

}  // namespace z47
