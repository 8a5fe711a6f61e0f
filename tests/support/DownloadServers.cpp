/*
 * Test helpers that start external programs and wait on them. RunProgram runs a command to the end
 * and gives its exit code and output. ChildProcess keeps one running, reads its stdout line by
 * line and stops it when destroyed, and TemporaryFolder makes and removes a unique folder.
 * Aria2Daemon, FtpServer and DemoSite each run a server as a ChildProcess in its own folder. They
 * learn its address either by polling a chosen port or from the first line the server prints.
 */
#include "tests/support/DownloadServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace quenlix::test {

namespace {

using namespace std::chrono_literals;

// A port nothing listens on right now; the program started on it may still lose it to another, so callers
// start again on a new one when the program does not come up.
int FreePort()
{
    // Binding port 0 on loopback lets the kernel choose a port, and getsockname reads it back. The
    // socket is then closed so the started program can bind that port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// True only if a TCP connect to the loopback port succeeds now. The connection is closed at once
// with nothing sent.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

std::string ReadAll(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int ExitCodeOf(int status)
{
    // A child ended by a signal gets 128 plus the signal number, as a shell reports it; for
    // example, SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a forked child: becomes the program argv names, or ends with the shell's "not found" code.
[[noreturn]] void ExecOrExit(const std::vector<std::string>& argv)
{
    // execvp takes a nullptr-terminated array of char pointers into argv's strings. Those strings
    // last long enough, since exec replaces the process or _exit follows at once.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

}  // namespace

// The child's stdout and stderr go to files in a temporary folder rather than to pipes, so no pipe
// can fill while the parent blocks in waitpid. Both files are read after the child exits. If fork
// or waitpid fails, exitCode keeps ProgramRun's default.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment)
{
    TemporaryFolder folder;
    const std::string outPath = (folder.path() / "out").string();
    const std::string errPath = (folder.path() / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Input comes from /dev/null, so the program never waits on the test's terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Each entry is split at its first '=' into name and value. It is set only in the child,
        // so the test process's environment is untouched.
        for (const std::string& variable : extraEnvironment) {
            const auto equals = variable.find('=');
            ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        ExecOrExit(argv);
    }
    ProgramRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        run.exitCode = ExitCodeOf(status);
    }
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool quiet)
{
    // O_CLOEXEC keeps both ends out of other programs this test starts. dup2 onto stdout makes a
    // copy without that flag, so the started program keeps writing to the pipe.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        // With quiet set, stderr is not sent into the pipe and stays the test's own, so readLine
        // sees only stdout.
        if (!quiet) {
            ::dup2(ends[1], STDERR_FILENO);
        }
        ExecOrExit(argv);
    }
    ::close(ends[1]);
    out_ = ends[0];
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
}

// The child gets SIGTERM first and is polled every 10 ms for up to 5 s. If it is still alive then,
// it gets SIGKILL and a blocking wait, so it is always reaped.
ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

// Reads one byte at a time, so nothing past the newline is taken from the pipe, and polls in 100
// ms slices so the deadline is rechecked. On timeout, end of file or a read error, it returns what
// it has without the newline; an empty string means nothing arrived.
std::string ChildProcess::readLine(std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(out_, &c, 1) != 1 || c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

// Once the child is reaped, pid_ becomes -1, so later calls and the destructor do not wait on or
// signal that pid again.
bool ChildProcess::running()
{
    if (pid_ <= 0) {
        return false;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Gives the exit code through ExitCodeOf, or -1 when the limit passes or the child was already
// reaped.
int ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return ExitCodeOf(status);
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

TemporaryFolder::TemporaryFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "quenlix-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why the string's own buffer is
    // handed to it.
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = name;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Errors are swallowed so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

Aria2Daemon::Aria2Daemon(std::string secret) : secret_(std::move(secret))
{
    // Up to five tries, each on a new port, because the port FreePort found can be taken before
    // aria2 binds it.
    for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
        const int port = FreePort();
        // One fresh FTP connection a download: a control connection handed on from a finished download
        // sometimes never sees its next transfer end with this server.
        std::vector<std::string> argv = {"aria2c",
                                         "--no-conf",
                                         "--enable-rpc",
                                         "--rpc-listen-all=false",
                                         "--rpc-listen-port",
                                         std::to_string(port),
                                         "--dir",
                                         folder_.path().string(),
                                         "--quiet=true",
                                         "--daemon=false",
                                         "--file-allocation=none",
                                         "--ftp-reuse-connection=false",
                                         "--split=1",
                                         "--auto-file-renaming=false",
                                         "--allow-overwrite=true",
                                         "--disable-ipv6=true",
                                         "--stop-with-process=" + std::to_string(::getpid())};
        if (!secret_.empty()) {
            argv.push_back("--rpc-secret=" + secret_);
        }
        // --stop-with-process with this test's pid lets aria2 end itself once the test process is
        // gone.
        auto process = std::make_unique<ChildProcess>(argv);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Waits up to 10 s, in 20 ms steps, for the port to accept, and stops early if aria2
        // exits.
        while (std::chrono::steady_clock::now() < deadline && process->running() && !Accepts(port)) {
            std::this_thread::sleep_for(20ms);
        }
        // Checked again because the loop ends the same way whether the deadline passed, aria2
        // exited or the port opened.
        if (process->running() && Accepts(port)) {
            rpc_ = "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc";
            process_ = std::move(process);
        }
    }
    if (!process_) {
        throw std::runtime_error("aria2c did not start");
    }
}

// The params start with "token:<secret>" when a secret is set, followed by the elements of
// paramsAfterToken, which must be a JSON array text or empty. It returns the reply's "result"
// re-serialized as JSON text. It throws, with the raw body, when the reply has no result or is not
// JSON.
std::string Aria2Daemon::call(const std::string& method, const std::string& paramsAfterToken) const
{
    // Sent with the client under test's own transport would test it with itself; a plain request through
    // aria2's own answers is enough here, so the version call stands in for the transport check.
    nlohmann::json params = nlohmann::json::array();
    if (!secret_.empty()) {
        params.push_back("token:" + secret_);
    }
    if (!paramsAfterToken.empty()) {
        for (auto& value : nlohmann::json::parse(paramsAfterToken)) {
            params.push_back(value);
        }
    }
    const nlohmann::json request = {{"jsonrpc", "2.0"}, {"id", "t"}, {"method", method}, {"params", params}};
    // A plain request on its own socket, so what aria2 holds is read independently of the client under test.
    const std::string body = request.dump();
    const std::string port = rpc_.substr(rpc_.rfind(':') + 1, rpc_.rfind('/') - rpc_.rfind(':') - 1);
    // Connection: close makes aria2 end the connection after its reply, so reading to end of file
    // collects the whole answer.
    const std::string message =
        "POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:" + port +
        "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    std::string answer;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
        char buffer[4096];
        // Reads until end of file, a read error, or 10 s with no new data.
        for (pollfd wait{fd, POLLIN, 0}; ::poll(&wait, 1, 10'000) > 0;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    // Everything up to the first blank line is the header. Without one, for example when no answer
    // came, the body is empty and fails to parse below.
    const auto bodyStart = answer.find("\r\n\r\n");
    answer = bodyStart == std::string::npos ? std::string() : answer.substr(bodyStart + 4);
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing.
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("result")) {
        throw std::runtime_error("aria2 did not answer " + method + ": " + answer);
    }
    return parsed["result"].dump();
}

// Polls every 50 ms. A file is complete only when it exists, has no .aria2 file beside it and
// holds exactly the expected bytes, and all files must pass in the same round. The last check runs
// at or after the deadline before false is returned.
bool Aria2Daemon::waitForFiles(const std::vector<std::pair<std::string, std::string>>& files,
                               std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        bool all = true;
        for (const auto& [name, bytes] : files) {
            const auto path = folder() / name;
            // aria2 keeps a control file beside a download until it is complete.
            all = all && std::filesystem::exists(path) && !std::filesystem::exists(path.string() + ".aria2") &&
                  ReadAll(path) == bytes;
        }
        if (all) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Tries the configured interpreter first, then python3 from PATH. The script must print "listening
// on <port>" as its first line within 20 s. A failed attempt's ChildProcess is destroyed, which
// stops it.
FtpServer::FtpServer(int bytesPerSecond)
{
    // The distribution's interpreter carries the distribution's pyftpdlib; another one may lack it.
    for (const std::string& python : {std::string(QUENLIX_TEST_PYTHON), std::string("python3")}) {
        auto process = std::make_unique<ChildProcess>(
            std::vector<std::string>{python, QUENLIX_FTP_SERVER_SCRIPT, "--root", folder_.path().string(), "--rate",
                                     std::to_string(bytesPerSecond)});
        const std::string line = process->readLine(20s);
        const std::string prefix = "listening on ";
        if (line.starts_with(prefix)) {
            root_ = "ftp://127.0.0.1:" + line.substr(prefix.size());
            process_ = std::move(process);
            return;
        }
    }
    throw std::runtime_error("the FTP server did not start (is pyftpdlib installed?)");
}

void FtpServer::serve(const std::string& address, const std::string& bytes)
{
    if (!address.starts_with(root_ + "/")) {
        throw std::invalid_argument("not an address of this server: " + address);
    }
    const std::filesystem::path path = folder_.path() / address.substr(root_.size() + 1);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string TestFileBytes(const std::string& address)
{
    // The bytes include the address, so each test file's content differs and can be matched to its
    // address.
    return "Quenlix test download\n" + address + "\n";
}

std::string FileNameOf(const std::string& address)
{
    // Gives the text after the last '/'. With no '/', rfind gives npos, npos + 1 wraps to 0, and
    // the whole address is returned.
    return address.substr(address.rfind('/') + 1);
}

DemoSite::DemoSite(const std::string& program, const std::string& ftpRoot)
{
    // Port 0 leaves the choice to the site, which must announce its address on its first line
    // within 10 s.
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{program, "--port", "0", "--ftp-root", ftpRoot});
    const std::string line = process_->readLine(10s);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (!line.starts_with(prefix)) {
        throw std::runtime_error("the demo site did not announce its port: " + line);
    }
    root_ = "http://127.0.0.1:" + line.substr(prefix.size());
}

}  // namespace quenlix::test
