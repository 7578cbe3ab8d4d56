// Start-up: from launching a program to the first frame of its window (the line "first-frame" it
// writes on standard error), for Mossgate on its first screen and for a bare Qt Quick window built
// the same way, each in a private HOME with no configuration. Counters: peak resident memory of
// the child (MiB). The platform is the one of the environment (offscreen when there is no display).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

// secondsToFirstFrame stays 0 until the marker is seen, and launch takes 0 to mean that no frame
// was drawn.
struct Launch {
    double secondsToFirstFrame = 0;
    double peakMiB = 0;
};

// The directory is made on the first call and returned to every later launch in this process.
// mkdtemp fills the trailing XXXXXX in place, so it needs the string's writable buffer.
std::string privateHome() {
    static const std::string home = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mossgate-startup.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        return pattern;
    }();
    return home;
}

Launch launch(const char* program) {
    int err[2];
    // O_CLOEXEC keeps the read end out of the child, which gets the write end only as descriptor 2
    // through the dup2 action.
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // A prefix test that drops inherited HOME and every XDG_ variable, so only the private
        // ones added below reach the child.
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
        env.push_back(v);
    }
    const std::string home = privateHome();
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + home);
    env.push_back("MOSSGATE_REPORT_FIRST_FRAME=1");
    env.push_back("MOSSGATE_QUIT_AFTER_FIRST_FRAME=1");
    // Offscreen is chosen only when there is neither a display nor an explicit platform.
    if (!::getenv("DISPLAY") && !::getenv("QT_QPA_PLATFORM")) env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    // The parent's write end must be closed next, because read returns 0 only when no copy of it
    // is still open.
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(err[0]);
        throw std::runtime_error(std::string("cannot start ") + program);
    }
    Launch result;
    std::string seen;
    char buf[4096];
    // Reads to end of file, so the child must exit by itself. seen is searched whole, so a marker
    // split across two reads is still found, and it is timed at the chunk that completes it.
    for (;;) {
        const ssize_t n = ::read(err[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
        if (result.secondsToFirstFrame == 0 && seen.find("first-frame\n") != std::string::npos)
            result.secondsToFirstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(err[0]);
    int status = 0;
    // wait4 reaps the child and fills usage. Linux gives ru_maxrss in kilobytes, so 153600 becomes
    // 150 MiB.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (result.secondsToFirstFrame == 0) throw std::runtime_error(std::string(program) + " drew no frame: " + seen);
    result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

// Each iteration's time is its time to first frame, and the counter keeps the highest peak, not
// the mean.
void run(benchmark::State& state, const char* program) {
    double peak = 0;
    for (auto _ : state) {
        const Launch l = launch(program);
        state.SetIterationTime(l.secondsToFirstFrame);
        peak = std::max(peak, l.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
}

void BM_BareQuickWindow(benchmark::State& state) {
    run(state, MOSSGATE_BARE_WINDOW_PATH);
}
void BM_Mossgate(benchmark::State& state) {
    run(state, MOSSGATE_APP_PATH);
}

BENCHMARK(BM_BareQuickWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Mossgate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
