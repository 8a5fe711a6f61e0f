// Hands the ftp addresses of one or several films to the aria2 download manager.
#pragma once

#include <string>
#include <vector>

#include "aria2/Aria2Rpc.h"
#include "jobs/JobContext.h"

namespace quenlix {

// Fetches every detail page as copying does (several at once, in the order given), then gives aria2 every
// address it does not have yet, in one request after one check, each as one download recorded with its film's
// title (films, beside detailPages; may be empty). A film whose page fails, has no address or has no detail page
// counts as failed; a request aria2 does not carry out ends the job with its reason. Once stop is requested it
// sends nothing more and touches nothing. No status ever holds the secret.
void SendToAria2Job(const std::vector<std::string>& detailPages, const Aria2Endpoint& aria2, JobContext& job,
                    const std::vector<std::string>& films = {});

}  // namespace quenlix
