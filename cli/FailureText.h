// How quenlix-cli words a failure of the site client: one line, the server's status when it answered.
#pragma once

#include <exception>
#include <string>

namespace quenlix::cli {

// "404 Not Found" for a status the server answered, otherwise the failure's own message; always one line.
std::string FailureText(const std::exception& error);
std::string FailureText(const std::exception_ptr& error);

// The text with every line break turned into a space.
std::string OneLine(std::string text);

}  // namespace quenlix::cli
