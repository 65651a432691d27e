// The environment block.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  virtual void set(const std::string& name, const std::string& value) = 0;
  virtual void unset(const std::string& name) = 0;
  // Every NAME=VALUE pair, for starting a child with this environment.
  virtual std::vector<std::string> entries() const = 0;

  // The value, or "" when unset.
  std::string value_or_empty(const std::string& name) const { return get(name).value_or(""); }
};

// The process environment.
Environment& process_environment();

// An environment held in memory, for tests.
class FakeEnvironment : public Environment {
 public:
  FakeEnvironment() = default;
  FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values) : values_(values) {}
  std::optional<std::string> get(const std::string& name) const override;
  void set(const std::string& name, const std::string& value) override { values_[name] = value; }
  void unset(const std::string& name) override { values_.erase(name); }
  std::vector<std::string> entries() const override;

 private:
  std::map<std::string, std::string> values_;
};

// Memory size as BIOS interrupt 12h reports it: 640 KB, or the number of
// kilobytes in KXMEM.
int memory_kilobytes(const Environment& env);

}  // namespace dos
