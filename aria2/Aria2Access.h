// Where Quenlix finds aria2 and keeps the downloads it sent: one object shared by a send, the downloads window
// and the CLI.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include "aria2/Aria2Rpc.h"
#include "aria2/DownloadRecords.h"

namespace quenlix {

class Aria2Access {
public:
    virtual ~Aria2Access() = default;
    // The endpoint to call now; a managed aria2 is started (or started again) here. Throws Aria2Error;
    // FetchCancelled once stop is requested.
    virtual Aria2Endpoint endpoint(std::stop_token stop) = 0;
    virtual DownloadRecords& records() = 0;
    // At the program's end: a managed aria2c saves its session and stops; an external one is left alone.
    virtual void stop() {}
};

// An aria2 the user runs: at a fixed address, or at whatever address and secret the settings hold at each call,
// so that a change in the settings dialog counts from the next call on.
class ExternalAria2 : public Aria2Access {
public:
    ExternalAria2(Aria2Endpoint endpoint, std::shared_ptr<DownloadRecords> records)
        : ExternalAria2([endpoint = std::move(endpoint)] { return endpoint; }, std::move(records))
    {
    }
    ExternalAria2(std::function<Aria2Endpoint()> current, std::shared_ptr<DownloadRecords> records)
        : current_(std::move(current)),
          records_(std::move(records))
    {
    }
    Aria2Endpoint endpoint(std::stop_token) override { return current_(); }
    DownloadRecords& records() override { return *records_; }

private:
    std::function<Aria2Endpoint()> current_;
    std::shared_ptr<DownloadRecords> records_;
};

}  // namespace quenlix
