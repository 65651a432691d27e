/*
 * Turns key codes into the written notation and back: text_to_key strips each prefix once, in a
 * fixed order, and ORs its bit over the first byte that remains.
 */
#include "quill/keycode.h"

namespace quill {

std::string key_to_text(uint16_t key) {
  std::string out;
  if (key & KEY_META) out += "M-";
  if (key & KEY_CTLX) out += "^X";
  if (key & KEY_SPEC) out += "FN";
  if (key & KEY_CTRL) out += '^';
  out += static_cast<char>(key & 0xFF);
  return out;
}

uint16_t text_to_key(std::string_view text) {
  uint16_t key = 0;
  auto take = [&](std::string_view prefix, uint16_t bit) {
    if (text.substr(0, prefix.size()) == prefix) {
      key |= bit;
      text.remove_prefix(prefix.size());
    }
  };
  take("M-", KEY_META);
  take("FN", KEY_SPEC);
  take("^X", KEY_CTLX);
  // A lone '^' is the character itself; in "^F" it stands for KEY_CTRL.
  if (text.size() >= 2 && text[0] == '^') {
    key |= KEY_CTRL;
    text.remove_prefix(1);
  }
  if (!text.empty()) key |= static_cast<uint8_t>(text[0]);
  return key;
}

}  // namespace quill
