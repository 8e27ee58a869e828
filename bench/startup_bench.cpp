// Measures, from outside, how long programs take from launch to their first paint and how much
// memory they reach at most, each against its bare baseline, over interleaved runs on the
// current X display.
//
//   startup-bench [--folders] RUNS LABEL PROGRAM BASELINE [LABEL PROGRAM BASELINE...]
//
// A program whose name ends in ".exe" runs under Wine, through the loader of its own processor
// ($QJ_BENCH_WINE64 or $QJ_BENCH_WINE32, default "wine"): that loader runs it in the very
// process it was started as, where one for the other processor hands it on to another process.
// Wine's prefix and settings come from the environment.
//
// Each program is launched once more before the counted runs, and that launch is not counted.
// Every program starts in a start folder of the benchmark's own, made in $TMPDIR (or /tmp) and
// removed at the end: an empty one; with --folders each program also runs in one holding 100,000
// empty files and in one holding 20 sparse files of 10 GB named like the journals a program
// leaves beside the files it writes, and the medians are given per kind of folder.
//
// First paint: the time from fork() to the first DAMAGE event on a window whose _NET_WM_PID is
// the launched process and that is more than a pixel wide and high (Wine maps a 1x1 window for
// a hidden owner window; a window manager's frame does not count, having no such property), that
// is to the first pixels the program put on a window of its own. Peak memory: the process's
// ru_maxrss from wait4(), after the window has been closed through WM_DELETE_WINDOW half a second
// after its first paint.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t interrupted = 0;

// Launches each program in turn, watches the X server for its first pixels, closes it and reports
// medians. main keeps one Watcher, whose constructor subscribes to new top-level windows and looks
// up the atoms that later calls share. Measure forks the program, puts a damage object on every
// window created meanwhile, picks the one that belongs to the child, then closes it and reaps the
// process. The samples go into vectors indexed like the program list. Times come from the
// monotonic clock, so setting the system time does not disturb them.
double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Sample {
    double firstPaintMs;
    // In kilobytes, as Linux reports ru_maxrss; main divides by 1024 for the table.
    long peakRssKb;
};

// How one program is started: its command line, run in a start folder.
struct Launch {
    std::vector<std::string> command;
    std::string folder;
};

// The PE machine of a Windows executable, or 0 when the file is not one.
unsigned PeMachine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char dos[64] = {};
    if (!file.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return 0;
    const std::uint32_t offset = dos[60] | dos[61] << 8 | dos[62] << 16 | dos[63] << 24;
    unsigned char header[6] = {};
    file.seekg(offset);
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::memcmp(header, "PE\0\0", 4) != 0)
        return 0;
    return header[4] | header[5] << 8;
}

// The command that starts `program`, or an empty one when it cannot be started.
std::vector<std::string> CommandFor(const std::string& program) {
    std::error_code error;
    const std::string path = std::filesystem::canonical(program, error).string();
    if (error) return {};
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".exe") != 0) return {path};
    const unsigned machine = PeMachine(path);
    const char* variable = machine == 0x8664  ? "QJ_BENCH_WINE64"
                           : machine == 0x14c ? "QJ_BENCH_WINE32"
                                              : nullptr;
    if (variable == nullptr) return {};
    const char* loader = std::getenv(variable);
    return {loader != nullptr && *loader != '\0' ? loader : "wine", path};
}

// The one connection the whole benchmark watches through.
class Watcher {
  public:
    Watcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) Die("cannot open the display");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) Die("the X server has no DAMAGE extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pid_ = Atom("_NET_WM_PID");
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
        xcb_flush(connection_);
    }
    ~Watcher() { xcb_disconnect(connection_); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    std::optional<Sample> Measure(const Launch& launch) {
        std::vector<char*> argv;
        for (const std::string& word : launch.command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const double start = NowMs();
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(launch.folder.c_str()) != 0) _exit(126);
            std::freopen("/dev/null", "w", stderr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        std::vector<xcb_damage_damage_t> damages;
        std::optional<double> painted;
        xcb_window_t window = XCB_WINDOW_NONE;
        while (!painted && NowMs() - start < 10000 && interrupted == 0) {
            xcb_generic_event_t* event = NextEvent(100);
            if (event == nullptr) continue;
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                xcb_damage_create(connection_, damage, created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                damages.push_back(damage);
                xcb_flush(connection_);
            } else if (type == damageEvent_) {
                const double at = NowMs();
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (PidOf(damaged->drawable) == child && damaged->geometry.width > 1 &&
                    damaged->geometry.height > 1) {
                    painted = at - start;
                    window = damaged->drawable;
                }
            }
            std::free(event);
        }
        for (xcb_damage_damage_t damage : damages) xcb_damage_destroy(connection_, damage);
        xcb_flush(connection_);

        if (painted) {
            usleep(500 * 1000);
            Close(window);
        }
        int status = 0;
        rusage usage{};
        const double deadline = NowMs() + 5000;
        while (wait4(child, &status, WNOHANG, &usage) == 0) {
            if (NowMs() > deadline || interrupted != 0) kill(child, SIGKILL);
            usleep(2000);
        }
        Drain();
        if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return Sample{*painted, usage.ru_maxrss};
    }

  private:
    [[noreturn]] static void Die(const char* why) {
        std::fprintf(stderr, "startup-bench: %s\n", why);
        std::exit(1);
    }

    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // A window that is gone or lacks the property yields -1, which never equals a child's pid.
    pid_t PidOf(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pid_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        pid_t pid = -1;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    // What the window manager sends when the user closes a window by its title bar.
    void Close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the message to the client that created the
        // window.
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // Waits once at most, so it may return null; the caller frees the event. The queue is looked
    // at before the socket because waiting for a reply may already have read events into it, and
    // poll would not see those.
    xcb_generic_event_t* NextEvent(int timeoutMs) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&fd, 1, timeoutMs);
        return xcb_poll_for_event(connection_);
    }

    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int damageEvent_ = 0;
    xcb_atom_t pid_ = XCB_ATOM_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};

// The start folders, under one temporary folder that goes with this object.
class StartFolders {
  public:
    struct Kind {
        std::string name;
        std::string path;
    };

    explicit StartFolders(bool allKinds) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qj-startup-bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        top_ = pattern;
        ok_ = Add("empty");
        if (!allKinds || !ok_) return;
        ok_ = Add("100000 files") && MakeFiles(kinds_.back().path) && Add("20 sparse 10 GB") &&
              MakeJournals(kinds_.back().path);
    }
    ~StartFolders() {
        std::error_code ignored;
        if (!top_.empty()) std::filesystem::remove_all(top_, ignored);
    }
    StartFolders(const StartFolders&) = delete;
    StartFolders& operator=(const StartFolders&) = delete;

    bool Ok() const { return ok_; }
    const std::vector<Kind>& Kinds() const { return kinds_; }

  private:
    bool Add(const char* name) {
        const std::string path = top_ + "/" + std::to_string(kinds_.size());
        if (mkdir(path.c_str(), 0755) != 0) return false;
        kinds_.push_back({name, path});
        return true;
    }

    static bool MakeFile(const std::string& path, off_t size) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool sized = size == 0 || ftruncate(fd, size) == 0;
        return close(fd) == 0 && sized;
    }

    static bool MakeFiles(const std::string& folder) {
        for (int i = 0; i < 100000; ++i)
            if (!MakeFile(folder + "/file" + std::to_string(i), 0)) return false;
        return true;
    }

    // The journals of a write in place as their names go: the fixed one of each sample file, and
    // the ones with a random ending.
    static bool MakeJournals(const std::string& folder) {
        constexpr off_t kSize = off_t{10} << 30;
        std::set<std::string> names{".gravir.qj~j~journal", ".ramka.qj~j~journal"};
        std::mt19937 random{std::random_device{}()};
        const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::uniform_int_distribution<int> pick(0, 35);
        while (names.size() < 20) {
            std::string name = ".gravir.qj~j~";
            for (int i = 0; i < 8; ++i) name += alphabet[pick(random)];
            names.insert(name);
        }
        for (const std::string& name : names)
            if (!MakeFile(folder + "/" + name, kSize)) return false;
        return true;
    }

    std::string top_;
    std::vector<Kind> kinds_;
    bool ok_ = false;
};

// Takes a copy, so sorting leaves the caller's samples in order, and needs at least one value. For
// 10, 20, 30, 40 the middle pair is at indexes 1 and 2, which gives 25; for 10, 20, 30 it is index
// 1, 20.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One program in one kind of start folder, and what its runs gave.
struct Series {
    std::size_t pair;
    bool baseline;
    std::size_t folder;
    Launch launch;
    std::vector<double> paint, rss;
};

int Usage(const char* self) {
    std::fprintf(stderr, "usage: %s [--folders] RUNS LABEL PROGRAM BASELINE...\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool folders = argc > 1 && std::strcmp(argv[1], "--folders") == 0;
    if (folders) ++first;
    if (argc - first < 4 || (argc - first - 1) % 3 != 0) return Usage(argv[0]);
    const int runs = std::atoi(argv[first]);
    if (runs < 1) return Usage(argv[0]);
    struct Pair {
        std::string label, program, baseline;
    };
    std::vector<Pair> pairs;
    for (int i = first + 1; i < argc; i += 3) pairs.push_back({argv[i], argv[i + 1], argv[i + 2]});

    signal(SIGINT, [](int) { interrupted = 1; });
    signal(SIGTERM, [](int) { interrupted = 1; });
    Watcher watcher;  // first: it ends the process when the display fails it
    const StartFolders start(folders);
    if (!start.Ok()) {
        std::fprintf(stderr, "startup-bench: cannot make the start folders\n");
        return 1;
    }
    std::vector<Series> series;
    for (std::size_t p = 0; p < pairs.size(); ++p)
        for (const bool baseline : {false, true}) {
            const std::string& program = baseline ? pairs[p].baseline : pairs[p].program;
            const std::vector<std::string> command = CommandFor(program);
            if (command.empty()) {
                std::fprintf(stderr, "startup-bench: cannot start %s\n", program.c_str());
                return 1;
            }
            for (std::size_t f = 0; f < start.Kinds().size(); ++f)
                series.push_back({p, baseline, f, {command, start.Kinds()[f].path}, {}, {}});
        }

    // Run -1 is not counted: it fills the file cache and starts what every later launch finds
    // running (Wine's desktop process among them).
    for (int run = -1; run < runs; ++run) {
        // Interleaved, and in turn first, so that drift in the machine's load falls on all alike.
        for (std::size_t k = 0; k < series.size(); ++k) {
            Series& one = series[(k + static_cast<std::size_t>(run + 1)) % series.size()];
            // The X server delays a connection that follows a disconnection closely.
            usleep(200 * 1000);
            const std::optional<Sample> sample = watcher.Measure(one.launch);
            if (interrupted != 0) return 1;
            if (!sample) {
                std::fprintf(stderr, "startup-bench: run %d of %s failed\n", run,
                             one.launch.command.back().c_str());
                return 1;
            }
            if (run < 0) continue;
            one.paint.push_back(sample->firstPaintMs);
            one.rss.push_back(static_cast<double>(sample->peakRssKb) / 1024.0);
        }
    }

    const auto name = [](const std::string& path) {
        return path.substr(path.find_last_of('/') + 1);
    };
    std::printf("%d interleaved runs each; medians\n", runs);
    for (std::size_t f = 0; f < start.Kinds().size(); ++f) {
        std::printf("\nstart folder: %s\n", start.Kinds()[f].name.c_str());
        std::printf("%-40s %16s %14s\n", "program", "first paint ms", "peak RSS MB");
        for (const Series& one : series)
            if (one.folder == f)
                std::printf(
                    "%-40s %16.1f %14.1f\n",
                    (pairs[one.pair].label + ": " + name(one.launch.command.back())).c_str(),
                    Median(one.paint), Median(one.rss));
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const Series* program = nullptr;
            const Series* baseline = nullptr;
            for (const Series& one : series)
                if (one.pair == p && one.folder == f) (one.baseline ? baseline : program) = &one;
            std::printf("ratio %s: first paint %.2fx, peak RSS %.2fx\n", pairs[p].label.c_str(),
                        Median(program->paint) / Median(baseline->paint),
                        Median(program->rss) / Median(baseline->rss));
        }
    }
    return 0;
}
