// The window's words for the settings: why a file was not taken, and why a save was refused, never with the value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jobs/SettingsTexts.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each problem kind gives a short phrase. The notice adds a fixed tail saying the defaults are in
// use, and the dialog text adds the name the old file was kept under.
TEST(SettingsTexts, AProblemNamesItsLineOrKeyAndThatTheDefaultsAreInUse)
{
    // Each case pairs a problem with the phrase it must produce; the line number and key are
    // filled only for the kinds that name them.
    const struct {
        SettingsProblem problem;
        const char* says;
    } cases[] = {
        {{SettingsProblem::Kind::Unreadable, "f", 0, {}}, "设置文件无法读取"},
        {{SettingsProblem::Kind::BadLine, "f", 3, {}}, "设置文件第 3 行有误"},
        {{SettingsProblem::Kind::BadRoot, "f", 0, "site.root"}, "设置文件网站地址须为 http://主机[:端口]"},
        {{SettingsProblem::Kind::BadAddress, "f", 0, "aria2.rpc"}, "设置文件aria2.rpc 不是 http 地址"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings_text::ProblemNotice(c.problem), c.says + std::string("，已使用默认设置"));
        EXPECT_THAT(settings_text::ProblemInDialog(c.problem, "my.conf.bak"), HasSubstr(c.says));
        EXPECT_THAT(settings_text::ProblemInDialog(c.problem, "my.conf.bak"), HasSubstr("保留为 my.conf.bak"));
    }
}

// Each refused save names its field in words, and the text must never carry the secret string.
TEST(SettingsTexts, ARefusedSaveNamesTheFieldButNotTheValue)
{
    // A newline inside the secret is what a ControlCharacter error is about, so the secret is
    // checked for in every message.
    const std::string secret = "top\nsecret";
    const struct {
        SettingsSaveError error;
        const char* says;
    } cases[] = {
        {{SettingsSaveError::Kind::ControlCharacter, SettingKey::Aria2Secret, "x"}, "aria2 密钥含有换行或控制字符"},
        {{SettingsSaveError::Kind::LineTooLong, SettingKey::SiteRoot, "x"},
         "网站地址太长，无法保存（设置文件的一行最多 190 字节）"},
        {{SettingsSaveError::Kind::CannotKeepCopy, std::nullopt, "x"}, "无法保留原设置文件的副本"},
        {{SettingsSaveError::Kind::CannotWrite, std::nullopt, "x"}, "无法写入设置文件"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(settings_text::SaveRefused(c.error), HasSubstr(c.says));
        EXPECT_THAT(settings_text::SaveRefused(c.error), Not(HasSubstr(secret)));
    }
    // ValueRefused takes only the key, so it states the rule for that field and has no value it
    // could echo.
    EXPECT_EQ(settings_text::ValueRefused(SettingKey::SiteRoot), "网站地址须为 http://主机[:端口]，不带路径");
    EXPECT_THAT(settings_text::ValueRefused(SettingKey::Aria2Rpc), HasSubstr("aria2 地址须为 http 地址"));
}

}  // namespace
}  // namespace quenlix::test
