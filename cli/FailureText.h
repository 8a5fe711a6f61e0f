// How quenlix-cli words a failure of the site client: one line, the server's status when it answered.
#pragma once

#include <exception>
#include <string>

namespace quenlix::cli {

// "404 Not Found" for a status the server answered, otherwise the failure's own message; always one line. A
// failure that is not one of ours (a fault in the program) says "internal error".
std::string FailureText(const std::exception& error);
std::string FailureText(const std::exception_ptr& error);

// The text on one short line: line breaks and other control characters replaced, cut to 1000 characters.
std::string OneLine(const std::string& text);

}  // namespace quenlix::cli
