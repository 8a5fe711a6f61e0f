# Writes OUTPUT, a C++ source that holds the bytes of INPUT (the film catalogue), so the demo site finds
# its data wherever it is run from.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the array into lines of 32 bytes to keep the generated file readable by tools.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from demo/catalogue.tsv at build time; edit that file instead.\n"
"#include \"demo/Catalogue.h\"\n"
"\n"
"namespace quenlix::demo {\n"
"\n"
"namespace {\n"
"const unsigned char kCatalogueBytes[] = {\n${bytes}0x00};\n"
"}  // namespace\n"
"\n"
"std::string_view EmbeddedCatalogueText()\n"
"{\n"
"    return std::string_view(reinterpret_cast<const char*>(kCatalogueBytes), ${byte_count});\n"
"}\n"
"\n"
"}  // namespace quenlix::demo\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
