/*
 * Offers environment variables through one interface with two implementations: one works on the
 * real process environment through the C library, the other on a map in memory. The memory size is
 * read through the interface, so it works with either.
 */
#include "dos/environment.h"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace dos {
namespace {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }
  void set(const std::string& name, const std::string& value) override {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) override { ::unsetenv(name.c_str()); }
  std::vector<std::string> entries() const override {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
  }
};

}  // namespace

Environment& process_environment() {
  static ProcessEnvironment env;
  return env;
}

std::optional<std::string> FakeEnvironment::get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeEnvironment::entries() const {
  std::vector<std::string> out;
  // The map is ordered, so the pairs come out sorted by name.
  for (const auto& [name, value] : values_) out.push_back(name + "=" + value);
  return out;
}

int memory_kilobytes(const Environment& env) {
  auto value = env.get("KXMEM");
  if (value && !value->empty()) {
    int kb = 0;
    for (char c : *value) {
      // One bad character discards the whole value: "64K" gives 640, not 64.
      if (c < '0' || c > '9') return 640;
      kb = kb * 10 + (c - '0');
      // Checked after each digit, so kb cannot overflow however long the value is.
      if (kb > 1 << 20) return 1 << 20;
    }
    if (kb > 0) return kb;
  }
  return 640;
}

}  // namespace dos
