// Search and replace in the current buffer, with the patterns kept in the
// editor's SearchState.
#pragma once

#include <string>
#include <string_view>


namespace quill {

class Editor;

// Prepares the search pattern's "MAGIC" form; FALSE for a bad class.
int prepare_pattern(Editor& e);
// Asks for a pattern, showing the old one; an empty reply keeps it.
int read_pattern(Editor& e, std::string_view prompt, std::string& pattern, bool is_search);
// One scan from dot; on success dot moves and WIN_MOVE is set.
bool scan(Editor& e, bool reverse, bool leave_at_end);
int search_command(Editor& e, bool reverse, int n, bool prompt);
int replace_command(Editor& e, bool query, bool f, int n);
int incremental_search(Editor& e, int n);

}  // namespace quill
