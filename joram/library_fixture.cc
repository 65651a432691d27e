/*
 * Builds the bytes of a stored library for tests. unit and link collect entries and return the
 * library so that calls can be chained; stream then encodes the header, units, users, links and
 * obsolete symbols in that order, and bytes pads the result to whole blocks. Values are appended
 * to one string without field names, so the order of the encode calls is the layout itself, and
 * moving one shifts the meaning of all that follow.
 */
#include "joram/library_fixture.h"

#include "library/format.h"

namespace fixture {

using library::encode_integer;
using library::encode_string;

namespace {

// Fixed values keep the encoded bytes the same on every run.
void encode_stamp(std::string& out) {
  encode_integer(out, 60000);
  encode_integer(out, 3600);
  encode_integer(out, 0);
}

// Each item carries its own leading code, and the end code is written even for an empty list.
void encode_augments(std::string& out, const std::vector<library::AugmentItem>& items) {
  for (const library::AugmentItem& item : items) {
    encode_integer(out, library::CODE_AUGMENT);
    encode_integer(out, item.augment_kind);
    encode_string(out, item.augment_text);
  }
  encode_integer(out, library::CODE_END);
}

void encode_unit(std::string& out, const Unit& unit, int ordinal) {
  encode_integer(out, library::CODE_UNIT);
  encode_integer(out, ordinal);
  encode_integer(out, library::KIND_PACKAGE);
  for (int flag = 0; flag < 8; ++flag) encode_integer(out, 0);  // tasking .. body init
  encode_integer(out, 0);                                       // aux_mode
  encode_integer(out, 0);                                       // body_is_spec
  for (int i = 0; i < 4; ++i) encode_integer(out, 0);           // ordinals
  encode_integer(out, 0);                                       // no aux numbers
  encode_integer(out, 0);                                       // aux_value
  encode_stamp(out);
  encode_integer(out, 0);
  encode_stamp(out);
  encode_integer(out, 0);
  encode_string(out, "");
  encode_string(out, unit.name + ".ada");
  encode_string(out, unit.name);
  encode_string(out, unit.link_name);
  // Two successive fields take the same file name, so both calls are needed to keep the later
  // fields in place.
  encode_string(out, unit.file_name);
  encode_string(out, unit.file_name);
  encode_integer(out, 0);  // aux_tag
  encode_augments(out, unit.augments);
  // Local and nonlocal dependencies share one list with a single end code. A local one is a number
  // written just as the caller gave it; a nonlocal one is a unit name followed by a library name.
  for (int target : unit.local_dependencies) {
    encode_integer(out, library::CODE_DEPENDENCY);
    encode_integer(out, 0);
    encode_integer(out, library::CODE_UNIT_REF);
    encode_integer(out, target);
  }
  for (const auto& [name, library_name] : unit.nonlocal_dependencies) {
    encode_integer(out, library::CODE_DEPENDENCY);
    encode_integer(out, 0);
    encode_integer(out, library::CODE_NONLOCAL_REF);
    encode_string(out, name);
    encode_string(out, library_name);
  }
  encode_integer(out, library::CODE_END);  // dependencies
  encode_integer(out, library::CODE_END);  // no body
}

}  // namespace

// Derives the other names from the first: "main" gets the link name "main_l" and the file name
// "main.o". The three lists start empty.
Library& Library::unit(const std::string& name) {
  units.push_back({name, name + "_l", name + ".o", {}, {}, {}});
  return *this;
}

Library& Library::link(const std::string& directory, const std::string& file) {
  links.emplace_back(directory, file);
  return *this;
}

std::string Library::stream() const {
  std::string out;
  encode_integer(out, library::CODE_HEADER);
  encode_integer(out, library::library_magic);
  encode_integer(out, library::written_version);
  encode_integer(out, system_code);
  encode_integer(out, machine_code);
  encode_string(out, "");  // title
  encode_string(out, "");  // note
  encode_stamp(out);
  encode_integer(out, 1);  // created_by 1: no users
  encode_stamp(out);
  encode_integer(out, 0);
  encode_integer(out, 0);  // not locked
  encode_stamp(out);
  encode_integer(out, 0);
  encode_integer(out, 8);  // max_link_name
  encode_integer(out, 8);  // max_file_name
  encode_string(out, "");
  encode_string(out, "");
  encode_string(out, "ada");
  encode_string(out, "");
  encode_augments(out, link_augments);
  encode_string(out, object_archive);
  encode_string(out, "");
  encode_integer(out, 0);
  encode_string(out, "");
  // Ordinals start at 1, so the first unit added is number 1, not 0.
  for (size_t i = 0; i < units.size(); ++i) encode_unit(out, units[i], int(i + 1));
  encode_integer(out, library::CODE_END);  // symbol table
  encode_integer(out, library::CODE_END);  // users
  // Links are written in the order they were added, directory and file as separate strings.
  for (const auto& [directory, file] : links) {
    encode_integer(out, library::CODE_LINK);
    encode_string(out, directory);
    encode_string(out, file);
  }
  encode_integer(out, library::CODE_END);  // links
  encode_integer(out, library::CODE_END);  // obsolete symbols
  encode_integer(out, library::CODE_END);
  return out;
}

std::string Library::bytes() const {
  std::string out = stream();
  // Rounds up to a multiple of 512 and fills with zero bytes: 700 bytes become 1024, while exactly
  // 512 stay 512.
  out.resize((out.size() + 511) / 512 * 512, '\0');
  return out;
}

}  // namespace fixture
