// aria2's answers read over any bytes with any secret: no crash however deep or odd the JSON, and no text of the
// server's (a GID, a version, an error message or code) ever carries the secret, as written or JSON-escaped.
#include <cstdint>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzCheck.h"
#include "aria2/Aria2Rpc.h"

namespace {

void RequireNoSecret(const std::string& text, const std::string& secret)
{
    const std::string escaped = nlohmann::json(secret).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    quenlix::fuzz::Require(text.find(secret) == std::string::npos, "the secret as written");
    quenlix::fuzz::Require(text.find(escaped.substr(1, escaped.size() - 2)) == std::string::npos,
                           "the secret JSON-escaped");
}

}  // namespace

// The first byte gives the secret's length (up to 31), the secret follows, the rest is the answer's body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string input = quenlix::fuzz::Bytes(data, size);
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 32, input.size() - 1);
    const std::string secret = input.substr(1, length);
    const std::string body = input.substr(1 + length);
    // Our own words around a server's text may hold a short secret by chance; what is checked is the server's.
    for (const long status : {200L, 400L}) {
        for (const bool version : {false, true}) {
            try {
                const quenlix::Aria2Reply reply = version ? quenlix::ReadVersionAnswer(body, status, "h:1", secret)
                                                          : quenlix::ReadAddUriAnswer(body, status, "h:1", secret);
                if (!secret.empty()) {
                    RequireNoSecret(reply.text, secret);
                }
            } catch (const quenlix::Aria2Error& error) {
                if (!secret.empty() && !error.secretHidden()) {
                    RequireNoSecret(error.detail(), secret);
                }
            }
        }
    }
    return 0;
}
