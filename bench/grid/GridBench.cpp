// The film grid with 25, 2,000 and 20,000 films against the QTableWidget it replaced, in the same run, on Qt's
// offscreen platform: the time from a listing's arrival on a job's thread to all its rows in and painted, and
// the window thread's longest stall (its longest single pass of the event loop, or step it was handed) while
// loading, sorting by a header and scrolling. All times are wall-clock (manual time): what the user waits. On a
// busy machine a stall includes the time the window thread was not given a core, so the stall figure is the
// median over the iterations of each one's longest stall, and the table takes the median of several runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/grid/TableWidgetGrid.h"
#include "site/Listing.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListModel.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

namespace quenlix::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Films like the site's: Chinese titles of varied length, dates, intros and detail page addresses; the same
// for every run.
std::vector<ListingRow> Films(int count)
{
    static const std::array<const char*, 16> kWords{"星海", "远征",   "流浪",   "地球", "归来", "沉默",
                                                    "长夜", "少年",   "Ａ计划", "the",  "Last", "风暴",
                                                    "迷城", "第二季", "BD中字", "HD"};
    std::uint32_t state = 20240105;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525U + 1013904223U;
        return (state >> 8) % bound;
    };
    std::vector<ListingRow> films;
    films.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ListingRow film;
        const std::uint32_t words = 2 + next(4);
        for (std::uint32_t w = 0; w < words; ++w) {
            film.title += kWords.at(next(kWords.size()));
        }
        film.date =
            "20" + std::to_string(10 + next(15)) + "-0" + std::to_string(1 + next(9)) + "-1" + std::to_string(next(10));
        film.intro = "◎简介　" + std::string(kWords.at(next(kWords.size()))) + "的故事，" +
                     std::string(kWords.at(next(kWords.size()))) + "与" + kWords.at(next(kWords.size()));
        film.link = "http://127.0.0.1:8936/html/gndy/dyzz/2024010" + std::to_string(i % 10) + "/" +
                    std::to_string(60000 + i) + ".html";
        films.push_back(std::move(film));
    }
    return films;
}

// The window thread's work, timed: every pass of its event loop and every step handed to it. A pass that found
// nothing to do is followed by a short rest, so that waiting does not take a core from the job's thread.
class StallWatch {
public:
    template <class Step>
    Clock::duration step(Step&& work)
    {
        const Clock::time_point start = Clock::now();
        work();
        const Clock::duration took = Clock::now() - start;
        longest_ = std::max(longest_, took);
        return took;
    }
    // One load, sort or scroll is over: its longest stall is one sample.
    void endIteration()
    {
        samples_.push_back(longest_);
        longest_ = {};
    }
    template <class Done>
    void passUntil(Done&& done)
    {
        while (!done()) {
            if (step([] { QCoreApplication::processEvents(); }) < std::chrono::microseconds(50)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    }
    // The median of the iterations' longest stalls: the longest stall of a typical load, sort or scroll. Its
    // median, not its maximum: on a shared machine a few iterations lose their core for a while.
    double longestMs()
    {
        if (samples_.empty()) {
            return 0;
        }
        const auto middle = samples_.begin() + static_cast<std::ptrdiff_t>(samples_.size() / 2);
        std::nth_element(samples_.begin(), middle, samples_.end());
        return std::chrono::duration<double, std::milli>(*middle).count();
    }

private:
    Clock::duration longest_{};
    std::vector<Clock::duration> samples_;
};

// Notes how many rows the grid had when its rows were last painted.
class PaintNotes : public QObject {
public:
    explicit PaintNotes(QAbstractItemView* grid) : grid_(grid) { grid->viewport()->installEventFilter(this); }
    void reset()
    {
        rowsAtLastPaint_ = -1;
        paints_ = 0;
    }
    int rowsAtLastPaint() const { return rowsAtLastPaint_; }
    int paints() const { return paints_; }
    Clock::time_point lastPaint() const { return lastPaint_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            rowsAtLastPaint_ = grid_->model()->rowCount();
            lastPaint_ = Clock::now();
            ++paints_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* grid_;
    int rowsAtLastPaint_ = -1;
    int paints_ = 0;
    Clock::time_point lastPaint_;
};

void Settle()
{
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::processEvents();
    }
}

// What a benchmark does to either grid.
struct GridUnderTest {
    QTableView* view;
    std::function<void()> clear;
    // Hands the listing over from a job's thread, the way the window gets it.
    std::function<void(std::vector<ListingRow>)> deliver;
    std::function<void(int column)> sortByHeader;
    // The grid has done what it does after rows come in (the model ranks its texts in the background).
    std::function<bool()> readyToSort;
};

// The window as it is: its bridge, its grid (a model and a view).
// Both windows, made on first use and closed before the application goes.
std::unique_ptr<TForm1> modelWindow;
std::unique_ptr<QWidget> baselineWindow;

GridUnderTest ModelGrid()
{
    if (!modelWindow) {
        modelWindow = [] {
            JobSettings settings = JobSettings::AtRoot("http://127.0.0.1:1");  // no site: the probe fails at once
            auto form = std::make_unique<TForm1>(settings);
            form->setBrowserOpener([](const QString&) {});
            form->setQuitAction([] {});
            form->show();
            form->surface().setOfflinePanel(false);
            Settle();
            return form;
        }();
    }
    TForm1* form = modelWindow.get();
    return {form->NextGrid1, [form] { form->surface().clearRows(); },
            [form](std::vector<ListingRow> rows) { form->surface().addRows(std::move(rows)); },
            [form](int column) { form->NextGrid1->sortByHeader(column); },
            [form] { return qobject_cast<const FilmListModel*>(form->NextGrid1->model())->ranked(); }};
}

// The baseline: a QTableWidget in a window of the same size, each row in a queued call of its own.
GridUnderTest TableWidgetBaseline()
{
    if (!baselineWindow) {
        baselineWindow = [] {
            auto frame = std::make_unique<QWidget>();
            frame->setFixedSize(658, 300);
            auto* grid = new TableWidgetGrid(frame.get());
            grid->setObjectName(QStringLiteral("grid"));
            grid->setGeometry(8, 8, 641, 257);
            frame->show();
            Settle();
            return frame;
        }();
    }
    auto* grid = baselineWindow->findChild<TableWidgetGrid*>(QStringLiteral("grid"));
    return {
        grid, [grid] { grid->clearRows(); },
        [grid](std::vector<ListingRow> rows) {
            for (ListingRow& row : rows) {
                QMetaObject::invokeMethod(
                    grid,
                    [grid, title = std::move(row.title), date = std::move(row.date), intro = std::move(row.intro),
                     link = row.link.value_or(std::string())] { grid->addRow(Q(title), Q(date), Q(intro), Q(link)); },
                    Qt::QueuedConnection);
            }
        },
        [grid](int column) { grid->sortByHeader(column); }, [] { return true; }};
}

// Loads the listing into the grid from a job's thread; returns when its rows are all in and painted, and when
// they were painted.
Clock::time_point Load(const GridUnderTest& grid, PaintNotes& notes, StallWatch& watch, std::vector<ListingRow> listing)
{
    const int count = static_cast<int>(listing.size());
    notes.reset();
    std::thread job([&grid, listing = std::move(listing)]() mutable { grid.deliver(std::move(listing)); });
    watch.passUntil([&] { return notes.rowsAtLastPaint() == count; });
    job.join();
    return notes.lastPaint();
}

void RunLoad(benchmark::State& state, const GridUnderTest& grid)
{
    const std::vector<ListingRow> films = Films(static_cast<int>(state.range(0)));
    PaintNotes notes(grid.view);
    StallWatch watch;
    for (auto _ : state) {
        grid.clear();
        Settle();
        std::vector<ListingRow> listing = films;  // what the job holds once the page is read
        const Clock::time_point arrival = Clock::now();
        const Clock::time_point painted = Load(grid, notes, watch, std::move(listing));
        state.SetIterationTime(std::chrono::duration<double>(painted - arrival).count());
        watch.endIteration();
    }
    state.counters["stall_ms"] = watch.longestMs();
}

void RunSort(benchmark::State& state, const GridUnderTest& grid)
{
    const std::vector<ListingRow> films = Films(static_cast<int>(state.range(0)));
    PaintNotes notes(grid.view);
    StallWatch loading;
    grid.clear();
    Load(grid, notes, loading, films);                         // a copy
    grid.view->selectRow(static_cast<int>(films.size()) / 2);  // the selected film follows each sort
    loading.passUntil(grid.readyToSort);  // no user clicks a header within a frame or two of the rows showing
    Settle();
    StallWatch watch;
    int click = 0;
    for (auto _ : state) {
        const int column = std::array{0, 2, 1, 0, 1}.at(static_cast<std::size_t>(click++ % 5));
        const int paints = notes.paints();
        const Clock::time_point start = Clock::now();
        watch.step([&] { grid.sortByHeader(column); });
        watch.passUntil([&] { return notes.paints() > paints; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        watch.endIteration();
    }
    state.counters["stall_ms"] = watch.longestMs();
}

void RunScroll(benchmark::State& state, const GridUnderTest& grid)
{
    const std::vector<ListingRow> films = Films(static_cast<int>(state.range(0)));
    PaintNotes notes(grid.view);
    StallWatch loading;
    grid.clear();
    Load(grid, notes, loading, films);  // a copy
    Settle();
    QScrollBar* bar = grid.view->verticalScrollBar();
    StallWatch watch;
    int jump = 0;
    for (auto _ : state) {
        // Page by page, and now and then to the far end and back.
        const int target = jump % 7 == 6 ? (bar->value() == bar->maximum() ? 0 : bar->maximum())
                                         : std::min(bar->maximum(), bar->value() + bar->pageStep());
        ++jump;
        const int paints = notes.paints();
        const Clock::time_point start = Clock::now();
        watch.step([&] { bar->setValue(target == bar->value() ? 0 : target); });
        watch.passUntil([&] { return notes.paints() > paints; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        watch.endIteration();
    }
    state.counters["stall_ms"] = watch.longestMs();
}

void GridLoad(benchmark::State& state)
{
    RunLoad(state, ModelGrid());
}
void GridLoad_Baseline(benchmark::State& state)
{
    RunLoad(state, TableWidgetBaseline());
}
void GridSort(benchmark::State& state)
{
    RunSort(state, ModelGrid());
}
void GridSort_Baseline(benchmark::State& state)
{
    RunSort(state, TableWidgetBaseline());
}
void GridScroll(benchmark::State& state)
{
    RunScroll(state, ModelGrid());
}
void GridScroll_Baseline(benchmark::State& state)
{
    RunScroll(state, TableWidgetBaseline());
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(25)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(GridLoad)->Apply(Sizes);
BENCHMARK(GridLoad_Baseline)->Apply(Sizes);
BENCHMARK(GridSort)->Apply(Sizes);
BENCHMARK(GridSort_Baseline)->Apply(Sizes);
BENCHMARK(GridScroll)->Apply(Sizes);
BENCHMARK(GridScroll_Baseline)->Apply(Sizes);

}  // namespace
}  // namespace quenlix::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quenlix::bench::modelWindow.reset();
    quenlix::bench::baselineWindow.reset();
    return 0;
}
