// The app's real window on X11 where no bus of the user's is found: neither Qt's own use of D-Bus
// (the accessibility bridge, the platform theme, GTK's accessibility bridge under Qt's GTK theme)
// nor the start-up check of the stored password may start a bus over the display (dbus-x11 is
// installed), and nothing else is started either. The app
// runs on a private X display with the test's mark in its environment, draws its first frame and
// quits; no process carries the mark afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/ChildProcess.hpp"
#include "support/PrivateDisplay.hpp"

namespace {

namespace fs = std::filesystem;
using mossgate::testing::Child;
using mossgate::testing::ChildResult;
using mossgate::testing::finishChild;
using mossgate::testing::startChild;
using mossgate::testsupport::PrivateDisplay;
using mossgate::testsupport::ProcessMark;

TEST(AppNoBusWindow, StartsNoBusAndNothingElse) {
    std::string pattern = (fs::temp_directory_path() / "mossgate-nobus-window.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "config" / "com.brackwell.mossgate");
    fs::create_directory(root / "runtime");
    ::chmod((root / "runtime").c_str(), 0700);
    // A returning user: the start-up reads the keyring.
    std::ofstream(root / "config" / "com.brackwell.mossgate" / "config.json")
        << R"({"email": "nobus@example.com", "language": "en", "imapHost": "127.0.0.1", "imapPort": 9})";
    const PrivateDisplay display;
    for (const char* theme : {"", "gtk3"}) {
        const ProcessMark mark;
        const fs::path home = root / (std::string("home-") + theme);
        fs::create_directory(home);
        std::vector<std::string> env{"PATH=" + std::string(std::getenv("PATH")),
                                     "HOME=" + home.string(),
                                     "XDG_CONFIG_HOME=" + (root / "config").string(),
                                     "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                                     "DISPLAY=" + display.name(),
                                     "QT_QPA_PLATFORM=xcb",
                                     "MOSSGATE_REPORT_FIRST_FRAME=1",
                                     "MOSSGATE_QUIT_AFTER_FIRST_FRAME=1",
                                     mark.entry()};
        if (*theme) env.push_back(std::string("QT_QPA_PLATFORMTHEME=") + theme);
        for (const char* sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(sanitizer)) env.push_back(std::string(sanitizer) + "=" + value);
        Child app = startChild({MOSSGATE_APP_PATH}, env);
        const ChildResult r = finishChild(app, "", std::chrono::seconds(60));
        const std::string which = *theme ? theme : "Qt's own theme";
        EXPECT_FALSE(r.timedOut) << which;
        EXPECT_EQ(r.status, 0) << which << ": " << r.err;
        EXPECT_NE(r.err.find("first-frame"), std::string::npos) << which << ": " << r.err;
        EXPECT_EQ(mark.running(), "") << which << ": started and left running";
        EXPECT_FALSE(fs::exists(home / ".dbus")) << which << ": a bus was started over the display";
    }
    fs::remove_all(root);
}

}  // namespace
