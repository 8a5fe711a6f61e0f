// Text a page decoder produced. The decoders (Cp936ToUtf8, CharsetToUtf8, ValidUtf8) return well-formed UTF-8
// whatever their input, so code given a DecodedText skips its own UTF-8 check.
#pragma once

#include <string>

namespace quenlix {

class DecodedText {
public:
    // Only for the output of one of the decoders above: nothing checks it again.
    static DecodedText FromDecoder(const std::string& text) { return DecodedText(text); }

    const std::string& text() const { return text_; }

private:
    explicit DecodedText(const std::string& text) : text_(text) {}
    const std::string& text_;  // the caller's: a DecodedText lives only for the call it is passed to
};

}  // namespace quenlix
