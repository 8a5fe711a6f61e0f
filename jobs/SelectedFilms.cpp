#include "jobs/SelectedFilms.h"

#include "jobs/StatusTexts.h"

namespace quenlix {

std::optional<std::vector<DetailLinks>> FetchSelectedFilms(const std::vector<std::string>& detailPages,
                                                           JobContext& job)
{
    job.surface.status(status_text::kCopyStarting);
    job.surface.setBrowsingEnabled(false);
    std::vector<DetailLinks> found = FetchDetailLinks(detailPages, kWindowDetailFetches, job.stop, job.settings.limits);
    if (job.stop.stop_requested()) {
        return std::nullopt;
    }
    return found;
}

std::vector<std::string> AddressesOf(const std::string& links)
{
    std::vector<std::string> addresses;
    for (std::size_t start = 0; start < links.size();) {
        std::size_t end = links.find("\r\n", start);
        if (end == std::string::npos) {
            end = links.size();
        }
        addresses.push_back(links.substr(start, end - start));
        start = end + 2;
    }
    return addresses;
}

}  // namespace quenlix
