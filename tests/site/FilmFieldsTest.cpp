#include "site/FilmFields.h"

#include <gtest/gtest.h>

#include "tests/support/FixtureFiles.h"

namespace quenlix {

void PrintTo(const FilmField& field, std::ostream* out)
{
    *out << "{" << field.label << ", " << field.value << "}";
}

namespace test {
namespace {

using Fields = std::vector<FilmField>;

TEST(ReadFilmFields, ReadsLabelsAndValuesOfTheShapesPagesUse)
{
    const struct {
        const char* name;
        std::string page;
        Fields fields;
    } cases[] = {
        {"full-width padding inside the label and before the value",
         "<p>◎译　　名　Harbour Days<br />◎年　　代　2024</p>",
         {{"译名", "Harbour Days"}, {"年代", "2024"}}},
        {"ASCII padding, and a label without padding",
         "◎片 名 海港往事<br>◎豆瓣评分 8.1/10 from 1,024 users<br>◎IMDb评分&nbsp;&nbsp;7.5/10",
         {{"片名", "海港往事"}, {"豆瓣评分", "8.1/10 from 1,024 users"}, {"IMDb评分", "7.5/10"}}},
        {"a single-character value is no part of the label",
         "◎产　　地　美<br />◎语　　言　粤语",
         {{"产地", "美"}, {"语言", "粤语"}}},
        {"a colon ends the label", "◎片名：海港往事<br/>◎导演: 陈某", {{"片名", "海港往事"}, {"导演", "陈某"}}},
        {"a value over several lines keeps its line breaks, not their padding",
         "◎主　　演　梁 甲<br />　　　　　　陈 乙<br />\r\n　　　　　　Chris Doe<br /><br />◎标　　签　港片",
         {{"主演", "梁 甲\n陈 乙\nChris Doe"}, {"标签", "港片"}}},
        {"the intro starts on the line after its label",
         "<p>◎简　　介</p><p>　　一个港口的故事。</p>",
         {{"简介", "一个港口的故事。"}}},
        {"a field without a value", "◎字　　幕<br />◎片　　长　98分钟", {{"字幕", ""}, {"片长", "98分钟"}}},
        {"markup removed and entities decoded",
         "◎导　　演　<a href=\"/p?x=1>2\">Jean&nbsp;Dupont</a> &amp; <b>&#38472;&#x67D0;</b> &lt;b&gt;"
         "<!-- ◎隐藏　注释 --><script>var s = '◎脚本 x';</script>",
         {{"导演", "Jean\xC2\xA0"
                   "Dupont & 陈某 <b>"}}},
        {"the last value ends with its text block",
         "<p>◎简　　介</p><p>故事。</p><p>【下载地址】</p><table><tr><td>x",
         {{"简介", "故事。"}}},
        {"a table ends a value too", "◎片　　名　甲<table><tr><td>下载</td></tr></table>", {{"片名", "甲"}}},
        {"no fields at all", "<html><title>◎标题</title><body><p>一部电影</p></body></html>", {}},
        {"a lone mark or a long run of text after it is no label", "◎◎ ◎<br>◎" + std::string(40, 'x') + " y", {}},
        {"bytes that are not UTF-8 become U+FFFD", "◎片　　名　\xFF甲", {{"片名", "\xEF\xBF\xBD甲"}}},
        {"numeric entities outside Unicode",
         "◎片名　&#0;&#xD800;&#99999999;",
         {{"片名", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
    };
    for (const auto& [name, page, fields] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFilmFields(page), fields);
    }
}

TEST(ReadFilmFields, ReadsTheFixturePageInPageOrder)
{
    const Fields fields = ReadFilmFields(ReadFixture("detail-page.html"));
    EXPECT_EQ(fields, (Fields{{"译名", "Harbour Days"}, {"片名", "海港往事"}, {"年代", "2024"}}));
}

TEST(ReadFilmFields, HostilePagesEndWithBoundedResults)
{
    // A million marks without labels: nothing to read, and the reader must not stall on it.
    std::string marks;
    for (int i = 0; i < 1'000'000; ++i) {
        marks += "◎";
    }
    EXPECT_TRUE(ReadFilmFields(marks).empty());
    std::string labelsOnly;
    for (int i = 0; i < 200'000; ++i) {
        labelsOnly += "◎片名<br>";
    }
    EXPECT_EQ(ReadFilmFields(labelsOnly).size(), kMaxFilmFields);
    // One endless value is cut at a character's start.
    std::string endless = "◎简　　介　";
    for (int i = 0; i < 100'000; ++i) {
        endless += "港";
    }
    const Fields cut = ReadFilmFields(endless + "<br>");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].value.size(), kMaxFieldValueBytes - kMaxFieldValueBytes % 3);
    EXPECT_TRUE(endless.ends_with(cut[0].value));
    // Openings nothing closes swallow the rest, once.
    for (const std::string_view start : {"<script>", "<!--", "<a href=\"", "<p title='"}) {
        std::string page = "◎片名　甲<br>";
        for (int i = 0; i < 100'000; ++i) {
            page += start;
        }
        EXPECT_EQ(ReadFilmFields(page).front(), (FilmField{"片名", "甲"})) << start;
    }
}

TEST(FieldText, LinesAreTrimmedAndBlocksSeparatedByAnEmptyLine)
{
    EXPECT_EQ(FieldText("<!DOCTYPE html><p>　甲 </p>\n<p></p><br><div>乙<br>丙</div>&#x4E01;<p>【下载】</p>戊"),
              "甲\n\n乙\n丙\n\n丁\n\n【下载】\n戊");
}

}  // namespace
}  // namespace test
}  // namespace quenlix
