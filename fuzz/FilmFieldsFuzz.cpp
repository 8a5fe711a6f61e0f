// The field reader over any bytes: its text is UTF-8, and every field it gives is a piece of that text (the label
// once the padding is taken out), never more fields than the cap.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "site/FilmFields.h"

namespace {

// text without ASCII spaces, tabs, full-width and no-break spaces.
std::string WithoutPadding(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
        } else if (text.substr(i, 3) == "\xE3\x80\x80") {
            i += 3;
        } else if (text.substr(i, 2) == "\xC2\xA0") {
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::size_t CodePoints(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string page = quenlix::fuzz::Bytes(data, size);
    const std::string text = quenlix::FieldText(page);
    Require(quenlix::fuzz::IsWellFormedUtf8(text), "the text is UTF-8");
    const std::vector<quenlix::FilmField> fields = quenlix::FieldsOfText(text);
    Require(fields == quenlix::ReadFilmFields(page), "reading the page reads its text");
    Require(fields.size() <= quenlix::kMaxFilmFields, "at most the cap");
    const std::string unpadded = WithoutPadding(text);
    for (const quenlix::FilmField& field : fields) {
        Require(!field.label.empty() && CodePoints(field.label) <= quenlix::kMaxFieldLabelChars, "a label's length");
        Require(unpadded.find("◎" + field.label) != std::string::npos, "the label is on the page");
        Require(text.find(field.value) != std::string::npos, "the value is a piece of the text");
        Require(field.value.find("◎") == std::string::npos, "a value ends at the next field");
        Require(field.value.find("\n\n") == std::string::npos, "a value ends with its text block");
    }
    return 0;
}
