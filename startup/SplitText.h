// Splitting the version announcement at its separators.
#pragma once

#include <string>
#include <vector>

namespace quenlix {

// The parts between occurrences of separator, the last part kept even when empty.
// "Quenlix|1.1.0.0|" gives "Quenlix", "1.1.0.0", ""; the empty text gives one empty part.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

}  // namespace quenlix
