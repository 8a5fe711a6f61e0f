/*
 * Reports whether a secret shows up in a text, either as written or after undoing up to three
 * layers of escaping. Each layer applies three decoders to every form the previous layer added:
 * JSON string escapes, percent-decoding, and percent-decoding with "+" read as a space.
 * HoldsSecret collects these forms breadth-first and then searches every one of them for the
 * secret.
 */
#include "site/SecretMask.h"

#include <cstdint>
#include <string>
#include <vector>

#include "site/PercentEncoding.h"
#include "site/Utf8.h"

namespace quenlix {

namespace {

// The four hex digits of a \u escape at text[at], or -1.
long Hex4(std::string_view text, std::size_t at)
{
    // Fewer than four characters left means there is no escape, so the caller keeps the backslash
    // as written.
    if (at + 4 > text.size()) {
        return -1;
    }
    long value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        // Four digits give at most 0xFFFF, so the value stays small; for example, "00e9" gives
        // 0xE9.
        value = value * 16 + digit;
    }
    return value;
}

// JSON string escapes undone wherever they stand; anything that is not one stays as it is.
std::string JsonUnescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is copied unchanged.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        const char* simple = nullptr;
        switch (next) {
        case '"':
            simple = "\"";
            break;
        case '\\':
            simple = "\\";
            break;
        case '/':
            simple = "/";
            break;
        case 'b':
            simple = "\b";
            break;
        case 'f':
            simple = "\f";
            break;
        case 'n':
            simple = "\n";
            break;
        case 'r':
            simple = "\r";
            break;
        case 't':
            simple = "\t";
            break;
        default:
            break;
        }
        if (simple != nullptr) {
            out += simple;
            ++i;
            continue;
        }
        const long code = next == 'u' ? Hex4(text, i + 2) : -1;
        if (code < 0) {
            out += text[i];
            continue;
        }
        std::uint32_t point = static_cast<std::uint32_t>(code);
        std::size_t used = 6;
        if (point >= 0xD800 && point < 0xDC00 && i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u') {
            const long low = Hex4(text, i + 8);
            if (low >= 0xDC00 && low < 0xE000) {
                point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                used = 12;
            }
        }
        AppendUtf8(out, point);
        // The loop's own ++i supplies the last step, so i moves past all 6 or 12 characters
        // consumed.
        i += used - 1;
    }
    return out;
}

}  // namespace

bool HoldsSecret(std::string_view text, std::string_view secret)
{
    // An empty secret gives false rather than matching every text.
    if (secret.empty()) {
        return false;
    }
    // Every form reachable by undoing up to three layers of escaping, one kind at a time.
    std::vector<std::string> forms{std::string(text)};
    std::size_t layerStart = 0;
    for (int layer = 0; layer < 3; ++layer) {
        // Fixing the layer's end here means forms added during this layer are decoded only in the
        // next one.
        const std::size_t layerEnd = forms.size();
        for (std::size_t i = layerStart; i < layerEnd; ++i) {
            for (std::string decoded :
                 {JsonUnescaped(forms[i]), PercentDecoded(forms[i], false), PercentDecoded(forms[i], true)}) {
                if (decoded != forms[i]) {
                    forms.push_back(std::move(decoded));
                }
            }
        }
        layerStart = layerEnd;
    }
    // The original text is forms[0], so a plain occurrence is found too.
    for (const std::string& form : forms) {
        if (form.find(secret) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace quenlix
