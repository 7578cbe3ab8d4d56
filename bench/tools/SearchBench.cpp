// search_inbox with limit 20, end to end through `mossgate-cli serve` against the local test
// Dovecot, set against the bare IMAP exchange that call makes: the very commands serve sent (read
// back from the server's rawlog), replayed over a fresh TLS connection by a minimal client. The
// difference is Mossgate's own cost: process work, configuration and Keychain reads, parsing,
// the gate and JSON. Also reports the peak resident memory of serve.
//
// Needs (bench/tools/run.sh sets them up): MOSSGATE_BENCH_CLI (mossgate-cli), MOSSGATE_DOVECOT_ENV
// (the test server's env file), MOSSGATE_BENCH_USER (a seeded account that the configuration and
// the Keychain of this environment name), SSL_CERT_FILE (the test CA).

#include <benchmark/benchmark.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ServeProcess.hpp"

namespace {

using mossgate::bench::ServeProcess;

// Unset and empty both throw, naming the variable.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set");
    return v;
}

// Splits each line at its first '=', so values may hold '='. Lines without one are skipped and a
// later key overwrites an earlier one. A missing file gives an empty map, and at() on it then
// throws.
std::map<std::string, std::string> readEnvFile(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// A field of /proc/<pid>/status in kilobytes: VmHWM (peak resident), RssAnon (private memory).
long statusKB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    // Tokens are read until one equals the field plus a colon, and the next number is returned; -1
    // means the field or the file is absent.
    while (status >> key) {
        if (key == field + ":") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

// User plus system CPU time of a process so far, in milliseconds.
double cpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain spaces, so parsing starts after the last ')'; +2
    // skips the parenthesis and the space.
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The first token read is field 3; fields 14 and 15 are user and system time in clock ticks.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // For example, 250 ticks at 100 ticks per second give 2500 ms.
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The least an IMAP client can do: TLS with certificate and host checks, lines and literals,
// tagged commands. No parsing beyond finding the end of each response.
class BareIMAP {
  public:
    BareIMAP(const std::string& host, const std::string& port) {
        addrinfo hints{}, *found = nullptr;
        hints.ai_socktype = SOCK_STREAM;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) throw std::runtime_error("resolve");
        // Tries the resolved addresses in order; the first one that connects ends the loop through
        // fd_.
        for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
            fd_ = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd_ >= 0 && ::connect(fd_, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
        ::freeaddrinfo(found);
        if (fd_ < 0) throw std::runtime_error("connect");
        ctx_ = SSL_CTX_new(TLS_client_method());
        // TLS 1.2 or later. The default verify paths are where OpenSSL honours SSL_CERT_FILE, and
        // SSL_VERIFY_PEER fails the handshake on a certificate that does not verify.
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(ctx_);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        ssl_ = SSL_new(ctx_);
        // SNI sends the host name, and set1_host makes verification check the certificate against
        // it.
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        SSL_set1_host(ssl_, host.c_str());
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) throw std::runtime_error("TLS handshake");
        readLine();  // greeting
    }
    ~BareIMAP() {
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }

    void command(const std::string& text) {
        char tag[16];
        // Tags run A0001, A0002 and on for each connection; the 16-byte buffer holds them.
        std::snprintf(tag, sizeof tag, "A%04d", ++counter_);
        const std::string line = std::string(tag) + " " + text + "\r\n";
        if (SSL_write(ssl_, line.data(), static_cast<int>(line.size())) <= 0) throw std::runtime_error("write");
        const std::string done = std::string(tag) + " ";
        for (;;) {
            const std::string response = readLine();
            // Lines are skipped until the tagged one arrives; its status word is not looked at.
            if (response.rfind(done, 0) == 0) return;
        }
    }

  private:
    // One logical line: a line that announces a literal continues after the literal's bytes.
    std::string readLine() {
        std::string line;
        for (;;) {
            const std::size_t eol = fill("\r\n");
            std::string part = buffer_.substr(0, eol);
            buffer_.erase(0, eol + 2);
            line += part;
            // A part such as * 1 FETCH (BODY[] {342} announces 342 literal bytes. They are
            // appended as they are, and the next CRLF part then joins the same logical line.
            std::size_t open = part.rfind('{');
            // An empty part, or one not ending in '}', ends the logical line.
            if (part.empty() || part.back() != '}' || open == std::string::npos) return line;
            const std::size_t size = std::stoul(part.substr(open + 1, part.size() - open - 2));
            while (buffer_.size() < size) more();
            line.append(buffer_, 0, size);
            buffer_.erase(0, size);
        }
    }
    // Returns the position of needle in buffer_, reading more until it appears.
    std::size_t fill(const char* needle) {
        for (;;) {
            if (auto at = buffer_.find(needle); at != std::string::npos) return at;
            more();
        }
    }
    void more() {
        char chunk[65536];
        const int n = SSL_read(ssl_, chunk, sizeof chunk);
        // Zero or less means closed or failed, and every reader above then stops by throwing.
        if (n <= 0) throw std::runtime_error("connection closed");
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }

    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    // Counts per connection, so each new BareIMAP starts again at A0001.
    int counter_ = 0;
    std::string buffer_;
};

const std::string kSearch =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_inbox","arguments":{"limit":20}}})";

struct Setup {
    // Members initialize in declaration order (env file, user, then the serve process) before the
    // constructor body runs.
    std::map<std::string, std::string> server = readEnvFile(env("MOSSGATE_DOVECOT_ENV"));
    std::string user = env("MOSSGATE_BENCH_USER");
    std::unique_ptr<ServeProcess> serve = std::make_unique<ServeProcess>(env("MOSSGATE_BENCH_CLI"));
    std::vector<std::string> commands;  // what one search sent after LOGIN, tags removed

    Setup() {
        // Initializes serve, then makes one search so the server's rawlog holds a session to
        // replay.
        serve->request(
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
        const std::string reply = serve->request(kSearch);
        if (reply.find("\"isError\":false") == std::string::npos) throw std::runtime_error("search failed: " + reply);
        commands = lastSessionCommands();
    }

    std::vector<std::string> lastSessionCommands() const {
        std::vector<std::filesystem::path> logs;
        // Takes this user's rawlog input files (.in); once they are sorted by name, the last is
        // taken as the latest session.
        for (const auto& e : std::filesystem::directory_iterator(server.at("RAWLOG_DIR") + "/" + user))
            if (e.path().extension() == ".in") logs.push_back(e.path());
        if (logs.empty()) throw std::runtime_error("no rawlog for " + user);
        std::sort(logs.begin(), logs.end());
        std::ifstream in(logs.back());
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line)) {
            // Drops a CR, then a leading token made only of digits and dots: 12.5 A0003 SELECT
            // INBOX loses its 12.5 prefix, and the tag goes next.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (auto stamp = line.find(' ');
                stamp != std::string::npos && line.find_first_not_of("0123456789.") == stamp)
                line.erase(0, stamp + 1);
            const std::size_t tagEnd = line.find(' ');
            // Lines without a space, which have no command after a tag, are skipped.
            if (tagEnd == std::string::npos) continue;
            const std::string command = line.substr(tagEnd + 1);
            // A command ending in '}' announces a literal, which command() cannot send, so it is
            // refused here.
            if (!command.empty() && command.back() == '}') throw std::runtime_error("literal in " + command);
            out.push_back(command);
        }
        return out;
    }
};

// Built on the first call and kept until exit. Each benchmark calls it before its loop, so setup
// is never timed; a constructor that throws leaves it to be built again on the next call.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_SearchInboxThroughServe(benchmark::State& state) {
    Setup& s = setup();
    // Taken after setup, so the first search is not counted; the counter is serve's CPU per search
    // over this run.
    const double cpuBefore = cpuMs(s.serve->pid());
    for (auto _ : state) benchmark::DoNotOptimize(s.serve->request(kSearch));
    state.counters["serve_cpu_ms"] =
        benchmark::Counter((cpuMs(s.serve->pid()) - cpuBefore) / static_cast<double>(state.iterations()));
}
// Real time is used because the work happens in other processes, which this thread's CPU time does
// not see.
BENCHMARK(BM_SearchInboxThroughServe)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void bareExchange(Setup& s) {
    // Every call opens a new TCP and TLS connection and logs in, and the connection closes when
    // imap leaves scope.
    BareIMAP imap(s.server.at("HOST"), s.server.at("PORT"));
    imap.command("LOGIN \"" + s.user + "\" \"" + s.server.at("PASSWORD") + "\"");
    for (const std::string& c : s.commands) imap.command(c);
}

void BM_BareIMAPExchange(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) bareExchange(s);
    state.counters["commands"] = static_cast<double>(s.commands.size() + 1);
}
BENCHMARK(BM_BareIMAPExchange)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Sorts a copy. An even count averages the middle two, so {4, 1, 3, 2} gives 2.5, and an empty
    // vector gives 0.
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Written by the paired benchmark and read by main after all runs; pairs stays 0 when that
// benchmark did not run.
struct Paired {
    double serveMs = 0, bareMs = 0, sharePercent = 0;
    std::size_t pairs = 0;
} paired;

// One search through serve and one bare exchange back to back, in alternating order, so that both
// meet the same load; the share is the median over the pairs of (serve - bare) / serve.
void BM_PairedServeAndBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Setup& s = setup();
    std::vector<double> serve, bare, share;
    for (auto _ : state) {
        auto timed = [](auto&& f) {
            const auto t0 = Clock::now();
            f();
            return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        };
        double viaServe = 0, direct = 0;
        // An even number of pairs done times serve first and an odd number times bare first, so
        // neither side always runs second.
        if (serve.size() % 2 == 0) {
            viaServe = timed([&] { benchmark::DoNotOptimize(s.serve->request(kSearch)); });
            direct = timed([&] { bareExchange(s); });
        } else {
            direct = timed([&] { bareExchange(s); });
            viaServe = timed([&] { benchmark::DoNotOptimize(s.serve->request(kSearch)); });
        }
        serve.push_back(viaServe);
        bare.push_back(direct);
        // Serve at 10 ms and bare at 8 ms give 20 %; the median of these shares is not the share
        // of the medians.
        share.push_back(100.0 * (viaServe - direct) / viaServe);
    }
    // Each run of this function overwrites it, so main prints the last run.
    paired = {median(serve), median(bare), median(share), serve.size()};
    state.counters["serve_ms"] = paired.serveMs;
    state.counters["bare_ms"] = paired.bareMs;
    state.counters["own_share_pct"] = paired.sharePercent;
}
BENCHMARK(BM_PairedServeAndBare)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();

}  // namespace

// A custom main, so an exception from setup or the IMAP client ends the run with a message and
// exit code 1. SIGPIPE is ignored so that a write to a dead serve fails with an error instead.
int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    if (paired.pairs > 0) {
        std::printf(
            "\nsearch_inbox limit 20, median of %zu back-to-back pairs: %.2f ms through serve, %.2f ms bare IMAP "
            "(%zu commands)\n",
            paired.pairs, paired.serveMs, paired.bareMs, setup().commands.size() + 1);
        std::printf("Mossgate's own share: %.1f %% of the total (goal < 20 %%)\n", paired.sharePercent);
    }
    // VmHWM and RssAnon are read after every run, so the peak covers the whole session, setup
    // included; kilobytes divided by 1024 are printed as MB.
    std::printf("peak resident memory of serve: %.1f MB (goal < 15 MB), of which private: %.1f MB\n",
                statusKB(setup().serve->pid(), "VmHWM") / 1024.0, statusKB(setup().serve->pid(), "RssAnon") / 1024.0);
    benchmark::Shutdown();
    return 0;
}
