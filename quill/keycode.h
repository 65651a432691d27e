// 16-bit key codes: a character in the low byte and prefix bits above it,
// and the editor's written notation for them (^X^F, M-B, FNP).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// The prefix bits above the character.
enum KeyPrefix : uint16_t { KEY_CTRL = 0x100, KEY_META = 0x200, KEY_CTLX = 0x400, KEY_SPEC = 0x800 };

constexpr uint16_t ctrl(char letter) { return static_cast<uint16_t>(KEY_CTRL | static_cast<uint8_t>(letter)); }

std::string key_to_text(uint16_t key);
uint16_t text_to_key(std::string_view text);

}  // namespace quill
