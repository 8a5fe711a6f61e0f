#include "site/BoundedJson.h"

#include <cstddef>
#include <string>

namespace quenlix {

namespace {

// Accepts exactly what the parser accepts, but stops at the first container past the depth limit. It builds
// nothing, so a refused document costs one linear pass and no memory.
class DepthCheck : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DepthCheck(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() override { return true; }
    bool boolean(bool /*value*/) override { return true; }
    bool number_integer(number_integer_t /*value*/) override { return true; }
    bool number_unsigned(number_unsigned_t /*value*/) override { return true; }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return true; }
    bool string(string_t& /*value*/) override { return true; }
    bool binary(binary_t& /*value*/) override { return true; }
    bool start_object(std::size_t /*elements*/) override { return enter(); }
    bool key(string_t& /*value*/) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t /*elements*/) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) override
    {
        return false;
    }

private:
    bool enter() { return ++depth_ <= maxDepth_; }
    bool leave()
    {
        --depth_;
        return true;
    }

    int maxDepth_;
    int depth_ = 0;
};

}  // namespace

std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, int maxDepth)
{
    DepthCheck check(maxDepth);
    if (!nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, false)) {
        return std::nullopt;
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace quenlix
