// Shared by the job tests: films in bulk, the calls a film's row makes, and a host set up against the loopback
// fixture server.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/FixtureServer.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/SitePages.h"
#include "jobs/JobHost.h"
#include "jobs/SharedState.h"

namespace quenlix::test {

// Films "<prefix>0", "<prefix>1", ... with file numbers from firstFile.
inline std::vector<Film> Films(int count, const std::string& prefix, int firstFile = 100)
{
    std::vector<Film> films;
    for (int i = 0; i < count; ++i) {
        films.push_back(
            {prefix + std::to_string(i), "2024-01-0" + std::to_string(i % 9 + 1), "简介" + prefix, firstFile + i});
    }
    return films;
}

inline std::string AddRowCall(const Film& film)
{
    return "addRow " + film.title + "|" + film.date + "|" + film.intro;
}

// Flags and link table as at program start, a fresh fixture server and a host pointed at it.
class JobTest : public ::testing::Test {
protected:
    JobTest() : surface_("国内电影"), host_(surface_, SettingsFor(server_)) {}

    void SetUp() override { ResetSharedState(); }
    void TearDown() override
    {
        host_.shutdown();
        ResetSharedState();
    }

    static void ResetSharedState()
    {
        RowLinks.reset();
        NetworkOk = false;
        VersionOk = false;
    }

    // The list prefix of a category, as the window fills Data.Url.
    std::string listPrefix(const std::string& path = "/html/gndy/china/list_4_") const { return server_.root() + path; }

    Data listRecord(const std::string& page, const std::string& path = "/html/gndy/china/list_4_") const
    {
        Data record;
        record.Url = listPrefix(path);
        record.Page = page;
        return record;
    }

    void runList(const std::string& page, const std::string& path = "/html/gndy/china/list_4_")
    {
        host_.startList(listRecord(page, path));
        host_.waitIdle();
    }

    std::vector<std::string> slots() const
    {
        std::vector<std::string> slots;
        for (int i = 0; i < static_cast<int>(RowLinkTable::kSlots); ++i) {
            slots.push_back(RowLinks.at(i));
        }
        return slots;
    }

    FixtureServer server_;
    RecordingSurface surface_;
    JobHost host_;
};

}  // namespace quenlix::test
