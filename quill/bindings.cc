/*
 * Keeps the key bindings in a dense list beside a 4096-slot table that maps the low 12 bits of a
 * key to a list position, so finding a binding needs no search. Binding and unbinding must leave
 * the two in step. Commands and names are matched by scanning the command table, where the first
 * match wins.
 */
#include "quill/bindings.h"

#include <algorithm>

#include "quill/message_line.h"

namespace quill {

Command find_command_by_name(std::string_view name) {
  for (const CommandName& entry : kCommandNames)
    if (name == entry.name) return entry.command;
  return nullptr;
}

const char* name_of(Command command) {
  for (const CommandName& entry : kCommandNames)
    if (entry.command == command) return entry.name;
  return nullptr;
}

Bindings::Bindings(MessageLine& messages) : messages_(messages), index_(0x1000, -1) {}

Command Bindings::binding_of(uint16_t key) const {
  const int16_t index = index_[key & 0xFFF];
  return index < 0 ? nullptr : bindings_[index].command;
}

void Bindings::reindex() {
  std::fill(index_.begin(), index_.end(), -1);
  for (size_t i = 0; i < bindings_.size(); ++i) index_[bindings_[i].key & 0xFFF] = static_cast<int16_t>(i);
}

int Bindings::bind(uint16_t key, Command command) {
  const int16_t index = index_[key & 0xFFF];
  if (index >= 0) {
    bindings_[index].command = command;
    return TRUE;
  }
  if (bindings_.size() >= kBindingSlots - 1) {
    messages_.write("Binding table FULL!");
    return FALSE;
  }
  bindings_.push_back({key, command});
  index_[key & 0xFFF] = static_cast<int16_t>(bindings_.size() - 1);
  return TRUE;
}

int Bindings::unbind(uint16_t key) {
  const int16_t index = index_[key & 0xFFF];
  if (index < 0) return FALSE;
  bindings_[index] = bindings_.back();
  bindings_.pop_back();
  // The entry moved from the end has a new position, and the removed key's slot must go back to
  // -1.
  reindex();
  return TRUE;
}

}  // namespace quill
