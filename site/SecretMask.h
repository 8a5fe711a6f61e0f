// Whether a text a peer sent back carries a secret of ours. A peer that quotes our request back may do so in
// any of the forms the request travelled in: as written, JSON-escaped, percent-encoded, or one inside another.
#pragma once

#include <string_view>

namespace quenlix {

// True when text holds secret in any of those forms, wholly or partly escaped. Never for an empty secret.
bool HoldsSecret(std::string_view text, std::string_view secret);

}  // namespace quenlix
