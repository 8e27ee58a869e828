// Measures, from outside, how long programs take from launch to their first paint and how much
// memory they reach at most, over interleaved runs on the current X display.
//
//   startup-bench RUNS PROGRAM...
//
// First paint: the time from fork() to the first DAMAGE event on a window whose _NET_WM_PID is
// the launched process, that is to the first pixels the program put on a window of its own (the
// window manager's frame does not count). Peak memory: the process's ru_maxrss from wait4(),
// after the window has been closed through WM_DELETE_WINDOW half a second after its first paint.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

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
        // The server assigns an extension's event numbers at run time, so the code to compare with
        // is its base plus the notify offset.
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        // The DAMAGE protocol wants the version negotiated before any other request of the
        // extension; the reply itself is not needed, only freed.
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        // On the root window this reports the creation of its direct children, that is top-level
        // windows, and not of the widgets inside them.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pid_ = Atom("_NET_WM_PID");
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
        xcb_flush(connection_);
    }
    ~Watcher() { xcb_disconnect(connection_); }

    // Gives nothing when no paint is seen within ten seconds, or when the program ends by a signal
    // or with a nonzero status. The program must be a path, because execl does not search PATH.
    std::optional<Sample> Measure(const char* program) {
        const double start = NowMs();
        const pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stderr);
            execl(program, program, static_cast<char*>(nullptr));
            // _exit skips the exit handlers and stdio buffers copied from the parent, which exit
            // would run and flush a second time.
            _exit(127);
        }
        std::vector<xcb_damage_damage_t> damages;
        std::optional<double> painted;
        xcb_window_t window = XCB_WINDOW_NONE;
        while (!painted && NowMs() - start < 10000) {
            xcb_generic_event_t* event = NextEvent(100);
            if (event == nullptr) continue;
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing types.
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                // At this level the server reports when the damaged region stops being empty. The
                // region is never subtracted here, so each window gives one event at most.
                xcb_damage_create(connection_, damage, created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                damages.push_back(damage);
                // Polling for events does not flush, so without this the request could wait in the
                // buffer while the window paints.
                xcb_flush(connection_);
            } else if (type == damageEvent_) {
                // Taken before PidOf, whose round trip to the server would otherwise be added to
                // the result.
                const double at = NowMs();
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (PidOf(damaged->drawable) == child) {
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
        // A program still running after five seconds is killed, and the loop goes on until wait4
        // has reaped it. Having ended by a signal, it then counts as a failed run.
        const double deadline = NowMs() + 5000;
        while (wait4(child, &status, WNOHANG, &usage) == 0) {
            if (NowMs() > deadline) kill(child, SIGKILL);
            usleep(2000);
        }
        // Events left over from this run, X errors among them, are thrown away so that the next
        // run does not have to read through them.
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

// Takes a copy, so sorting leaves the caller's samples in order, and needs at least one value. For
// 10, 20, 30, 40 the middle pair is at indexes 1 and 2, which gives 25; for 10, 20, 30 it is index
// 1, 20.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::vector<const char*> programs(argv + 2, argv + argc);
    std::vector<std::vector<double>> paint(programs.size()), rss(programs.size());
    Watcher watcher;
    for (int run = 0; run < runs; ++run) {
        // Interleaved, and in turn first, so that drift in the machine's load falls on all alike.
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // With three programs, run 0 measures 0, 1, 2 and run 1 measures 1, 2, 0.
            const std::size_t i = (k + static_cast<std::size_t>(run)) % programs.size();
            // The X server delays a connection that follows a disconnection closely.
            usleep(200 * 1000);
            const std::optional<Sample> sample = watcher.Measure(programs[i]);
            if (!sample) {
                std::fprintf(stderr, "startup-bench: run %d of %s failed\n", run, programs[i]);
                // One failed run ends the benchmark, so medians are never taken over lists of
                // unequal length.
                return 1;
            }
            paint[i].push_back(sample->firstPaintMs);
            rss[i].push_back(static_cast<double>(sample->peakRssKb) / 1024.0);
        }
    }
    const auto name = [&](std::size_t i) {
        const std::string path = programs[i];
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
        // kept.
        return path.substr(path.find_last_of('/') + 1);
    };
    std::printf("%d interleaved runs each; medians\n", runs);
    std::printf("%-40s %16s %14s\n", "program", "first paint ms", "peak RSS MB");
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::printf("%-40s %16.1f %14.1f\n", name(i).c_str(), Median(paint[i]), Median(rss[i]));
    // The first program is always the numerator: 2.00x means it took twice as much as the other.
    // These are ratios of medians, and a single program prints none.
    for (std::size_t i = 1; i < programs.size(); ++i)
        std::printf("ratio %s / %s: first paint %.2fx, peak RSS %.2fx\n", name(0).c_str(),
                    name(i).c_str(), Median(paint[0]) / Median(paint[i]),
                    Median(rss[0]) / Median(rss[i]));
    return 0;
}
