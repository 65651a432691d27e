// libFuzzer target: any bytes as sorel.cnf, read by the configuration
// reader; a configuration it accepts then lays out an Ada source (the bytes
// after the first NUL, else a fixed sample). Nothing may crash, hang or
// exhaust memory, and whatever the tables say, the layout changes only
// blanks at line starts and the case of letters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sorel/configuration.h"
#include "sorel/test_support.h"

namespace {

constexpr std::string_view kSample =
    "with Text_IO; package body P with Pure is\n"
    "function F (X : T) return T is (if X > 0 then X else -X);\n"
    "procedure Q is null;\n"
    "type R is null record;\n"
    "task type W is new I with entry E; end W;\n"
    "generic with package G is new H (<>); package K is end K;\n"
    "begin loop select accept E do null; end E; or terminate; end select;\n"
    "declare X : C := \"a\" & 'b'; begin case X is when others => raise E with \"m\"; end case;\n"
    "exception when others => null; end; end loop;\n"
    "end P;\n";

// The text with every byte up to the blank dropped and letters in lower
// case: what formatting must leave exactly as it was.
std::string essence(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    kept.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  const std::string_view cnf_text = bytes.substr(0, split);
  const std::string_view source = split == std::string_view::npos ? kSample : bytes.substr(split + 1);
  const sorel::ConfigurationResult parsed = sorel::parse_configuration(cnf_text);
  const auto* cnf = std::get_if<sorel::Configuration>(&parsed);
  if (cnf == nullptr) return 0;
  const std::string formatted = sorel::testing::format_text(*cnf, source);
  if (essence(formatted) != essence(source)) std::abort();
  return 0;
}
