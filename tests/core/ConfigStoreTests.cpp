/*
 * Tests how ConfigStore reads and writes config.json, the ISO 8601 helpers it relies on, and how
 * the store's folder is found from the environment. Each fixture test gets a fresh mkdtemp folder
 * and an emptied shared LogBuffer, then checks file bytes, modes, folder listings and the "app"
 * log lines together. Load never throws: any file it cannot decode gives the whole
 * AppConfig::empty() and one error line. Save goes through the lock file .config.json.lock, throws
 * std::system_error and keeps the old file when it fails, and first moves an undecodable file
 * aside under the next free backup name.
 */
#include "core/AtomicFile.hpp"
#include "core/ConfigStore.hpp"
#include "core/ISO8601.hpp"
#include "core/LogBuffer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

using namespace mossgate;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// The exact text load logs when it falls back to defaults; unreadableLines matches this text
// together with category "app" and level error, so a change to any of the three drops every count
// to zero.
constexpr const char* kUnreadable = "Config file unreadable; using defaults";

// Counts the fallback lines in the process-wide log; tests clear the buffer before each load, so
// the count belongs to that load alone.
std::size_t unreadableLines() {
    std::size_t n = 0;
    for (const LogEntry& e : LogBuffer::shared().snapshot())
        if (e.message == kUnreadable && e.category == "app" && e.level == LogLevel::error) ++n;
    return n;
}

// Collects the messages of "app" notices, which is where a save reports the backup it kept, in the
// order they were logged.
std::vector<std::string> noticeLines() {
    std::vector<std::string> lines;
    for (const LogEntry& e : LogBuffer::shared().snapshot())
        if (e.category == "app" && e.level == LogLevel::notice) lines.push_back(e.message);
    return lines;
}

using Names = std::vector<std::string>;

// The entries of a folder, sorted.
Names names(const fs::path& dir) {
    Names out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
    // Sorted because directory_iterator's order is unspecified, so a listing can be compared with
    // a Names literal.
    std::sort(out.begin(), out.end());
    return out;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type, so a result
    // compares directly with 0600; on a failed stat the EXPECT records it and the zeroed struct
    // gives 0.
    return st.st_mode & 07777;
}

std::string readText(const fs::path& p) {
    // Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, std::string_view bytes) {
    // Binary and truncating so the file holds exactly these bytes; an empty view leaves an empty
    // file, which some cases need.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class ConfigStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "mossgate-config.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the writable tmpl.data() ends up holding the
        // name of the folder it created.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // The log buffer is shared by the whole process, so without this a test would also see
        // lines logged by earlier tests.
        LogBuffer::shared().clear();
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights on the root again before removing it; both calls report
        // through ec, so teardown never throws.
        fs::permissions(root_, fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

}  // namespace

TEST_F(ConfigStoreTest, MissingFileGivesDefaultsSilently) {
    // A folder that does not exist: load gives the defaults with no log line at all, unlike a file
    // that exists but cannot be decoded.
    ConfigStore store(root_ / "absent");
    EXPECT_EQ(store.configURL(), root_ / "absent" / "config.json");
    EXPECT_EQ(store.load(), AppConfig::empty());
    EXPECT_TRUE(LogBuffer::shared().snapshot().empty());
}

TEST_F(ConfigStoreTest, DecodesMembersOrFallsBackToTheCompleteDefaults) {
    AppConfig emailOnly;
    emailOnly.email = "a@icloud.com";
    AppConfig readWrite;
    readWrite.safety.readOnly = false;
    AppConfig port50;
    port50.imapPort = 50;
    AppConfig dated;
    // 09:15 UTC; the case below stores it as 18:15+09:00, so load must apply the offset to reach
    // the same instant.
    dated.lastConnectionTestDate = sys_days{2026y / January / 31} + 9h + 15min;
    dated.lastConnectionTestSuccess = false;
    dated.language = AppLanguage::japanese;
    AppConfig nulls;  // null members read as absent

    // A case with a value must decode to exactly that with no error line; a case without one must
    // give the complete defaults and one error line, never a mix of decoded members and defaults.
    // An unknown member is ignored while an unknown language code fails the whole file; numbers
    // must be whole (50.0 and 5e1 read as 50, 50.5 does not) and inside 64 bits (2^63 and 1e19
    // fail); numbers and booleans never stand in for each other.
    struct Case {
        std::string file;
        std::optional<AppConfig> expected;  // none: defaults and the log line
    } cases[] = {
        {"", std::nullopt},
        {"[]", std::nullopt},
        {"\"text\"", std::nullopt},
        {"not json", std::nullopt},
        {R"({"email":"a@icloud.com"})", emailOnly},
        {R"({"email":"a@icloud.com","futureKey":{"x":[1,2]}})", emailOnly},
        {R"({"email":"a@icloud.com","language":"fr"})", std::nullopt},
        {R"({"safety":{"readOnly":false}})", readWrite},
        {R"({"safety":{"maxFetch":"50"}})", std::nullopt},
        {R"({"safety":{"readOnly":0}})", std::nullopt},
        {R"({"safety":[]})", std::nullopt},
        {R"({"imapPort":"993"})", std::nullopt},
        {R"({"imapPort":50.0})", port50},
        {R"({"imapPort":5e1})", port50},
        {R"({"imapPort":50.5})", std::nullopt},
        {R"({"imapPort":9223372036854775808})", std::nullopt},
        {R"({"imapPort":1e19})", std::nullopt},
        {R"({"imapPort":true})", std::nullopt},
        {R"({"email":7})", std::nullopt},
        {R"({"lastConnectionTestSuccess":1})", std::nullopt},
        {R"({"language":"ja","lastConnectionTestDate":"2026-01-31T18:15:00+09:00","lastConnectionTestSuccess":false})",
         dated},
        {R"({"lastConnectionTestDate":"2026-01-31"})", std::nullopt},
        {R"({"lastConnectionTestDate":1769850900})", std::nullopt},
        {R"({"email":null,"safety":null,"language":null,"lastConnectionTestDate":null,"lastConnectionTestSuccess":null})",
         nulls},
        {"{\"email\":\"a\xFF\"}", std::nullopt},
        {R"({"email":"a"} trailing)", std::nullopt},
        {std::string(100000, '[') + std::string(100000, ']'), std::nullopt},
        {R"({"x":)" + std::string(5000, '{'), std::nullopt},
    };
    ConfigStore store(root_);
    for (const auto& c : cases) {
        // Cleared per case so that unreadableLines counts this one load.
        LogBuffer::shared().clear();
        writeText(store.configURL(), c.file);
        const AppConfig loaded = store.load();
        // Only the first 80 bytes label a failure, so the 200,000-byte nesting case does not flood
        // the output.
        const std::string label = c.file.substr(0, 80);
        if (c.expected) {
            EXPECT_EQ(loaded, *c.expected) << label;
            EXPECT_EQ(unreadableLines(), 0u) << label;
        } else {
            EXPECT_EQ(loaded, AppConfig::empty()) << label;
            EXPECT_EQ(unreadableLines(), 1u) << label;
        }
    }
}

TEST_F(ConfigStoreTest, WritesSortedPrettyJSONWithOptionalMembersOnlyWhenSet) {
    ConfigStore store(root_);
    // The defaults written out: keys sorted at every level, " : " separators, two-space indents
    // and a final newline; language and the two last-connection members are left out while they
    // are unset.
    store.save(AppConfig::empty());
    EXPECT_EQ(readText(store.configURL()), R"({
  "email" : "",
  "httpPort" : 8765,
  "imapHost" : "imap.mail.me.com",
  "imapPort" : 993,
  "safety" : {
    "allowCopyMoveFallback" : false,
    "allowMarkRead" : true,
    "allowMove" : true,
    "allowTrash" : false,
    "blockAuthCodeBodies" : true,
    "maxBodyChars" : 4000,
    "maxFetch" : 50,
    "maxMessagesPerCall" : 20,
    "readOnly" : true
  }
}
)");

    AppConfig config;
    config.email = "q\"uo\\te\n\x01/é@icloud.com";
    config.language = AppLanguage::english;
    config.lastConnectionTestDate = sys_days{2026y / January / 31} + 9h + 15min;
    config.lastConnectionTestSuccess = true;
    store.save(config);
    const std::string text = readText(store.configURL());
    EXPECT_NE(text.find(R"("email" : "q\"uo\\te\n\u0001/é@icloud.com",)"), std::string::npos) << text;
    // The optional members, once set, sit in sorted order between imapPort and safety, and the
    // date is written in UTC with a Z suffix.
    EXPECT_NE(text.find(R"("imapPort" : 993,
  "language" : "en",
  "lastConnectionTestDate" : "2026-01-31T09:15:00Z",
  "lastConnectionTestSuccess" : true,
  "safety" : {)"),
              std::string::npos)
        << text;
}

// Every member survives a save and a load except the date, which is stored in whole seconds:
// 23:59:58.987 comes back as 23:59:58, cut off rather than rounded up.
TEST_F(ConfigStoreTest, RoundTripDropsOnlyTheSubSecondPart) {
    AppConfig config;
    config.email = "someone@icloud.com";
    config.imapHost = "imap.example.test";
    config.imapPort = 1993;
    config.httpPort = 9000;
    config.safety = {false, 7, true, false, false, 12000, 3, false, true};
    config.lastConnectionTestSuccess = false;
    config.language = AppLanguage::japanese;
    const auto whole = sys_days{2031y / March / 9} + 23h + 59min + 58s;
    config.lastConnectionTestDate = whole + 987ms;

    ConfigStore store(root_);
    store.save(config);
    AppConfig expected = config;
    expected.lastConnectionTestDate = whole;
    EXPECT_EQ(store.load(), expected);

    // An absent optional stays absent, and an unknown member is dropped on the next save.
    writeText(store.configURL(), R"({"email":"x@icloud.com","lastConnectionTestSuccess":null,"legacy":true})");
    // Loading reads the null as absent and ignores "legacy"; saving writes only the members
    // AppConfig has, so neither name is in the new text.
    store.save(store.load());
    const std::string text = readText(store.configURL());
    EXPECT_EQ(text.find("lastConnectionTestSuccess"), std::string::npos);
    EXPECT_EQ(text.find("legacy"), std::string::npos);
}

TEST_F(ConfigStoreTest, NewFoldersAre0700ExistingOnesKeepTheirModeAndTheFileIs0600) {
    fs::create_directories(root_ / "existing");
    fs::permissions(root_ / "existing", fs::perms(0755));
    const fs::path dir = root_ / "existing" / "a" / "b";
    // With umask 022 a plain mkdir would give 0755, so 0700 on "a" and "b" shows save sets each
    // new folder's mode itself; the mask is restored at once so that later tests do not inherit
    // it.
    const mode_t oldMask = ::umask(022);
    ConfigStore(dir).save(AppConfig::empty());
    ::umask(oldMask);
    EXPECT_EQ(modeOf(root_ / "existing"), 0755u);
    EXPECT_EQ(modeOf(root_ / "existing" / "a"), 0700u);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir / "config.json"), 0600u);

    // A replaced file is 0600 again even if someone widened it.
    fs::permissions(dir / "config.json", fs::perms(0644));
    ConfigStore(dir).save(AppConfig::empty());
    EXPECT_EQ(modeOf(dir / "config.json"), 0600u);
    // The lock file stays after a save, and it is the only entry besides config.json, so the
    // temporary written before the replacement is gone.
    EXPECT_EQ(names(dir), (Names{".config.json.lock", "config.json"})) << "no temporary file left";
}

TEST_F(ConfigStoreTest, FailedWriteKeepsTheOldFileAndThrows) {
    ConfigStore store(root_);
    AppConfig old;
    old.email = "old@icloud.com";
    store.save(old);
    const std::string before = readText(store.configURL());

    // A file size limit makes the write itself fail, even for root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    // 16 bytes is less than the pretty JSON of any config, so the first write that crosses it
    // fails.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    AppConfig next;
    next.email = "new@icloud.com";
    EXPECT_THROW(store.save(next), std::system_error);
    // Restored before any other check, so that the reads below and later tests are not limited.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    // The failed save left the old file's bytes, its decoded value and the folder listing as they
    // were.
    EXPECT_EQ(readText(store.configURL()), before);
    EXPECT_EQ(store.load(), old);
    EXPECT_EQ(names(root_), (Names{".config.json.lock", "config.json"})) << "no temporary file left";

    // A text that cannot be encoded fails before anything is written.
    next.email = "bad\xFF@icloud.com";
    // Invalid UTF-8 in the email cannot be encoded, and the file still holds the bytes it had
    // before.
    EXPECT_THROW(store.save(next), std::system_error);
    EXPECT_EQ(readText(store.configURL()), before);
}

TEST_F(ConfigStoreTest, FolderThatCannotBeCreatedIsThrown) {
    writeText(root_ / "plain-file", "x");
    try {
        // The parent is a regular file, so creating the folder fails with ENOTDIR, and save passes
        // that errno on as the exception's code.
        ConfigStore(root_ / "plain-file" / "sub").save(AppConfig::empty());
        FAIL() << "save succeeded";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::not_a_directory);
    }
}

// A hand edit with one wrong type used to be replaced by the next save, and the user's settings
// were gone without a word.
TEST_F(ConfigStoreTest, KeepsAnUndecodableFileBesideItBeforeTheFirstSave) {
    ConfigStore store(root_);
    const fs::path backup = root_ / "config.json.invalid";
    // imapPort is a string here, so load falls back to the defaults while the user's email sits in
    // the file.
    const std::string handEdited = R"({"email":"me@icloud.com","imapPort":"993"})";
    writeText(store.configURL(), handEdited);
    fs::permissions(store.configURL(), fs::perms(0640));
    EXPECT_EQ(store.load(), AppConfig::empty());

    AppConfig typedAgain;
    typedAgain.email = "me@icloud.com";
    store.save(typedAgain);
    EXPECT_EQ(readText(backup), handEdited);
    EXPECT_EQ(modeOf(backup), 0640u);  // the very file, as it was
    EXPECT_EQ(store.load(), typedAgain);
    EXPECT_EQ(modeOf(store.configURL()), 0600u);
    // One notice names the backup; the error line from the load above is an error, so noticeLines
    // does not count it.
    EXPECT_EQ(noticeLines(),
              std::vector<std::string>{"Config file unreadable; kept as config.json.invalid before saving"});

    // Once the file decodes again, saves keep no copy and log nothing.
    LogBuffer::shared().clear();
    // The file now decodes, so this save keeps no copy, and the backup from the first save keeps
    // its bytes.
    store.save(AppConfig::empty());
    EXPECT_EQ(readText(backup), handEdited);
    EXPECT_TRUE(noticeLines().empty());
    EXPECT_EQ(names(root_), (Names{".config.json.lock", "config.json", "config.json.invalid"}))
        << "no temporary file left";

    // Oversized and empty files count as undecodable too.
    int next = 1;
    // An empty file and one of 2 << 20 = 2,097,152 spaces plus "{}" each get a backup;
    // config.json.invalid is already taken, so they go to .1 and .2, and the size shows each holds
    // the whole file.
    for (const std::string& bytes : {std::string(), std::string(2 << 20, ' ') + "{}"}) {
        writeText(store.configURL(), bytes);
        store.save(typedAgain);
        EXPECT_EQ(fs::file_size(root_ / ("config.json.invalid." + std::to_string(next++))), bytes.size());
    }
}

// Each broken edit used to overwrite the backup of the one before, and a folder holding the
// backup's name made every later save fail.
TEST_F(ConfigStoreTest, EachBackupTakesTheNextFreeName) {
    // Names in taken are made before the first save: a trailing '/' makes a folder, with a "kept"
    // folder inside so it is not empty, and other names become files. Backups then fill
    // config.json.invalid, .1, .2 and so on, skipping any name a file or folder holds, leave every
    // taken entry as it was, and each gives one notice naming it, in order.
    struct Case {
        const char* name;
        std::vector<std::string> edits;                            // broken files, each followed by a save
        Names taken;                                               // names that are there before the first save
        std::vector<std::pair<std::string, std::string>> backups;  // name, bytes
    } cases[] = {
        {"later edits",
         {"{oops", "[1]", R"({"imapPort":"993"})"},
         {},
         {{"config.json.invalid", "{oops"},
          {"config.json.invalid.1", "[1]"},
          {"config.json.invalid.2", R"({"imapPort":"993"})"}}},
        {"a folder and an older backup hold the first names",
         {"{oops"},
         {"config.json.invalid/", "config.json.invalid.1"},
         {{"config.json.invalid.2", "{oops"}}},
    };
    AppConfig config;
    config.email = "me@icloud.com";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root_ / c.name;
        fs::create_directories(dir);
        for (const std::string& taken : c.taken) {
            if (taken.back() == '/') {
                fs::create_directories(dir / taken / "kept");
            } else {
                writeText(dir / taken, "an older backup");
            }
        }
        ConfigStore store(dir);
        // Cleared after the setup, so the notices compare exactly with the ones built from
        // backups.
        LogBuffer::shared().clear();
        for (const std::string& edit : c.edits) {
            writeText(store.configURL(), edit);
            ASSERT_NO_THROW(store.save(config));
            // After each save the file decodes again, so the next broken edit is what the next
            // backup holds.
            EXPECT_EQ(store.load(), config);
        }
        std::vector<std::string> notices;
        for (const auto& [name, bytes] : c.backups) {
            EXPECT_EQ(readText(dir / name), bytes) << name;
            notices.push_back("Config file unreadable; kept as " + name + " before saving");
        }
        EXPECT_EQ(noticeLines(), notices);
        for (const std::string& taken : c.taken) {
            if (taken.back() == '/') {
                EXPECT_TRUE(fs::is_directory(dir / taken / "kept")) << taken;
            } else {
                EXPECT_EQ(readText(dir / taken), "an older backup") << taken;
            }
        }
    }
}

// Two first saves over a broken file used to race: each read it, then linked config.json aside,
// so the later one could keep the earlier one's fresh file as the backup, and the user's was gone.
TEST_F(ConfigStoreTest, RacingFirstSavesKeepTheUsersOwnFile) {
    ConfigStore store(root_);
    const std::string handEdited = R"({"email":"me@icloud.com","imapPort":"993"})";
    AppConfig fromApp, fromHelper;
    fromApp.email = "me@icloud.com";
    fromHelper.lastConnectionTestSuccess = true;
    // The race depends on how the two threads interleave, so many trials raise the chance of
    // hitting the harmful order.
    constexpr int trials = 300;
    int lost = 0, extra = 0;
    std::atomic<int> failed = 0;
    for (int trial = 0; trial < trials; ++trial) {
        // Everything goes, lock file and backups included, so each trial starts from the broken
        // file alone.
        for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
        writeText(store.configURL(), handEdited);
        std::atomic<int> ready = 0;
        // Each thread counts itself in and spins until both have, so the two saves start as close
        // together as the scheduler allows.
        const auto writer = [&](const AppConfig& config) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            try {
                store.save(config);
            } catch (const std::exception&) {
                ++failed;
            }
        };
        std::thread app(writer, std::cref(fromApp)), helper(writer, std::cref(fromHelper));
        app.join();
        helper.join();
        if (readText(root_ / "config.json.invalid") != handEdited) ++lost;
        // The second save finds the first one's fresh file, which decodes, so it must keep
        // nothing, and only .invalid exists.
        if (fs::exists(root_ / "config.json.invalid.1")) ++extra;  // only the user's file is kept
        const AppConfig loaded = store.load();
        EXPECT_TRUE(loaded == fromApp || loaded == fromHelper);
    }
    EXPECT_EQ(lost, 0) << "trials whose backup is not the user's file, of " << trials;
    EXPECT_EQ(extra, 0) << "trials with a second backup, of " << trials;
    EXPECT_EQ(failed, 0) << "saves that failed";
}

// The lock that every save takes: a save waits while another holder has it, and a wait that runs
// out is an error naming the lock file.
TEST_F(ConfigStoreTest, ASaveWaitsForTheLockOfAnotherWriter) {
    ConfigStore store(root_);
    store.save(AppConfig::empty());
    const fs::path lockFile = root_ / ".config.json.lock";
    const int other = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // flock locks belong to the open file description, so this second open blocks save's lock even
    // inside the same process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    try {
        // With a 50 ms wait the lock gives up and throws a system_error whose message holds the
        // lock file's path.
        AtomicFile::ExclusiveLock impatient(lockFile, 50ms);
        ADD_FAILURE() << "locked twice";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(lockFile.string()), std::string::npos) << e.what();
    }
    AppConfig next;
    next.email = "waited@icloud.com";
    auto saving = std::async(std::launch::async, [&] { store.save(next); });
    // The save must still be waiting after 300 ms, and the load returning the old config meanwhile
    // shows load does not wait for the lock.
    EXPECT_EQ(saving.wait_for(300ms), std::future_status::timeout) << "saved while another writer held the lock";
    EXPECT_EQ(store.load(), AppConfig::empty());
    ::close(other);
    // Closing the other descriptor released the lock; get waits for the save to finish and
    // rethrows anything it threw.
    saving.get();
    EXPECT_EQ(store.load(), next);
}

// A config.json that is a folder, or a link to one, used to be renamed aside and replaced by a
// file; a FIFO or a socket likewise. Whatever is not a regular file is left alone.
TEST_F(ConfigStoreTest, SavingOverSomethingThatIsNoRegularFileFailsAndLeavesItAlone) {
    // For each kind of entry at config.json save throws a system_error naming config.json, "not a
    // regular file", and for a link the path it leads to; afterwards lstat shows the same inode
    // and mode, the folder gains only the lock file, the linked-to folder and its notes are
    // untouched, and load gives the defaults. The FIFO link is relative, so it resolves from the
    // case's folder to root_/elsewhere/fifo.
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere / "folder");
    writeText(elsewhere / "folder" / "notes.txt", "mine");
    ASSERT_EQ(::mkfifo((elsewhere / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // puts it at config.json
        fs::path shown;                             // the path the error names besides config.json
    } cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p / "sub"); }, {}},
        {"link to a folder", [&](const fs::path& p) { fs::create_symlink(elsewhere / "folder", p); },
         elsewhere / "folder"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, {}},
        {"link to a FIFO", [&](const fs::path& p) { fs::create_symlink("../elsewhere/fifo", p); }, elsewhere / "fifo"},
        {"socket",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Binding creates the socket file at the path, and it stays there after the
             // descriptor is closed.
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root_ / c.name;
        fs::create_directories(dir);
        ConfigStore store(dir);
        c.make(store.configURL());
        struct stat before {};
        // lstat, not stat, so a link is compared as the link itself and not as what it leads to.
        ASSERT_EQ(::lstat(store.configURL().c_str(), &before), 0);
        const Names namesBefore = names(dir), elsewhereBefore = names(elsewhere);

        try {
            store.save(AppConfig::empty());
            ADD_FAILURE() << "save succeeded";
        } catch (const std::system_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(store.configURL().string()), std::string::npos) << what;
            EXPECT_NE(what.find("not a regular file"), std::string::npos) << what;
            if (!c.shown.empty()) {
                EXPECT_NE(what.find(c.shown.string()), std::string::npos) << what;
            }
        }
        struct stat after {};
        ASSERT_EQ(::lstat(store.configURL().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        Names expected = namesBefore;
        if (std::find(expected.begin(), expected.end(), ".config.json.lock") == expected.end())
            expected.insert(expected.begin(), ".config.json.lock");
        EXPECT_EQ(names(dir), expected) << "nothing renamed or written";
        EXPECT_EQ(names(elsewhere), elsewhereBefore);
        EXPECT_EQ(readText(elsewhere / "folder" / "notes.txt"), "mine");
        EXPECT_EQ(store.load(), AppConfig::empty());
    }
}

// A FIFO named config.json used to hang every load, so every tool call, on its open.
TEST_F(ConfigStoreTest, AConfigFileThatIsNoRegularFileCountsAsUndecodable) {
    ConfigStore store(root_);
    ASSERT_EQ(::mkfifo(store.configURL().c_str(), 0600), 0);
    // Run on another thread with a 5 s wait, since opening a FIFO for reading blocks until a
    // writer opens it.
    auto loaded = std::async(std::launch::async, [&] { return store.load(); });
    if (loaded.wait_for(5s) != std::future_status::ready) {
        // Release the blocked reader so that the test can end.
        const int fd = ::open(store.configURL().c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "load blocked on a FIFO";
    }
    EXPECT_EQ(loaded.get(), AppConfig::empty());
    EXPECT_EQ(unreadableLines(), 1u);

    // A save leaves it alone (see SavingOverSomethingThatIsNoRegularFileFailsAndLeavesItAlone).
    EXPECT_THROW(store.save(AppConfig::empty()), std::system_error);
    struct stat st {};
    ASSERT_EQ(::lstat(store.configURL().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A config.json that links elsewhere (a dotfiles folder) used to be replaced by a plain file.
TEST_F(ConfigStoreTest, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    // Each case puts a link at config.json and saves through it: the link keeps its text, the file
    // it ends at gets the new config with mode 0600, and a backup of an undecodable target goes
    // beside the target as broken.json.invalid, not beside the link. The dotfiles folder gains one
    // entry when the target did not exist and one for a backup, and nothing else.
    const fs::path dotfiles = root_ / "dotfiles", dir = root_ / "config";
    fs::create_directories(dotfiles);
    fs::create_directories(dir);
    ConfigStore store(dir);
    AppConfig config;
    config.email = "linked@icloud.com";

    struct Case {
        const char* name;
        fs::path link;       // what config.json holds
        fs::path target;     // the file it ends at
        std::string before;  // the target's bytes; none when it does not exist
        bool keepsBackup;
    } cases[] = {
        {"relative link", "../dotfiles/mossgate.json", dotfiles / "mossgate.json", R"({"email":"old@icloud.com"})",
         false},
        {"absolute link to an undecodable file", dotfiles / "broken.json", dotfiles / "broken.json", "{oops", true},
        {"link to a link", "../dotfiles/hop.json", dotfiles / "end.json", R"({})", false},
        {"dangling link", dotfiles / "absent.json", dotfiles / "absent.json", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(store.configURL());
        fs::create_symlink(c.link, store.configURL());
        // The link-to-a-link case adds hop.json leading on to end.json, so the save must follow
        // two links to reach the file it writes.
        if (c.target.filename() == "end.json") {
            fs::remove(dotfiles / "hop.json");
            fs::create_symlink("end.json", dotfiles / "hop.json");
        }
        // The dangling case writes nothing, so its target does not exist until the save makes it.
        if (!c.before.empty()) writeText(c.target, c.before);
        const auto entriesBefore = std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator());

        store.save(config);
        EXPECT_TRUE(fs::is_symlink(store.configURL()));
        EXPECT_EQ(fs::read_symlink(store.configURL()), c.link);
        EXPECT_EQ(store.load(), config);
        // Decoding the target's own bytes shows the config landed in the final file, not in
        // hop.json or in a file beside the link.
        EXPECT_EQ(ConfigStore::decode(readText(c.target)), config);
        EXPECT_EQ(modeOf(c.target), 0600u);
        EXPECT_EQ(fs::exists(dotfiles / (c.target.filename().string() + ".invalid")), c.keepsBackup);
        const auto added = (c.before.empty() ? 1 : 0) + (c.keepsBackup ? 1 : 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), entriesBefore + added)
            << "no temporary file left";
        EXPECT_EQ(names(dir), (Names{".config.json.lock", "config.json"}));
    }
}

TEST_F(ConfigStoreTest, ReaderNeverSeesAPartialFile) {
    ConfigStore store(root_);
    AppConfig a, b;
    // An email of 20,000 characters makes one form of the file far larger than the other, so a
    // reader that caught a half-written file would decode neither.
    a.email = std::string(20000, 'a') + "@icloud.com";
    b.email = "b@icloud.com";
    store.save(a);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // 200 saves alternate between the two, while the loop below loads as fast as it can; every
        // load must give one whole config and none may log the fallback line.
        for (int i = 0; i < 200; ++i) store.save(i % 2 ? a : b);
        done = true;
    });
    int reads = 0;
    while (!done) {
        const AppConfig loaded = store.load();
        EXPECT_TRUE(loaded == a || loaded == b);
        ++reads;
    }
    writer.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(unreadableLines(), 0u);
}

TEST(ConfigStoreDirectory, FollowsXDGConfigHomeElseHome) {
    const char* savedXDG = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied because the pointers getenv returns need not stay valid after setenv or unsetenv
    // changes the variable.
    const std::string xdg = savedXDG ? savedXDG : "", home = savedHome ? savedHome : "";

    setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(ConfigStore::defaultDirectory(), fs::path("/xdg/config/com.brackwell.mossgate"));
    // A relative XDG_CONFIG_HOME is passed over for $HOME/.config, just as an unset one would be.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ConfigStore::defaultDirectory(), fs::path("/home/someone/.config/com.brackwell.mossgate"));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    // With neither variable set the result is still an absolute path ending in .config and the
    // store's folder name.
    const fs::path fromPasswd = ConfigStore::defaultDirectory();
    EXPECT_TRUE(fromPasswd.is_absolute());
    EXPECT_EQ(fromPasswd.filename(), "com.brackwell.mossgate");
    EXPECT_EQ(fromPasswd.parent_path().filename(), ".config");

    // Puts back the variables as they were, unsetting any that were not there before.
    savedXDG ? setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

// What a client must pass for the helper to find the store's file: nothing for the default folder,
// however it is spelt or linked (a relative XDG_CONFIG_HOME comes to the default too), the folder
// itself for any other: the one that opening the path reaches, where ".." after a link leads from
// the link's target, not from the link.
TEST(ConfigStoreDirectory, TellsClientsOnlyAFolderOtherThanTheDefault) {
    const char* savedXDG = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXDG ? savedXDG : "", home = savedHome ? savedHome : "";
    std::string tmpl = (fs::temp_directory_path() / "mossgate-confighome.XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    // Through no link of its own, so that only the links below are followed.
    const fs::path root = fs::canonical(tmpl);
    fs::create_directories(root / "home" / ".config");
    fs::create_directory_symlink(root / "home" / ".config", root / "linked-config");
    // home/link leads to other/target: home/link/.. is "other", not "home".
    fs::create_directories(root / "other" / "target");
    fs::create_directories(root / "other" / "cfg");
    fs::create_directories(root / "home" / "cfg");
    fs::create_directory_symlink(root / "other" / "target", root / "home" / "link");
    fs::create_directory_symlink(root / "other" / "cfg", root / "cfg-link");
    setenv("HOME", (root / "home").c_str(), 1);

    struct Case {
        std::optional<std::string> xdgConfigHome;  // none: unset
        std::optional<fs::path> passed;
    };
    // Beyond the rule in the comment above: a trailing '/' is dropped, so "/srv/settings/" passes
    // "/srv/settings"; folders that do not exist, such as /srv/settings and other/not-yet, still
    // get an answer; and cfg-link is passed as the link itself rather than as other/cfg.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {(root / "home" / ".config").string(), std::nullopt},
        {(root / "home" / ".config").string() + "/", std::nullopt},
        {(root / "home" / "." / ".config").string(), std::nullopt},
        {(root / "linked-config").string(), std::nullopt},
        {"relative/config", std::nullopt},
        {"", std::nullopt},
        {"/srv/settings", fs::path("/srv/settings")},
        {"/srv/settings/", fs::path("/srv/settings")},
        {(root / "elsewhere").string(), root / "elsewhere"},
        {(root / "home" / "link" / ".." / "cfg").string(), root / "other" / "cfg"},
        {(root / "home" / "link" / ".." / "not-yet").string(), root / "other" / "not-yet"},
        // Spelt as ~/.config, but it is another folder.
        {(root / "home" / "link" / ".." / ".config").string(), root / "other" / ".config"},
        // A link to the folder names it as well as the folder itself does.
        {(root / "cfg-link").string(), root / "cfg-link"},
    };
    for (const Case& c : cases) {
        c.xdgConfigHome ? setenv("XDG_CONFIG_HOME", c.xdgConfigHome->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        // The store is built after the variable is set in each case, so every case is read from
        // the environment as it stands then.
        EXPECT_EQ(ConfigStore().configHomeForClients(), c.passed) << c.xdgConfigHome.value_or("(unset)");
    }
    // A folder that no XDG_CONFIG_HOME names.
    EXPECT_EQ(ConfigStore("/srv/mossgate-settings").configHomeForClients(), std::nullopt);
    EXPECT_EQ(ConfigStore("relative/com.brackwell.mossgate").configHomeForClients(), std::nullopt);

    fs::remove_all(root);
    savedXDG ? setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST(ISO8601, WritesUTCWholeSecondsAndReadsWithAZone) {
    const auto t = sys_days{2026y / January / 31} + 9h + 15min;
    // Written in UTC whole seconds, flooring toward the earlier second even before 1970:
    // 23:59:59.500 on 1969-12-31 gives 23:59:59, not 1970-01-01T00:00:00Z.
    EXPECT_EQ(formatISO8601(t + 999ms), "2026-01-31T09:15:00Z");
    EXPECT_EQ(formatISO8601(sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59Z");

    // Reading needs seconds and a zone of Z or ±HH:MM, and subtracts the offset: 04:45 at -04:30
    // is 04:45 + 4:30 = 09:15 UTC. Fractions, a space for the T, +0100, impossible dates and
    // times, and instants past the clock's range all give nullopt.
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> expected;
    } cases[] = {
        {"2026-01-31T09:15:00Z", t},
        {"2026-01-31T10:15:00+01:00", t},
        {"2026-01-31T04:45:00-04:30", t},
        {"2024-02-29T00:00:00Z", sys_days{2024y / February / 29}},
        {"2026-01-31T09:15Z", std::nullopt},
        {"2026-01-31T09:15:00", std::nullopt},
        {"2026-01-31T09:15:00.5Z", std::nullopt},
        {"2026-01-31 09:15:00Z", std::nullopt},
        {"2026-01-31T09:15:00+0100", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-01-31T24:00:00Z", std::nullopt},
        {"2026-01-31T09:60:00Z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt},  // beyond what the clock holds
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseISO8601(c.text), c.expected) << c.text;
}

// Search days used to pass through the nanosecond clock, which ends in 2262 and wraps round.
TEST(ISO8601, ReadsCalendarDaysAndWholeSecondInstantsOfEveryFourDigitYear) {
    // Days allow one or two digits for month and day but exactly four for the year, with no sign,
    // no trailing text and no time; year 0000 is accepted.
    struct DayCase {
        const char* text;
        std::optional<sys_days> expected;
    } days[] = {
        {"2024-05-01", sys_days{2024y / May / 1}},
        {"2024-5-1", sys_days{2024y / May / 1}},
        {"9999-12-31", sys_days{9999y / December / 31}},
        {"1012-08-01", sys_days{1012y / August / 1}},
        {"0000-01-01", sys_days{0y / January / 1}},
        {"2024-02-29", sys_days{2024y / February / 29}},
        {"2025-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-05-001", std::nullopt},
        {"02024-05-01", std::nullopt},
        {"+024-05-01", std::nullopt},
        {"2024-05-01 ", std::nullopt},
        {"2024-05-01T00:00:00Z", std::nullopt},
        {"2024-05", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : days) EXPECT_EQ(parseCalendarDay(c.text), c.expected) << c.text;

    struct InstantCase {
        const char* text;
        std::optional<sys_seconds> expected;
    } instants[] = {
        {"9999-12-31T23:59:59Z", sys_days{9999y / December / 31} + 23h + 59min + 59s},
        {"0000-01-01T00:00:00+00:01", sys_days{0y / January / 1} - 1min},
        {"1012-08-01T09:00:00+09:00", sys_days{1012y / August / 1}},
        {"9999-12-31T23:59:59", std::nullopt},
    };
    for (const auto& c : instants) EXPECT_EQ(parseISO8601Seconds(c.text), c.expected) << c.text;
    // The clock-sized reading still refuses what the clock cannot hold.
    EXPECT_EQ(parseISO8601("9999-12-31T23:59:59Z"), std::nullopt);
    // A day in 2262 that the clock-sized reading still accepts, beside the year 9999 it refuses.
    EXPECT_EQ(parseISO8601("2262-04-11T00:00:00Z"), system_clock::time_point(sys_days{2262y / April / 11}));
}
