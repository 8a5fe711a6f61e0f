// The scanning extractors against the pattern rules they replace (ReferenceExtraction.h): the same page count,
// rows, fields, addresses and failures on the fixture pages, the hostile pages and generated pages built to hit
// every line break, missing field, digit run and marker the rules react to.
#include <gtest/gtest.h>

#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/ReferenceExtraction.h"
#include "site/ScanReach.h"
#include "site/Utf8.h"
#include "tests/support/ExtractionOutcome.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HostilePages.h"

namespace quenlix::test {
namespace {

// Both extractors receive the same root, so any difference in built addresses comes from
// extraction alone.
const std::string kRoot = "http://films.test";

// Every extractor on page, scanning and by the rules, with the outcomes compared; a decoded page also through
// the entry points that skip the UTF-8 check.
void ExpectAgreement(const std::string& page, const std::string& what)
{
    SCOPED_TRACE(what);
    // The rule-based outcomes are computed once and serve as the expectation for both the raw-text
    // and the decoded-text entry points.
    const auto category = OutcomeOf([&] { return reference::ExtractCategoryPage(page, kRoot); });
    const auto search = OutcomeOf([&] { return reference::ExtractSearchPage(page, kRoot); });
    const auto links = OutcomeOf([&] { return reference::ExtractFtpLinks(page); });
    EXPECT_EQ(OutcomeOf([&] { return ExtractCategoryPage(page, kRoot); }), category);
    EXPECT_EQ(OutcomeOf([&] { return ExtractSearchPage(page, kRoot); }), search);
    EXPECT_EQ(OutcomeOf([&] { return ExtractFtpLinks(page); }), links);
    // The DecodedText overloads skip the UTF-8 check, so they are fed only pages that already pass
    // IsValidUtf8.
    if (IsValidUtf8(page)) {
        const DecodedText decoded = DecodedText::FromDecoder(page);
        EXPECT_EQ(OutcomeOf([&] { return ExtractCategoryPage(decoded, kRoot); }), category);
        EXPECT_EQ(OutcomeOf([&] { return ExtractSearchPage(decoded, kRoot); }), search);
        EXPECT_EQ(OutcomeOf([&] { return ExtractFtpLinks(decoded); }), links);
    }
}

// Every line break of the pattern dialect, and characters that share a first byte with one.
const std::vector<std::string> kBreaks = {"\r\n", "\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
// These share leading bytes with real breaks: C2 B7 with NEL's C2 85, and E2 80 9C/A6/A7 with LS
// and PS (E2 80 A8/A9). A scanner that matched on lead bytes alone would diverge here. Tab and
// space are white space but not breaks.
const std::vector<std::string> kNearBreaks = {"\xC2\xB7", "\xE2\x80\x9C", "\xE2\x80\xA6", "\xE2\x80\xA7", "\t", " "};

// The markers the rules look for, whole and cut short.
const std::vector<std::string> kMarkers = {"\"ulink\">",
                                           "</a>",
                                           "</a",
                                           "'>",
                                           "2\" style=\"padding-left:3px\">",
                                           "<",
                                           "◎",
                                           "<font color='#",
                                           "<font color='red'>",
                                           "</font>",
                                           "</font> ",
                                           "</table>",
                                           "共",
                                           "页",
                                           "-",
                                           ".",
                                           "/",
                                           "\"ftp://",
                                           "\"",
                                           "'",
                                           "html\" class=\"ulink\">",
                                           ".html'>",
                                           "html",
                                           "\"ulink\"",
                                           "ftp://",
                                           "x",
                                           "_",
                                           "中",
                                           "剧情",
                                           "<font color='"};

// Builds random pages from one seeded std::mt19937. The pages form a single sequence: each draw
// moves the shared engine, so page i depends on every draw before it.
class PageGenerator {
public:
    explicit PageGenerator(unsigned start) : random_(start) {}

    // Returns a value in [0, bound - 1]; every caller passes a positive bound.
    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }
    // True with probability 1/n; for example, oneIn(4) holds a quarter of the time.
    bool oneIn(std::size_t n) { return below(n) == 0; }
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        // The index comes from below(items.size()), so items must not be empty; every table here
        // is non-empty.
        return items[below(items.size())];
    }

    // Runs of digits: short, with leading zeros, at and past the 32-bit bound, and long.
    std::string digits()
    {
        // These include the largest signed 32-bit value, the value one past it, an 11-digit run,
        // and a run of leading zeros.
        static const std::vector<std::string> special = {"0",          "007",         "2147483647",
                                                         "2147483648", "99999999999", "00000000000000000000042"};
        // One run in ten is a special value; the rest are random.
        if (oneIn(10)) {
            return pick(special);
        }
        std::string digits;
        // Usually 1 to 6 digits (below(6) + 1). One time in sixteen it is 1 to 40 digits, long
        // enough to pass any 32-bit bound.
        for (std::size_t i = 1 + below(oneIn(16) ? 40 : 6); i > 0; --i) {
            digits += static_cast<char>('0' + below(10));
        }
        return digits;
    }

    std::string word()
    {
        static const std::vector<std::string> words = {"html", "gndy", "dyzz", "a", "_", "A9", "china"};
        // One word in six is a digit run, so the \w+ parts are sometimes all digits.
        return oneIn(6) ? digits() : pick(words);
    }

    // Text of a field: Chinese and Latin words, sometimes a line break, a near-break or a marker.
    std::string fieldText()
    {
        static const std::vector<std::string> words = {"青山", "夜雨", "Night", " ", "　", "2024", "◎译名", "（", "—"};
        std::string text;
        // Between 0 and 5 pieces, so a field can be empty.
        for (std::size_t i = below(6); i > 0; --i) {
            // Kinds 0, 1 and 2, each one in twelve, insert a break, a near-break or a marker; the
            // other nine in twelve insert a word.
            const std::size_t kind = below(12);
            text += kind == 0   ? pick(kBreaks)
                    : kind == 1 ? pick(kNearBreaks)
                    : kind == 2 ? pick(kMarkers)
                                : pick(words);
        }
        return text;
    }

    // "/\w+/\w+/\w+/\d+/\d+" with now and then a part missing or not fitting.
    std::string path()
    {
        std::string path;
        // The first three parts come from word() and the last two from digits(), matching the
        // comment's pattern. Dropping a part (one in 30) or appending a marker (one in 40) yields
        // paths the pattern must reject.
        for (int part = 0; part < 5; ++part) {
            if (oneIn(30)) {
                continue;
            }
            path += "/" + (part < 3 ? word() : digits());
            if (oneIn(40)) {
                path += pick(kMarkers);
            }
        }
        return path;
    }

    std::string categoryBlock()
    {
        static const std::vector<std::string> dots = {".", "x", "中", "\r", "\xC2\x85", "0", "/"};
        // One time in five the character before "html" is taken from dots instead of '.'. That
        // table includes a multi-byte character, CR and NEL, so the rules' handling of that
        // position is probed. The closing </a> is left out one time in six.
        std::string block = "<table class=\"tbspan\"><tr><td><a href=\"" + path() + (oneIn(5) ? pick(dots) : ".") +
                            "html\" class=\"ulink\">" + fieldText() + (oneIn(6) ? "" : "</a>") + "</td></tr>" +
                            pick(kBreaks);
        // The date row and the intro row are each present three times in four.
        if (!oneIn(4)) {
            // A date has three digit runs, or two one time in five. The click count sometimes
            // carries a trailing '.'.
            block += "<tr><td>日期：" + digits() + "-" + digits() + (oneIn(5) ? "" : "-" + digits()) + " 点击：" +
                     digits() + (oneIn(4) ? "." : "") + "</td></tr>" + pick(kBreaks);
        }
        if (!oneIn(4)) {
            block += "<tr><td colspan=\"2\" style=\"padding-left:3px\">" + fieldText() + (oneIn(6) ? "" : "</td>") +
                     pick(kBreaks);
        }
        // One block in eight lacks </table>, letting its fields run on into the next block.
        return block + (oneIn(8) ? "" : "</table>") + pick(kBreaks);
    }

    std::string searchBlock()
    {
        // The ".html'>" ending is dropped one time in six, and a red-font part is added one time
        // in three.
        std::string block = "<td><b><a href='" + path() + (oneIn(6) ? "" : ".html'>") +
                            (oneIn(3) ? "<font color='red'>" + fieldText() + "</font>" : "") + fieldText() +
                            (oneIn(6) ? "" : "</a>") + "</b></td>" + pick(kBreaks);
        block +=
            "<td>" + fieldText() + (oneIn(4) ? "" : "◎") + fieldText() + (oneIn(5) ? "" : "<font color='#8F8C89'>");
        // One time in eight "</font>" lacks the trailing space of the "</font> " marker.
        block += "日期：" + digits() + "-" + digits() + "-" + digits() + (oneIn(8) ? "</font>" : "</font> ");
        return block + pick(kBreaks);
    }

    std::string ftpLine()
    {
        // The opening quote is single one time in five, the scheme is upper case one time in
        // eight, and the closing quote is missing one time in five.
        return (oneIn(5) ? "'" : "\"") + std::string(oneIn(8) ? "FTP://" : "ftp://") + "a:b@films.test:21/" +
               fieldText() + (oneIn(5) ? "" : "\"") + pick(kBreaks);
    }

    // A page of some blocks of one kind or both, a page count and addresses, all with one line end or mixed.
    std::string structuredPage()
    {
        std::string page = "<html><body>" + pick(kBreaks);
        // One page in four has 26 to 45 blocks; the rest have 0 to 7.
        const std::size_t blocks = oneIn(4) ? 26 + below(20) : below(8);
        // Kind 0 builds only category blocks, kind 1 only search blocks, and kind 2 picks per
        // block by coin flip.
        const std::size_t kind = below(3);
        for (std::size_t i = 0; i < blocks; ++i) {
            page += (kind == 0 || (kind == 2 && oneIn(2))) ? categoryBlock() : searchBlock();
            if (oneIn(10)) {
                page += ftpLine();
            }
        }
        if (!oneIn(4)) {
            // The page count may appear as "共" without digits or without "页", or be absent one
            // time in four.
            page += "共" + (oneIn(6) ? std::string() : digits()) + (oneIn(6) ? "" : "页");
        }
        page += "</body></html>" + pick(kBreaks);
        if (oneIn(2)) {
            // Half the pages get one uniform line end; the other half keep their mixed breaks.
            page = WithLineEnds(page, oneIn(2) ? "\r\n" : "\n");
        }
        return page;
    }

    // Any mix of markers, digits, words and breaks.
    std::string tokenSoup()
    {
        std::string page;
        // The soup has 5 to 204 tokens.
        for (std::size_t i = 5 + below(200); i > 0; --i) {
            const std::size_t kind = below(10);
            // Kinds 0–3 give a marker (four in ten), 4–5 a digit run, 6 a break, 7 a path, and 8–9
            // field text.
            page += kind < 4   ? pick(kMarkers)
                    : kind < 6 ? digits()
                    : kind < 7 ? pick(kBreaks)
                    : kind < 8 ? path()
                               : fieldText();
        }
        return page;
    }

    // page with some pieces inserted, removed or repeated, always at character boundaries.
    std::string mutated(const std::string& page)
    {
        std::string text = page;
        // One to six edits. The loop stops early if an erase empties the text, since there is then
        // no offset to draw.
        for (std::size_t edits = 1 + below(6); edits > 0 && !text.empty(); --edits) {
            // Both ends are moved forward to a character start, and end lies at most 59 bytes
            // after at, clamped to the size. Edits therefore never split a UTF-8 sequence.
            const std::size_t at = Boundary(text, below(text.size()));
            const std::size_t end = Boundary(text, std::min(text.size(), at + below(60)));
            // Case 0 inserts a piece at at, case 1 erases [at, end), and case 2 copies [at, end)
            // directly after itself.
            switch (below(3)) {
            case 0:
                text.insert(at, oneIn(2) ? pick(kMarkers) : oneIn(2) ? pick(kBreaks) : digits());
                break;
            case 1:
                text.erase(at, end - at);
                break;
            default:
                text.insert(end, text.substr(at, end - at));
                break;
            }
        }
        return text;
    }

private:
    static std::size_t Boundary(const std::string& text, std::size_t at)
    {
        // Skips continuation bytes (10xxxxxx) until a lead byte or the end. For example, an offset
        // on the second byte of a three-byte character moves two bytes ahead.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
        return at;
    }

    // A CR LF pair becomes one end: the CR is skipped and the LF replaced. A lone CR or LF also
    // becomes end. For example, "a\r\nb\rc" with "\n" gives "a\nb\nc". VT, FF, NEL, LS and PS stay
    // as they are.
    static std::string WithLineEnds(const std::string& page, const std::string& end)
    {
        std::string text;
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n') {
                continue;
            }
            text += page[i] == '\n' || page[i] == '\r' ? end : std::string(1, page[i]);
        }
        return text;
    }

    // This is the generator's only state, which makes the page sequence depend on the seed alone.
    std::mt19937 random_;
};

TEST(ScanningExtractionTest, FixturePagesAgreeWithoutFallingBack)
{
    // The counter is read before and after; an unchanged count means the scanner handled every
    // fixture itself without handing any to the rules.
    const std::uint64_t fallbacks = ReferenceFallbackCount();
    for (const char* name : {"category-page.html", "search-page.html", "detail-page.html"}) {
        ExpectAgreement(ReadFixture(name), std::string(name) + " with LF");
        ExpectAgreement(ReadFixtureWithCrLf(name), std::string(name) + " with CR LF");
    }
    // The same helper is called with a row count of kScanReach / 768 + 1 further down, and the
    // test there expects that many rows.
    ExpectAgreement(ManyFilmsCategoryPage(300, 768), "300 films");
    EXPECT_EQ(ReferenceFallbackCount(), fallbacks);
}

TEST(ScanningExtractionTest, HostilePagesAgree)
{
    for (const HostilePage& shape : HostilePages()) {
        // Each shape is grown to 0, 100 and 65536 bytes (64 << 10).
        for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{64} << 10}) {
            ExpectAgreement(Grow(shape, size), std::string(shape.name) + " at " + std::to_string(size) + " bytes");
        }
    }
}

TEST(ScanningExtractionTest, GeneratedPagesAgree)
{
    // With a fixed seed the run repeats. A reported index can be rebuilt by replaying the loop up
    // to that index, since each iteration draws in the order structured, soup, mutated.
    PageGenerator generator(20240318);
    const std::vector<std::string> fixtures = {ReadFixtureWithCrLf("category-page.html"),
                                               ReadFixture("search-page.html"),
                                               ReadFixtureWithCrLf("detail-page.html")};
    for (int i = 0; i < 300; ++i) {
        ExpectAgreement(generator.structuredPage(), "structured page " + std::to_string(i));
        ExpectAgreement(generator.tokenSoup(), "token soup " + std::to_string(i));
        ExpectAgreement(generator.mutated(generator.pick(fixtures)), "mutated fixture " + std::to_string(i));
        // The test stops after the first iteration with a failure.
        if (HasFailure()) {
            return;  // one page's report is enough to go on
        }
    }
}

TEST(ScanningExtractionTest, EdgeCasesAgree)
{
    // The head supplies the first four path parts, so each case controls only the file number and
    // what follows it.
    const std::string head = "/html/gndy/dyzz/20240101/";
    const std::vector<std::pair<const char*, std::string>> pages = {
        {"not UTF-8", "\xFF" + head + "1.html\" class=\"ulink\">片名</a></table>共3页"},
        {"page count past 32 bits", "共2147483648页"},
        {"file number past 32 bits", head + "2147483648.html\" class=\"ulink\">片名</a></table>"},
        {"page count after a block whose file number is past 32 bits",
         head + "2147483648.html\" class=\"ulink\">片名</a></table>共99999999999页"},
        {"file number with leading zeros", head + "007.html\" class=\"ulink\">片名</a></table>"},
        {"multi-byte character before html", head + "1中html\" class=\"ulink\">片名</a></table>"},
        {"NEL before html", head + "1\xC2\x85html\" class=\"ulink\">片名</a></table>"},
        {"head starting where the last block ended",
         head + "1.html\" class=\"ulink\">a</a></table>" + head + "2.html\" class=\"ulink\">b</a></table>"},
        {"title closed after LS", head + "1.html\" class=\"ulink\">片\xE2\x80\xA8名</a></table>"},
        {"title closed on a later line", head + "1.html\" class=\"ulink\">片 \r\n\t名 \xE2\x80\xA9</a></table>"},
        {"title not closed in its block", head + "1.html\" class=\"ulink\">片\r\n</table></a>"},
        {"search title closed on a later line",
         "/a/b/c/1/2.html'><font color='red'>钢铁</font>\n  侠\n</a><font color='#0'></font> "},
        {"title with a second opening", head + "1.html\" class=\"ulink\">片\"ulink\">名</\"ulink\">a></a></table>"},
        {"date digits after a long run", head + "1.html\" class=\"ulink\">" + std::string(3000, '7') + "-1-2</table>"},
        {"search title in red", "/a/b/c/1/2.html'><font color='red'>钢铁</font>侠</a><font color='#0'></font> "},
        {"ftp addresses across breaks", "\"ftp://a\"\r\n\"ftp://b\r\n\"ftp://c\xE2\x80\xA9\" \"ftp://d\"\"ftp://\""},
    };
    for (const auto& [what, page] : pages) {
        ExpectAgreement(page, what);
    }
}

TEST(ScanningExtractionTest, StopRequestedBeforehandCancelsLikeTheRules)
{
    std::stop_source source;
    // The stop is requested before any call, so each extractor must cancel at once. The rules'
    // failure must name the cancellation, and the scanner must match the whole outcome.
    source.request_stop();
    const std::string page = ReadFixtureWithCrLf("category-page.html");
    const std::string links = ReadFixtureWithCrLf("detail-page.html");
    const auto rules = OutcomeOf([&] { return reference::ExtractCategoryPage(page, kRoot, source.get_token()); });
    EXPECT_NE(rules.failure.find("extraction cancelled"), std::string::npos);
    EXPECT_EQ(OutcomeOf([&] { return ExtractCategoryPage(page, kRoot, source.get_token()); }), rules);
    // The search scanner is called here through DecodedText and compared with the rules on the raw
    // page.
    EXPECT_EQ(OutcomeOf([&] { return ExtractSearchPage(DecodedText::FromDecoder(page), kRoot, source.get_token()); }),
              OutcomeOf([&] { return reference::ExtractSearchPage(page, kRoot, source.get_token()); }));
    EXPECT_EQ(OutcomeOf([&] { return ExtractFtpLinks(links, source.get_token()); }),
              OutcomeOf([&] { return reference::ExtractFtpLinks(links, source.get_token()); }));
    // A page that is not UTF-8 holds no address: the rules give the empty text before they look at stop.
    EXPECT_EQ(OutcomeOf([&] { return ExtractFtpLinks("\xFF", source.get_token()); }),
              OutcomeOf([&] { return reference::ExtractFtpLinks("\xFF", source.get_token()); }));
}

// The scanner never reports a page too costly; that holds only while the rules never give up on a page it reads.
// These are the longest walks one start of a pattern can take: a digit run given back one digit at a time, and
// lazy fields that run to the end of the page.
TEST(ScanningExtractionTest, RulesNeverGiveUpWithinTheScannersReach)
{
    // The filler is 64 bytes short of kScanReach, placing each worst-case walk near the scanner's
    // reach. For example, in "block head" the \d+ run of fill '1's is given back one digit at a
    // time before "z" fails it.
    const std::size_t fill = kScanReach - 64;
    const std::string head = "/html/gndy/dyzz/20240101/1.html\" class=\"ulink\">";
    const std::string searchHead = "/html/gndy/dyzz/20240101/1.html'>";
    const std::vector<std::pair<const char*, std::string>> category = {
        {"block head", "/a/b/c/1/" + std::string(fill, '1') + "z</table>"},
        {"title", head + std::string(fill, 'x') + "</a></table>"},
        {"intro", head + "2\" style=\"padding-left:3px\">" + std::string(fill, 'x') + "<</table>"},
    };
    for (const auto& [what, page] : category) {
        const std::string& text = page;  // clang 14 lets no lambda capture a structured binding
        // An empty failure text means the rules finished the page without giving up.
        EXPECT_EQ(OutcomeOf([&] { return reference::ExtractCategoryPage(text, kRoot); }).failure, "") << what;
    }
    EXPECT_EQ(OutcomeOf([&] {
                  return reference::ExtractSearchPage(
                      searchHead + "◎" + std::string(fill, 'x') + "<font color='#</font> ", kRoot);
              }).failure,
              "");
    EXPECT_EQ(OutcomeOf([&] { return reference::ExtractFtpLinks("\"ftp://" + std::string(fill, 'x') + "\""); }).failure,
              "");
}

TEST(ScanningExtractionTest, PagesBeyondTheScannersReachGoToTheRules)
{
    // Rows of 768 bytes, one more than fit in kScanReach. The ASSERT stops the test if the page
    // does not in fact exceed the reach.
    const std::string page = ManyFilmsCategoryPage(kScanReach / 768 + 1, 768);
    ASSERT_GE(page.size(), kScanReach);
    const std::uint64_t fallbacks = ReferenceFallbackCount();
    const auto scanned = OutcomeOf([&] { return ExtractCategoryPage(page, kRoot); });
    // Exactly one handover to the rules for this single call.
    EXPECT_EQ(ReferenceFallbackCount(), fallbacks + 1);
    EXPECT_EQ(scanned, OutcomeOf([&] { return reference::ExtractCategoryPage(page, kRoot); }));
    // Every row is still returned; the rules read the whole page beyond the reach.
    EXPECT_EQ(scanned.result.rows.size(), kScanReach / 768 + 1);
}

}  // namespace
}  // namespace quenlix::test
