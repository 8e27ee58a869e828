// A convert killed before each of its changing system calls in turn, and the start that follows
// one killed the same way, through strace's fault injection: after the next start every name
// holds its old bytes or its whole new image, nothing the program made is left anywhere, and a
// file elsewhere is untouched. The kill points come from a clean traced run, not from a list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/exception.h"
#include "platform/ui/file_stream.h"
#include "samples/program_images.h"
#include "tests/common/expected_files.h"
#include "tests/common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadAll;

// What the program writes, in its order (the expected layout's samples), and what each name held
// before: the engraving shrinks (so a write in place is torn until it is cut) and the frame
// grows.
struct Written {
    std::string_view name;
    samples::ProgramImage (*image)() noexcept;
    std::size_t oldSize;
    char oldFill;
};
constexpr Written kWritten[] = {
    {expected::kSamples[0].name, expected::kImages[0], 20000, 'o'},
    {expected::kSamples[1].name, expected::kImages[1], 2000, 'p'},
};
static_assert(std::size(kWritten) == expected::kSamples.size(), "a sample without its old bytes");
constexpr std::string_view kWrittenNames[] = {kWritten[0].name, kWritten[1].name};

std::string NewBytes(const Written& file) {
    const samples::ProgramImage image = file.image();
    return {reinterpret_cast<const char*>(image.start), image.length};
}

std::string OldBytes(const Written& file) {
    return std::string(file.oldSize, file.oldFill);
}

// The lines that bound what a mode does in its trace: the calls between them are its own.
constexpr char kBegins[] = "window begins\n";
constexpr char kEnds[] = "window ends\n";

void Mark(const char* line) {
    (void)!write(STDOUT_FILENO, line, std::strlen(line));
}

// The modes of this program that the test runs as other processes.
constexpr char kConvert[] = "--convert";  // what the convert button writes, in its order
constexpr char kStart[] = "--start";      // what the program does first: the roll-back

int Convert() {
    Mark(kBegins);
    try {
        for (const Written& file : kWritten) {
            const samples::ProgramImage image = file.image();
            ui::FileStream stream{std::string(file.name)};
            stream.Write(image.start, image.length);
            stream.Close();
        }
    } catch (const ui::Exception& error) {
        std::printf("convert failed: %s\n", error.Message().c_str());
        return 1;
    }
    Mark(kEnds);
    return 0;
}

int Start() {
    Mark(kBegins);
    ui::RollBackInterruptedWrites(kWrittenNames);
    Mark(kEnds);
    return 0;
}

// One run of a program in `here`, with `state` as the user's state folder; its standard output
// and error go to `output`.
struct Ran {
    int status = -1;
    std::string output;
    bool Exited0() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    bool Killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
};

Ran RunIn(const fs::path& here, const fs::path& state, const fs::path& output,
          const std::vector<std::string>& command) {
    Ran ran;
    const pid_t child = fork();
    if (child < 0) return ran;
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0 ||
            chdir(here.c_str()) != 0)
            _exit(126);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        // The leak check of a sanitized build cannot run under ptrace.
        const char* sanitizer = getenv("ASAN_OPTIONS");
        const std::string options =
            (sanitizer != nullptr && *sanitizer ? std::string(sanitizer) + ":" : "") +
            "detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    waitpid(child, &ran.status, 0);
    ran.output = ReadAll(output);
    return ran;
}

// The N-th call of its name in the main thread, the one a kill stops on entry.
struct KillPoint {
    std::string call;
    int n = 0;
    std::string line;  // as the clean run's trace shows it
    std::string Name() const { return call + ":when=" + std::to_string(n); }
};

// Whether a traced call may change a file, a folder or what either is: the calls a kill before
// which must leave every name whole.
bool Changes(const std::string& call, const std::string& line) {
    static const std::set<std::string> kChanging = {
        "write",        "writev",    "pwrite64",        "pwritev",
        "pwritev2",     "fallocate", "ftruncate",       "truncate",
        "fsync",        "fdatasync", "sync_file_range", "syncfs",
        "rename",       "renameat",  "renameat2",       "unlink",
        "unlinkat",     "rmdir",     "mkdir",           "mkdirat",
        "link",         "linkat",    "symlink",         "symlinkat",
        "chmod",        "fchmod",    "fchmodat",        "chown",
        "fchown",       "lchown",    "fchownat",        "setxattr",
        "lsetxattr",    "fsetxattr", "removexattr",     "lremovexattr",
        "fremovexattr", "utimensat", "copy_file_range", "sendfile",
        "creat",        "msync",
    };
    if (kChanging.count(call) != 0) return true;
    if (call == "open" || call == "openat" || call == "openat2")
        return line.find("O_CREAT") != std::string::npos ||
               line.find("O_WRONLY") != std::string::npos ||
               line.find("O_RDWR") != std::string::npos ||
               line.find("O_TRUNC") != std::string::npos;
    return false;
}

// The changing calls the main thread of a clean run made between its marks, each numbered as
// strace numbers it for an injection: by name, counting every call of the thread from its start.
std::vector<KillPoint> KillPointsOf(const fs::path& trace, std::string& problem) {
    std::ifstream in(trace);
    std::vector<std::pair<std::string, std::string>> lines;  // pid, the rest
    std::string mainPid;
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string pid = line.substr(0, space), rest = line.substr(space + 1);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        // The marks are written by the main thread, whatever else the sanitizer runs.
        if (mainPid.empty() && rest.rfind("write(1, \"window begins", 0) == 0) mainPid = pid;
        lines.emplace_back(std::move(pid), std::move(rest));
    }
    std::vector<KillPoint> points;
    if (mainPid.empty()) {
        problem = "the trace has no begin mark";
        return points;
    }
    std::map<std::string, int> counted;
    bool inside = false, ended = false;
    for (const auto& [pid, rest] : lines) {
        // A call resumed was counted where it began; signals and exits are no calls.
        if (pid != mainPid || rest.rfind("<...", 0) == 0 || rest.rfind("---", 0) == 0 ||
            rest.rfind("+++", 0) == 0)
            continue;
        const std::size_t paren = rest.find('(');
        if (paren == std::string::npos) continue;
        const std::string call = rest.substr(0, paren);
        const int n = ++counted[call];
        if (rest.rfind("write(1, \"window begins", 0) == 0) {
            inside = true;
            continue;
        }
        if (rest.rfind("write(1, \"window ends", 0) == 0) {
            ended = true;
            break;
        }
        if (inside && Changes(call, rest)) points.push_back({call, n, rest});
    }
    if (!ended) problem = "the trace has no end mark";
    return points;
}

// What a name holds, told apart.
std::string Holds(const fs::path& path, const Written& file) {
    if (!fs::exists(fs::symlink_status(path))) return "nothing";
    const std::string bytes = ReadAll(path);
    if (bytes == OldBytes(file)) return "old";
    if (bytes == NewBytes(file)) return "new";
    std::size_t oldAt = 0, newAt = 0;
    const std::string old = OldBytes(file), fresh = NewBytes(file);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i < old.size() && bytes[i] == old[i]) ++oldAt;
        if (i < fresh.size() && bytes[i] == fresh[i]) ++newAt;
    }
    return "a mixture of " + std::to_string(bytes.size()) + " bytes (" + std::to_string(oldAt) +
           " as the old, " + std::to_string(newAt) + " as the new)";
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

std::string Listed(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "nothing" : text;
}

struct FileMark {
    std::string bytes;
    struct stat status {};
};

FileMark MarkOf(const fs::path& path) {
    FileMark mark;
    mark.bytes = ReadAll(path);
    stat(path.c_str(), &mark.status);
    return mark;
}

bool Same(const FileMark& a, const FileMark& b) {
    return a.bytes == b.bytes && a.status.st_ino == b.status.st_ino &&
           a.status.st_size == b.status.st_size && a.status.st_nlink == b.status.st_nlink &&
           a.status.st_mtim.tv_sec == b.status.st_mtim.tv_sec &&
           a.status.st_mtim.tv_nsec == b.status.st_mtim.tv_nsec;
}

// The ways a convert meets its files, and the start after a convert killed while a file was
// torn.
struct Way {
    const char* name;
    bool hardLinks;     // each name has a second one beside it: written in place
    bool sharedFolder;  // a folder others may write to: the journal goes to the state folder
    bool killTheStart;  // the kills fall in the start after a convert killed while torn
    int tornFrom = -1;  // for those, the way whose torn kill point sets them up
};

// A way's name as a folder's: letters and dashes.
std::string Slug(std::string_view name) {
    std::string slug;
    for (const char c : name) slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return slug;
}

// One run's folders: the program's folder, the state folder, a victim file beside them.
class RunFolder {
  public:
    RunFolder(const fs::path& root, const Way& way, int index)
        : base_(root / (Slug(way.name) + "-" + std::to_string(index))), way_(way) {
        fs::create_directories(Here());
        fs::create_directories(State());
        if (way.sharedFolder)
            fs::permissions(Here(), fs::perms::group_write, fs::perm_options::add);
        for (const Written& file : kWritten) {
            std::ofstream(Here() / file.name, std::ios::binary) << OldBytes(file);
            if (way.hardLinks) fs::create_hard_link(Here() / file.name, Here() / LinkOf(file));
        }
        std::ofstream(Victim(), std::ios::binary) << std::string(3000, 'v');
        victim_ = MarkOf(Victim());
    }

    fs::path Here() const { return base_ / "here"; }
    fs::path State() const { return base_ / "state"; }
    fs::path Victim() const { return base_ / "victim"; }
    fs::path Trace() const { return base_ / "trace"; }
    static std::string LinkOf(const Written& file) { return std::string(file.name) + "-link"; }

    Ran Run(const std::string& program, const char* mode, const std::string& name) const {
        return RunIn(Here(), State(), base_ / (name + ".out"), {program, mode});
    }
    Ran Traced(const std::string& program, const char* mode) const {
        return RunIn(Here(), State(), base_ / "traced.out",
                     {"strace", "-f", "-o", Trace().string(), program, mode});
    }
    Ran Killed(const std::string& program, const char* mode, const KillPoint& point,
               const std::string& name) const {
        return RunIn(Here(), State(), base_ / (name + ".out"),
                     {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + point.call, "-e",
                      "inject=" + point.call + ":signal=KILL:when=" + std::to_string(point.n),
                      program, mode});
    }

    // What is wrong with the folders once settled: every name old or new, its second name the
    // same file, the frame not new before the engraving, nothing else in the folder, no journal
    // in the state folder, the victim untouched. Empty when nothing is. With `newFiles`, the
    // new files of a replace killed before its rename (each a start of its name's image) are
    // put there instead: the next write of the name clears them.
    std::string Problems(std::vector<std::string>* newFiles = nullptr) const {
        std::string problems;
        std::set<std::string> wanted;
        std::vector<std::string> held;
        for (const Written& file : kWritten) {
            wanted.emplace(file.name);
            const std::string holds = Holds(Here() / file.name, file);
            held.push_back(holds);
            if (holds != "old" && holds != "new")
                problems += std::string(file.name) + " holds " + holds + "; ";
            if (!way_.hardLinks) continue;
            wanted.insert(LinkOf(file));
            std::error_code error;
            if (!fs::equivalent(Here() / file.name, Here() / LinkOf(file), error))
                problems += LinkOf(file) + " is no longer the same file; ";
        }
        if (held[0] == "old" && held[1] == "new") problems += "ramka is new but gravir old; ";
        std::set<std::string> names = NamesIn(Here());
        if (newFiles != nullptr) {
            for (const Written& file : kWritten) {
                const std::string prefix = "." + std::string(file.name) + ".qj~n~";
                for (auto it = names.begin(); it != names.end();) {
                    const std::string bytes = ReadAll(Here() / *it);
                    if (it->rfind(prefix, 0) == 0 && fs::is_regular_file(Here() / *it) &&
                        NewBytes(file).rfind(bytes, 0) == 0) {
                        newFiles->push_back(*it);
                        it = names.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
        if (names != wanted) problems += "the folder holds " + Listed(names) + "; ";
        const std::set<std::string> journals = NamesIn(State() / "qj-converter");
        if (!journals.empty()) problems += "the state folder holds " + Listed(journals) + "; ";
        if (!Same(MarkOf(Victim()), victim_)) problems += "the victim changed; ";
        return problems;
    }

    // What each name holds now, in the program's order ("old", "new" or what else).
    std::vector<std::string> Outcome() const {
        std::vector<std::string> outcome;
        for (const Written& file : kWritten) outcome.push_back(Holds(Here() / file.name, file));
        return outcome;
    }

    // Whether a name holds neither its old bytes nor its whole new image.
    bool AnyTorn() const {
        const std::vector<std::string> outcome = Outcome();
        return std::any_of(outcome.begin(), outcome.end(), [](const std::string& holds) {
            return holds != "old" && holds != "new";
        });
    }

    // Every name in the folder with its size, and the state folder's names.
    std::string Everything() const {
        std::string text;
        for (const std::string& name : NamesIn(Here())) {
            std::error_code error;
            const auto size = fs::file_size(Here() / name, error);
            text += name + " (" + (error ? std::string("?") : std::to_string(size)) + " bytes) ";
        }
        return text + "| state: " + Listed(NamesIn(State() / "qj-converter"));
    }

  private:
    fs::path base_;
    const Way& way_;
    FileMark victim_;
};

struct Tally {
    std::vector<KillPoint> points;
    int tornAfterKill = 0;     // kills after which a name held neither its old nor its new bytes
    int journalAfterKill = 0;  // kills that left a journal for the start
    int gravir[2] = {};        // old, new after the start
    int ramka[2] = {};
    int newFilesAfterStart = 0;  // kills whose new file was still there after the start
    std::vector<std::string> newFilesLeftBy;  // those kill points
    int faults = 0;
    std::optional<KillPoint> firstTorn;  // the first kill point that left a name torn
};

class KillPointsTest : public testing::Test {
  protected:
    testing_support::ScratchFolder folder_{"qj-kill-points"};
    const std::string program_ = fs::read_symlink("/proc/self/exe").string();
};

TEST_F(KillPointsTest,
       EveryChangingCallOfAConvertAndOfTheStartAfterOneKilledLeavesEachNameOldOrNew) {
    std::vector<Way> ways = {
        {"replaced beside", false, false, false},
        {"in place, journal beside", true, false, false},
        {"in place, journal in the state folder", true, true, false},
        {"the start restoring (journal beside)", true, false, true, 1},
        {"the start restoring (journal in the state folder)", true, true, true, 2},
    };
    std::vector<Tally> tallies(ways.size());
    for (std::size_t w = 0; w < ways.size(); ++w) {
        const Way& way = ways[w];
        Tally& tally = tallies[w];
        SCOPED_TRACE(way.name);
        const char* mode = way.killTheStart ? kStart : kConvert;
        // The convert killed while torn that a run of the start begins from.
        std::optional<KillPoint> torn;
        if (way.killTheStart) {
            torn = tallies[static_cast<std::size_t>(way.tornFrom)].firstTorn;
            ASSERT_TRUE(torn) << "no kill of " << ways[static_cast<std::size_t>(way.tornFrom)].name
                              << " left a name torn: the start had nothing to restore";
        }
        auto arrange = [&](const RunFolder& run) {
            if (!torn) return true;
            const Ran killed = run.Killed(program_, kConvert, *torn, "torn");
            EXPECT_TRUE(killed.Killed()) << torn->Name() << ": " << killed.output;
            EXPECT_TRUE(run.AnyTorn())
                << "the kill at " << torn->Name() << " left " << run.Everything();
            return killed.Killed() && run.AnyTorn();
        };

        // A clean traced run: where the kill points are, and that it does its work.
        {
            RunFolder clean(folder_.Path(), way, 0);
            ASSERT_TRUE(arrange(clean));
            const Ran ran = clean.Traced(program_, mode);
            ASSERT_TRUE(ran.Exited0()) << ran.status << ": " << ran.output;
            std::string problem;
            tally.points = KillPointsOf(clean.Trace(), problem);
            ASSERT_EQ(problem, "") << ran.output;
            EXPECT_EQ(clean.Problems(), "");
            const std::vector<std::string> outcome = clean.Outcome();
            if (way.killTheStart) {
                EXPECT_EQ(outcome, (std::vector<std::string>{"old", "old"})) << "nothing restored";
            } else {
                EXPECT_EQ(outcome, (std::vector<std::string>{"new", "new"}));
            }
        }
        ASSERT_FALSE(tally.points.empty()) << "the clean run made no changing call";

        int index = 0;
        for (const KillPoint& point : tally.points) {
            SCOPED_TRACE(point.Name() + ", " + point.line);
            RunFolder run(folder_.Path(), way, ++index);
            if (!arrange(run)) {
                ++tally.faults;
                continue;
            }
            const Ran killed = run.Killed(program_, mode, point, "killed");
            const bool began = killed.output.find("window begins") != std::string::npos;
            const bool ended = killed.output.find("window ends") != std::string::npos;
            EXPECT_TRUE(killed.Killed() && began && !ended)
                << "not killed at its point: status " << killed.status << ", " << killed.output;
            if (run.AnyTorn()) {
                ++tally.tornAfterKill;
                if (!tally.firstTorn) tally.firstTorn = point;
            }
            const std::set<std::string> left = NamesIn(run.Here());
            const bool journal = !NamesIn(run.State() / "qj-converter").empty() ||
                                 std::any_of(left.begin(), left.end(), [](const std::string& name) {
                                     return name.find(".qj~j~") != std::string::npos;
                                 });
            if (journal) ++tally.journalAfterKill;
            const std::string afterKill = run.Everything();

            const Ran started = run.Run(program_, kStart, "start");
            EXPECT_TRUE(started.Exited0()) << started.status << ": " << started.output;
            std::vector<std::string> newFiles;
            std::string problems = run.Problems(&newFiles);
            EXPECT_EQ(problems, "")
                << "after the kill: " << afterKill << "\nafter the start: " << run.Everything();
            const std::vector<std::string> outcome = run.Outcome();
            if (outcome[0] == "old" || outcome[0] == "new") ++tally.gravir[outcome[0] == "new"];
            if (outcome[1] == "old" || outcome[1] == "new") ++tally.ramka[outcome[1] == "new"];
            if (!newFiles.empty()) {
                ++tally.newFilesAfterStart;
                tally.newFilesLeftBy.push_back(point.Name());
            }

            // The next convert finds nothing in its way and leaves nothing behind.
            const Ran again = run.Run(program_, kConvert, "convert");
            EXPECT_TRUE(again.Exited0()) << again.status << ": " << again.output;
            const std::string afterConvert = run.Problems();
            EXPECT_EQ(afterConvert, "") << "after the next convert: " << run.Everything();
            EXPECT_EQ(run.Outcome(), (std::vector<std::string>{"new", "new"}))
                << "after the next convert";
            problems += afterConvert;
            if (!problems.empty()) ++tally.faults;
        }
    }

    std::printf(
        "| way | kill points | after the kill: torn / a journal | after the start: gravir old / "
        "new | ramka old / new | a new file left | faults |\n|---|---|---|---|---|---|---|\n");
    for (std::size_t w = 0; w < ways.size(); ++w) {
        const Tally& t = tallies[w];
        std::printf("| %s | %zu | %d / %d | %d / %d | %d / %d | %d | %d |\n", ways[w].name,
                    t.points.size(), t.tornAfterKill, t.journalAfterKill, t.gravir[0], t.gravir[1],
                    t.ramka[0], t.ramka[1], t.newFilesAfterStart, t.faults);
    }
    for (std::size_t w = 0; w < ways.size(); ++w) {
        std::string calls, newFiles;
        for (const KillPoint& point : tallies[w].points) calls += " " + point.Name();
        for (const std::string& point : tallies[w].newFilesLeftBy) newFiles += " " + point;
        std::printf("%s:%s\n", ways[w].name, calls.c_str());
        if (!newFiles.empty())
            std::printf("  a new file left after the start, cleared by the next convert:%s\n",
                        newFiles.c_str());
        if (ways[w].killTheStart && tallies[static_cast<std::size_t>(ways[w].tornFrom)].firstTorn)
            std::printf(
                "  set up by a convert killed at %s\n",
                tallies[static_cast<std::size_t>(ways[w].tornFrom)].firstTorn->Name().c_str());
    }
}

}  // namespace

// The processes the test kills are modes of this program rather than cases of its own.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kConvert) == 0) return Convert();
    if (argc == 2 && std::strcmp(argv[1], kStart) == 0) return Start();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
