/*
 * Builds the window's Chinese texts for settings problems and for refused values or saves, from
 * the kinds the settings code raises. Why is shared by the start-up notice and the dialog text, so
 * both name the same fault. Each switch ends in a generic text for a value outside the listed
 * enumerators.
 */
#include "jobs/SettingsTexts.h"

namespace quenlix::settings_text {

namespace {

std::string Why(const SettingsProblem& problem)
{
    switch (problem.kind) {
    case SettingsProblem::Kind::Unreadable:
        return "无法读取";
    case SettingsProblem::Kind::BadLine:
        // problem.line is shown as stored, so the line number's base is whatever the settings
        // reader puts there.
        return "第 " + std::to_string(problem.line) + " 行有误";
    case SettingsProblem::Kind::BadRoot:
        return "网站地址须为 http://主机[:端口]";
    case SettingsProblem::Kind::BadAddress:
        return problem.key + " 不是 http 地址";
    case SettingsProblem::Kind::BadValue:
        return problem.key + " 的值无效";
    }
    return "有误";
}

}  // namespace

std::string KeyName(SettingKey key)
{
    switch (key) {
    case SettingKey::SiteRoot:
        return "网站地址";
    case SettingKey::Aria2Rpc:
        return "aria2 地址";
    case SettingKey::Aria2Secret:
        return "aria2 密钥";
    case SettingKey::Aria2Mode:
        return "aria2 方式";
    case SettingKey::Aria2Dir:
        return "下载文件夹";
    case SettingKey::Aria2Notify:
        return "下载通知";
    case SettingKey::ProbeUrl:
        return "网络探测地址";
    case SettingKey::VersionPage:
        return "版本公告页地址";
    case SettingKey::UpdatePage:
        return "更新页地址";
    case SettingKey::MakerPage:
        return "作者页地址";
    }
    return "设置";
}

std::string ProblemNotice(const SettingsProblem& problem)
{
    return "设置文件" + Why(problem) + "，已使用默认设置";
}

std::string ProblemInDialog(const SettingsProblem& problem, const std::string& backupName)
{
    return "设置文件" + Why(problem) + "。下面是能读出的设置；确定后原文件保留为 " + backupName;
}

std::string ValueRefused(SettingKey key)
{
    // The wording follows the check the key is validated with, not the key itself, so keys that
    // share a check share a wording; only the aria2 RPC key adds the default address as an
    // example.
    switch (InfoOf(key).check) {
    case SettingCheck::SiteRoot:
        return KeyName(key) + "须为 http://主机[:端口]，不带路径";
    case SettingCheck::HttpAddress:
        return KeyName(key) + "须为 http 地址" +
               (key == SettingKey::Aria2Rpc ? "，例如 " + std::string(kDefaultAria2Rpc) : "");
    case SettingCheck::OptionalHttpAddress:
        return KeyName(key) + "须为 http 地址或留空";
    case SettingCheck::AnyText:
        return KeyName(key) + "无法保存";
    case SettingCheck::Aria2Mode:
        return KeyName(key) + "须为 managed 或 external";
    case SettingCheck::OnOff:
        return KeyName(key) + "须为 on 或 off";
    }
    return KeyName(key) + "有误";
}

std::string SaveRefused(const SettingsSaveError& error)
{
    // A save error tied to no key names the settings as a whole.
    const std::string name = error.key() ? KeyName(*error.key()) : "设置";
    switch (error.kind()) {
    case SettingsSaveError::Kind::ControlCharacter:
        return name + "含有换行或控制字符，无法保存";
    case SettingsSaveError::Kind::LineTooLong:
        // The limit is read from kMaxSettingLineBytes, so the text follows it if it changes.
        return name + "太长，无法保存（设置文件的一行最多 " + std::to_string(kMaxSettingLineBytes) + " 字节）";
    case SettingsSaveError::Kind::CannotKeepCopy:
        return "无法保留原设置文件的副本，未保存";
    case SettingsSaveError::Kind::CannotWrite:
        return "无法写入设置文件";
    }
    return "无法保存设置";
}

}  // namespace quenlix::settings_text
