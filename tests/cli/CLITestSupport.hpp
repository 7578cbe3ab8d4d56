/*
 * Gives each test its own temporary root with home and config folders, an environment that points
 * HOME and XDG_CONFIG_HOME at them, and a way to run the helper binary as a child there. Settings
 * are written and read back through a ConfigStore under the sandbox's config folder, so a test can
 * save settings before a run and compare the file's bytes afterwards.
 */
#pragma once

// A private HOME and configuration folder per test, and the helper run as a child process in it.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/ChildProcess.hpp"
#include "core/ConfigStore.hpp"

namespace mossgate::testing {

struct CLISandbox {
    std::filesystem::path root;
    std::vector<std::string> env;

    CLISandbox() {
        // The process id plus a counter shared by every sandbox in the process keeps roots apart:
        // pid 4242 gives mossgate-cli-4242-0, then mossgate-cli-4242-1.
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("mossgate-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears whatever an earlier run left at that path before the folders are made.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "config");
        env = childEnvironment({"HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "config").string()});
    }
    ~CLISandbox() {
        // Uses the error_code overload so a failed removal cannot throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Copying is deleted because two owners would each remove the same root.
    CLISandbox(const CLISandbox&) = delete;
    CLISandbox& operator=(const CLISandbox&) = delete;

    ConfigStore store() const { return ConfigStore(root / "config" / "com.brackwell.mossgate"); }
    std::filesystem::path configFile() const { return store().configURL(); }
    std::string configText() const {
        // A missing file reads as an empty string.
        std::ifstream in(configFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The arguments follow the binary's path, and the input is fed to the child's standard input.
    ChildResult cli(const std::vector<std::string>& args, const std::string& input = "") const {
        std::vector<std::string> argv{MOSSGATE_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return runChild(argv, env, input);
    }
};

}  // namespace mossgate::testing
