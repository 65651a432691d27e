// The state of one run of the shell: the configuration, the units and the
// tree, the cursor, and the session settings.
#pragma once

#include "kel/config.h"
#include "kel/unit_table.h"

namespace kel {

struct ShellState {
  Configuration config;
  int column_count = 7;
  UnitTable units;
  KnownUnits known;
  UnitNode* tree_root = nullptr;
  UnitNode* display_root = nullptr;
  UnitNode* current_unit = nullptr;
  int current_column = kBodyEdit;
  int cursor_row = 0;  // 0: placed afresh at the next drawing
  bool keep_screen = false;
  int visible_rows = 10;
  bool abandon = false;

  UnitNode* find_or_create_unit(std::string_view name) { return units.find_or_create_unit(name, visible_rows); }
  void set_roots(UnitNode* root) {
    tree_root = display_root = current_unit = root;
    root->expanded = true;
  }
};

}  // namespace kel
