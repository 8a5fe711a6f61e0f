// The program's own file version, read back from the version note the build stamps into the program file.
#pragma once

#include <string>

namespace quenlix {

// "a.b.c.d" from the running program file (/proc/self/exe).
std::string GetOwnVersion();

// The same for any file; "0.0.0.0" when it is unreadable, not a 64-bit ELF file or carries no stamp.
std::string GetOwnVersion(const std::string& programPath);

}  // namespace quenlix
