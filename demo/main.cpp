// quenlix-demo-site: serves the bundled demo film site on the loopback interface.
#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "demo/Catalogue.h"
#include "demo/DemoSite.h"
#include "site/GzipBody.h"
#include "demo/Options.h"

namespace {

using namespace quenlix::demo;

constexpr const char* kHost = "127.0.0.1";

// A browser that offers compression gets it from the HTTP library; compressing here too would pack it twice.
bool OffersCompression(const httplib::Request& request)
{
    const std::string offered = request.get_header_value("Accept-Encoding");
    return offered.find("gzip") != std::string::npos || offered.find("br") != std::string::npos;
}

void Serve(const DemoSite& site, const httplib::Request& request, httplib::Response& response)
{
    Reply reply = site.answer(request.path, request.params);
    response.status = reply.status;
    if (reply.gzipUnasked && !OffersCompression(request)) {
        response.set_content(quenlix::GzipBody(reply.body), reply.contentType);
        response.set_header("Content-Encoding", "gzip");
    } else {
        response.set_content(reply.body, reply.contentType);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "quenlix-demo-site: " << error.what() << "\n" << UsageText();
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }

    // Requests are served on several threads; one lock keeps their log lines whole.
    std::ofstream log;
    std::mutex logLock;
    if (!options.logPath.empty()) {
        log.open(options.logPath, std::ios::app);
        if (!log) {
            std::cerr << "quenlix-demo-site: cannot write the log \"" << options.logPath << "\"\n";
            return 2;
        }
    }

    const DemoSite site(Catalogue::Parse(EmbeddedCatalogueText()), options.announcedVersion, options.quirks,
                        options.ftpRoot);

    // Stop signals are taken by one waiting thread, never by a handler, so the server is stopped from
    // ordinary code. Blocking them first makes every thread started later inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    // Only SO_REUSEADDR (quick restarts): the library's default also sets SO_REUSEPORT, which would let a
    // second site share the port silently instead of failing.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        Serve(site, request, response);
        if (log.is_open()) {
            // Written before the answer goes out, so the lines stand in the order the client saw its answers.
            // The target as sent shows an encoded query as the client encoded it. Flushed at once: the log is
            // read while the site runs.
            const std::lock_guard<std::mutex> hold(logLock);
            log << request.method << ' ' << request.target << ' ' << response.status << std::endl;
        }
    });

    const int port = options.port == 0                          ? server.bind_to_any_port(kHost)
                     : server.bind_to_port(kHost, options.port) ? options.port
                                                                : -1;
    if (port <= 0) {
        std::cerr << "quenlix-demo-site: cannot listen on " << kHost << ":" << options.port
                  << " (is the port already in use?)\n";
        return 1;
    }
    std::cout << "listening on http://" << kHost << ":" << port << std::endl;

    std::atomic<bool> serving{true};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // The signal may come before the accept loop runs; stopping a server that is not running does nothing.
        while (serving && !server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (serving) {
            server.stop();
        }
    });

    const bool clean = server.listen_after_bind();
    serving = false;
    // Wakes the waiter if the loop ended on its own; the waiter takes the signal, it does not end the thread.
    pthread_kill(stopper.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    stopper.join();
    return clean ? 0 : 1;
}
