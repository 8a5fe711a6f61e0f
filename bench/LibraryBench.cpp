// The film library at a million films: the first 50 results of searches of one, two and three characters, each
// beside a plain LIKE scan of the same table, and again while new films wait outside the index; recording a
// 25-film listing on the writer thread, beside the same rows into the films table alone; the longest the calling
// thread waited; the file's bytes per film; and the same search answered by the demo site over loopback. bench/library.sh builds and runs it and prints the rows.
//
// The films are generated once a run into one file (QUENLIX_LIBRARY_BENCH_FILMS sets how many, default 1000000;
// QUENLIX_LIBRARY_BENCH_DIR the folder, default a temporary one) and every benchmark reads that file.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/FilmLibrary.h"
#include "library/Sqlite.h"
#include "site/Addresses.h"
#include "site/Fetch.h"
#include "site/Listing.h"

namespace quenlix::library {
namespace {

namespace fs = std::filesystem;

// splitmix64: the same films every run.
class Random {
public:
    explicit Random(std::uint64_t start) : state_(start) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& pool)
    {
        return pool[next() % N];
    }

private:
    std::uint64_t state_;
};

constexpr std::array kGenres = {"喜剧片", "悬疑片", "纪录片", "动画片", "科幻片", "动作片",
                                "爱情片", "剧情片", "惊悚片", "战争片", "恐怖片", "犯罪片"};
constexpr std::array kWords = {
    "深海", "旅人", "夜雨", "孤影", "荒原", "猎手", "旧梦", "密码", "沉默", "山海", "来信", "孤舟", "长歌", "雾港",
    "誓约", "星河", "回声", "流浪", "地球", "云端", "赤焰", "深渊", "少年", "之约", "传说", "谜案", "风暴", "黎明",
    "黄昏", "长夜", "春天", "秋日", "冬雪", "夏至", "故乡", "远方", "归途", "追踪", "迷城", "幻影", "天空", "海岸",
    "列车", "码头", "灯塔", "钟声", "白夜", "黑潮", "红尘", "青春", "碧海", "金沙", "银河", "铁血", "玉兰", "花火",
    "月光", "日出", "江湖", "侠客", "刺客", "王朝", "帝国", "战士", "英雄", "勇者", "守望", "重逢", "离别", "秘密",
    "真相", "谎言", "迷雾", "暗夜", "破晓", "火焰", "冰川", "沙漠", "草原", "森林", "雨林", "峡谷", "孤岛", "古城",
    "小镇", "大道", "长街", "深巷", "高山", "大河", "平原", "边城", "港湾", "岁月", "时光", "记忆", "梦境", "幻想",
    "奇迹", "命运", "轮回", "使命", "信仰", "希望", "自由", "勇气", "烈日", "寒山", "落叶", "飞鸟", "游子", "归人"};
constexpr std::array kTags = {"BD中英双字", "HD国语中字", "BD1080P中字", "HD国粤双语中字", "4K中字", "TC中字"};
constexpr std::array kPlaces = {"老城街巷", "江南小镇", "偏远矿区", "沙漠绿洲", "山间古寺", "草原牧场",
                                "港口码头", "北方边城", "繁华都市", "海滨渔村", "雨林深处", "雪山脚下"};
constexpr std::array kPeople = {"退休警探", "古董商人", "中学教师", "外卖骑手", "天才棋手",
                                "夜班医生", "落魄画家", "乡村邮差", "年轻律师", "出租车司机"};
constexpr std::array kEvents = {"收到一封来自过去的信",     "接手了一份神秘的遗嘱",  "误打误撞闯进一场骗局",
                                "与昔日对手再度交锋",       "意外卷入一桩陈年旧案",  "在暴风雪中困守孤岛",
                                "发现了家族隐藏多年的秘密", "踏上寻找失散亲人的旅程"};
constexpr std::array kEndings = {"每个人都藏着自己的心事", "一场较量就此展开", "最后的答案令人唏嘘",
                                 "一段尘封的感情悄然苏醒", "真相远比想象复杂", "命运的齿轮开始转动"};

// One film a call, like the site's listing rows; one in ten thousand carries a rare name.
ListingRow MakeFilm(Random& random, std::int64_t n)
{
    const int month = 1 + static_cast<int>(random.next() % 12);
    const int day = 1 + static_cast<int>(random.next() % 28);
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-%02d", month, day);
    const std::string name =
        random.next() % 10000 == 0 ? std::string("饕餮传奇") : std::string(random.pick(kWords)) + random.pick(kWords);
    ListingRow row;
    row.title = std::to_string(2000 + random.next() % 27) + "年" + random.pick(kGenres) + "《" + name + "》" +
                random.pick(kTags);
    row.date = date;
    row.intro = std::string(random.pick(kPlaces)) + "的" + random.pick(kPeople) + random.pick(kEvents) + "，" +
                random.pick(kEndings) + "。";
    row.link = "http://127.0.0.1:8936/html/gndy/dyzz/2026" + std::string(date + 5, 2) + std::string(date + 8, 2) + "/" +
               std::to_string(n) + ".html";
    return row;
}

struct Corpus {
    fs::path folder;
    fs::path file;
    std::int64_t films = 0;
    double generateSeconds = 0;
    double openSeconds = 0;
    std::unique_ptr<FilmLibrary> library;
    std::unique_ptr<Connection> plain;  // for the LIKE baseline
};

Corpus& Shared()
{
    static Corpus corpus = [] {
        Corpus made;
        const char* count = std::getenv("QUENLIX_LIBRARY_BENCH_FILMS");
        made.films = count != nullptr ? std::atoll(count) : 1'000'000;
        const char* dir = std::getenv("QUENLIX_LIBRARY_BENCH_DIR");
        made.folder = dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "quenlix-library-bench";
        fs::create_directories(made.folder);
        made.file = made.folder / ("library-" + std::to_string(made.films) + ".sqlite3");
        if (!fs::exists(made.file)) {
            const auto started = std::chrono::steady_clock::now();
            const fs::path partial = made.folder / "partial.sqlite3";
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::remove(partial.string() + suffix);
            }
            {
                LibraryOpening opening = FilmLibrary::Open(partial.string());
                Random random(2026);
                std::vector<ListingRow> rows;
                for (std::int64_t n = 1; n <= made.films; ++n) {
                    rows.push_back(MakeFilm(random, n));
                    if (rows.size() == 1000 || n == made.films) {
                        opening.library->recordListing({ListingSource::Kind::Category, "最新电影"}, rows, n);
                        rows.clear();
                    }
                }
            }
            fs::rename(partial, made.file);
            made.generateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        const auto opened = std::chrono::steady_clock::now();
        made.library = std::move(FilmLibrary::Open(made.file.string()).library);
        made.openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
        made.plain = std::make_unique<Connection>(made.file.string(), false);
        return made;
    }();
    return corpus;
}

struct Query {
    const char* name;
    const char* text;
};
// Common and rare texts of each length, from the generator's pools.
constexpr std::array kQueries = {
    Query{"1char_common", "星"},    Query{"1char_rare", "饕"},        Query{"2chars_common", "流浪"},
    Query{"2chars_rare", "饕餮"},   Query{"3chars_common", "退休警"}, Query{"3chars_rare", "深海旅"},
    Query{"3chars_none", "无此片"},
};

void LibrarySearch(benchmark::State& state, const char* text)
{
    Corpus& corpus = Shared();
    std::size_t found = 0;
    for (auto _ : state) {
        found = corpus.library->search({text}).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["films"] = static_cast<double>(corpus.films);
}

// The same first 50, newest first, by a plain scan of the films table.
void LibrarySearch_Baseline(benchmark::State& state, const char* text)
{
    Corpus& corpus = Shared();
    Statement scan = corpus.plain->prepare("SELECT id, link, title, date, intro FROM films WHERE title LIKE ?1 OR "
                                           "intro LIKE ?1 ORDER BY id DESC LIMIT 50");
    std::size_t found = 0;
    for (auto _ : state) {
        scan.bind(1, std::string("%") + text + "%");
        found = 0;
        while (scan.step()) {
            ++found;
        }
        scan.reset();
    }
    state.counters["found"] = static_cast<double>(found);
}

std::vector<ListingRow> Listing(std::int64_t& next)
{
    Random random(static_cast<std::uint64_t>(next));
    std::vector<ListingRow> rows;
    for (int i = 0; i < 25; ++i) {
        ListingRow row = MakeFilm(random, next);
        row.link = "http://127.0.0.1:8936/new/" + std::to_string(next++) + ".html";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Queued by this thread (the window's part) and written by the writer thread: the time is the writer thread's CPU
// time for the listing, its transaction and commit included. A fixed 4,000 listings, so that the forty-listing
// batches of films going into the index are in the mean as often as they come.
void RecordListing25(benchmark::State& state)
{
    Corpus& corpus = Shared();
    static std::int64_t next = 10'000'000'000;
    for (auto _ : state) {
        const std::vector<ListingRow> rows = Listing(next);
        const FilmLibrary::Load before = corpus.library->load();
        corpus.library->recordListing({ListingSource::Kind::Category, "最新电影"}, rows);
        corpus.library->flush();
        const FilmLibrary::Load after = corpus.library->load();
        state.SetIterationTime(static_cast<double>(after.writerCpuNanos - before.writerCpuNanos) / 1e9);
    }
    state.counters["longest_caller_wait_ns"] = static_cast<double>(corpus.library->load().longestCallerNanos);
    state.counters["longest_caller_cpu_ns"] = static_cast<double>(corpus.library->load().longestCallerCpuNanos);
}

// The same 25 rows into the films table alone, without the search indexes, in one transaction.
void RecordListing25_Baseline(benchmark::State& state)
{
    Corpus& corpus = Shared();
    static std::int64_t next = 20'000'000'000;
    Connection& connection = *corpus.plain;
    connection.exec("CREATE TEMP TABLE IF NOT EXISTS plain_films AS SELECT * FROM films WHERE 0");
    Statement insert = connection.prepare("INSERT INTO plain_films(link, title, date, intro, category, keyword, "
                                          "first_seen, last_seen) VALUES(?, ?, ?, ?, '最新电影', NULL, 1, 1)");
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<ListingRow> rows = Listing(next);
        state.ResumeTiming();
        WriteTransaction transaction(connection);
        for (const ListingRow& row : rows) {
            insert.bind(1, *row.link).bind(2, row.title).bind(3, row.date).bind(4, row.intro).run();
        }
        transaction.commit();
    }
}

// A search while as many films as ever wait outside the index, read by their text: the most there are just before
// a listing fills a batch. Runs after RecordListing25, on the films it left.
void LibrarySearch_Waiting(benchmark::State& state, const char* text)
{
    Corpus& corpus = Shared();
    static std::int64_t next = 30'000'000'000;
    const auto waiting = [&] {
        Statement count = corpus.plain->prepare("SELECT count(*) FROM unindexed");
        count.step();
        return static_cast<std::size_t>(count.integer(0));
    };
    while (waiting() + 25 < kIndexBatch) {
        corpus.library->recordListing({ListingSource::Kind::Category, "最新电影"}, Listing(next));
        corpus.library->flush();
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = corpus.library->search({text}).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["waiting"] = static_cast<double>(waiting());
}

// Bytes per film: the whole file (after a checkpoint) beside the films table and its key index alone.
void FileBytesPerFilm(benchmark::State& state)
{
    Corpus& corpus = Shared();
    std::int64_t all = 0;
    std::int64_t plain = 0;
    std::int64_t films = 0;
    for (auto _ : state) {
        corpus.plain->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        all = static_cast<std::int64_t>(fs::file_size(corpus.file));
        Statement tables = corpus.plain->prepare(
            "SELECT (SELECT sum(pgsize) FROM dbstat WHERE name IN ('films', 'sqlite_autoindex_films_1')), "
            "(SELECT count(*) FROM films)");
        tables.step();
        plain = tables.integer(0);
        films = tables.integer(1);
    }
    // What a start after a killed session adds: the full check of the whole file.
    const auto checking = std::chrono::steady_clock::now();
    Statement integrity = corpus.plain->prepare("PRAGMA integrity_check(1)");
    integrity.step();
    state.counters["integrity_check_seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - checking).count();
    state.counters["films"] = static_cast<double>(films);
    state.counters["bytes_per_film"] = static_cast<double>(all) / static_cast<double>(films);
    state.counters["plain_bytes_per_film"] = static_cast<double>(plain) / static_cast<double>(films);
    state.counters["generate_seconds"] = corpus.generateSeconds;
    state.counters["open_seconds"] = corpus.openSeconds;
}

// The demo site's answer to the same search over loopback, fetched and extracted (QUENLIX_DEMO_SITE_ROOT).
void SiteSearch(benchmark::State& state, const char* text)
{
    const char* root = std::getenv("QUENLIX_DEMO_SITE_ROOT");
    if (root == nullptr) {
        state.SkipWithError("QUENLIX_DEMO_SITE_ROOT is not set");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = ExtractSearchPage(FetchPage(SearchUrl(text, root)), root).rows.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

const bool kRegistered = [] {
    for (const Query& query : kQueries) {
        benchmark::RegisterBenchmark((std::string("LibrarySearch/") + query.name).c_str(), LibrarySearch, query.text)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("LibrarySearch_Baseline/") + query.name).c_str(),
                                     LibrarySearch_Baseline, query.text)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("SiteSearch/1char_common", SiteSearch, "星")->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RecordListing25", RecordListing25)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->Iterations(4000);
    benchmark::RegisterBenchmark("RecordListing25_Baseline", RecordListing25_Baseline)->Unit(benchmark::kMicrosecond);
    for (const Query& query : kQueries) {
        benchmark::RegisterBenchmark((std::string("LibrarySearch_Waiting/") + query.name).c_str(),
                                     LibrarySearch_Waiting, query.text)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("FileBytesPerFilm", FileBytesPerFilm)->Iterations(1);
    return true;
}();

}  // namespace
}  // namespace quenlix::library

BENCHMARK_MAIN();
