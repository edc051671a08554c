#pragma once
// The export's own check: the C it made is compiled by the system's C compiler
// (cc, else gcc, from PATH) before a file is written, so that quorbel-export never
// reports as written a file that does not compile.
#include <optional>
#include <string>

#include "app/export/c_export.h"

// The compiler found on PATH, or none.
std::optional<std::string> System_c_compiler();

// Compiles `c` as C99 with `compiler` (syntax and types only, in a temporary folder
// of its own). Returns the compiler's first message when it does not compile.
std::optional<std::string> Compile_problem(const Exported_c& c, const std::string& compiler);

// The check as the export makes it before writing the C made from `network_file`:
// throws Quorbel_error when the system's compiler refuses it; returns what the
// export's last line adds, "; they compile with CC" or that none was found.
std::string Checked_before_writing(const Exported_c& c, const std::string& network_file);
