#pragma once
// orbasel-batch: INPUT [STEP ...] OUTPUT, the window's pixel tools on files.

#include <iosfwd>
#include <string>
#include <vector>

namespace orbasel {

// Runs the tool; returns the exit status (0 ok, 1 file or pass failure, 2 usage error).
// `terminal` says whether progress may be drawn on `err`.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace orbasel
