/*
 * Tests SplitText, which keeps every field between separators: n separators give n+1 parts, empty
 * ones included, and an empty text gives one empty part.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/SplitText.h"

namespace quenlix::test {
namespace {

TEST(SplitTextTest, KeepsEveryPartIncludingEmptyOnes)
{
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"Quenlix|1.1.0.0|", {"Quenlix", "1.1.0.0", ""}},
        {"no separator", {"no separator"}},
        {"", {""}},
        {"||", {"", "", ""}},
        {"|a", {"", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitText(c.text, "|"), c.parts);
    }
}

}  // namespace
}  // namespace quenlix::test
