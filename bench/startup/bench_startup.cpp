// Start-up timer of the host: under a private Xvfb, launches quorvel several
// times and measures, for each run, the time from launch until its window
// titled "Quorvel" is mapped (the window shows at the application's first
// frame), the CPU time the process has used by then and by a few seconds
// later (when the start-up's background work is done), the time from asking
// the window to close until the process has ended, and the run's peak
// resident memory. Prints every run and the medians. A bare Qt window
// (bench_bare_window) is measured the same way in the same run, each of its
// launches right after one of quorvel's, and the ratio of the two medians is
// printed (the goal: at most 1.5), with the median of the ratios of each pair.
//
// The programs inherit the environment: to measure with speech, point
// SPEECHD_ADDRESS at a speech-dispatcher of your own.
//
//   bench_startup [runs] [path/to/quorvel] [settle ms, default 3000]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, int stdoutFd)
{
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                          [&](const std::string &x) { return x.substr(0, x.find('=')) == name; });
        if (!replaced)
            envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char *> envp;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    std::vector<char *> argv;
    for (auto &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

struct Xvfb {
    pid_t pid = -1;
    std::string display;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, {},
                    fds[1]);
        close(fds[1]);
        if (pid <= 0)
            return false;
        std::string out;
        char buf[64];
        ssize_t n;
        while (out.find('\n') == std::string::npos && (n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        if (out.empty())
            return false;
        display = ":" + out.substr(0, out.find('\n'));
        return true;
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

std::string windowTitle(xcb_connection_t *c, xcb_window_t w)
{
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string title;
    if (reply && reply->format == 8)
        title.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return title;
}

// Waits for a MapNotify of a top-level window titled "Quorvel".
std::optional<xcb_window_t> waitForMappedWindow(xcb_connection_t *c, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            std::optional<xcb_window_t> mapped;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (windowTitle(c, map->window) == "Quorvel")
                    mapped = map->window;
            }
            free(event);
            if (mapped)
                return mapped;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(c))
            return std::nullopt;
        poll(&pfd, 1, static_cast<int>(left));
    }
}

void requestClose(xcb_connection_t *c, xcb_window_t w)
{
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = internAtom(c, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(c, "WM_DELETE_WINDOW");
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

// CPU time (user + system, all threads) the live process has used so far.
double cpuMsOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The fields after the command name (which may hold spaces) in brackets.
    const char *p = std::strrchr(buf, ')');
    if (!p)
        return -1;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const std::string host = argc > 2 ? argv[2] : QUORVEL_BENCH_HOST_EXE;
    const int settleMs = argc > 3 ? std::max(0, atoi(argv[3])) : 3000;

    Xvfb xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "Cannot start Xvfb\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(xvfb.display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "Cannot connect to %s\n", xvfb.display.c_str());
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const int devnull = open("/dev/null", O_WRONLY);
    const std::vector<std::string> env = {
        "QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.display,
        // No session bus: nothing gets auto-launched, and no portal lookups.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvel-bench-bus",
    };

    struct Timing {
        std::vector<double> mapMs, rssMiB, cpuAtMapMs, cpuSettledMs, exitMs;
    };
    // Launches `exe` once (run 0 is the warm-up, not counted) and adds its
    // figures to `t`; false on a failure.
    auto measure = [&](const std::string &exe, const char *label, int i, Timing &t) -> bool {
        const auto t0 = Clock::now();
        const pid_t pid = spawn({exe}, env, devnull);
        if (pid <= 0) {
            std::fprintf(stderr, "Cannot start %s\n", exe.c_str());
            return false;
        }
        const auto window = waitForMappedWindow(c, 30000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const double cpuAtMap = cpuMsOf(pid);
        double cpuSettled = cpuAtMap;
        if (window && settleMs > 0) {
            usleep(static_cast<useconds_t>(settleMs) * 1000);
            cpuSettled = cpuMsOf(pid);
        }
        const auto closeAt = Clock::now();
        if (window)
            requestClose(c, *window);
        else
            kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double exitAfter = std::chrono::duration<double, std::milli>(Clock::now() - closeAt).count();
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!window || !clean) {
            std::fprintf(stderr, "%s run %d: %s\n", label, i, window ? "did not exit with 0 after closing" : "no window within 30 s");
            return false;
        }
        const double rss = usage.ru_maxrss / 1024.0;
        std::printf("%s %s %2d: window mapped after %7.1f ms, CPU %6.0f ms by then and %6.0f ms %d ms later, "
                    "ended %6.1f ms after the close, peak RSS %6.1f MiB\n",
                    label, i == 0 ? "warm-up" : "run    ", i, ms, cpuAtMap, cpuSettled, settleMs, exitAfter, rss);
        if (i > 0) {
            t.mapMs.push_back(ms);
            t.rssMiB.push_back(rss);
            t.cpuAtMapMs.push_back(cpuAtMap);
            t.cpuSettledMs.push_back(cpuSettled);
            t.exitMs.push_back(exitAfter);
        }
        return true;
    };

    std::printf("host: %s\nbaseline: %s\ndisplay: %s (Xvfb), runs: %d each after one warm-up run\n", host.c_str(),
                QUORVEL_BENCH_BARE_EXE, xvfb.display.c_str(), runs);
    // The two programs take turns, so that a change in the machine's load
    // during the series weighs on both alike.
    Timing appTiming, bareTiming;
    for (int i = 0; i <= runs; ++i) {
        if (!measure(host, "quorvel", i, appTiming) || !measure(QUORVEL_BENCH_BARE_EXE, "bare   ", i, bareTiming))
            return 1;
    }
    const Timing *app = &appTiming, *bare = &bareTiming;
    const std::vector<double> &mapMs = app->mapMs, &rssMiB = app->rssMiB;
    std::printf("median time to mapped window: %.1f ms (min %.1f, max %.1f)\n", median(mapMs),
                *std::min_element(mapMs.begin(), mapMs.end()), *std::max_element(mapMs.begin(), mapMs.end()));
    std::printf("peak RSS: median %.1f MiB, max %.1f MiB\n", median(rssMiB),
                *std::max_element(rssMiB.begin(), rssMiB.end()));
    std::printf("CPU: median %.0f ms by the mapped window, %.0f ms %d ms later; bare window %.0f ms and %.0f ms\n",
                median(app->cpuAtMapMs), median(app->cpuSettledMs), settleMs, median(bare->cpuAtMapMs), median(bare->cpuSettledMs));
    std::printf("ended after the close: median %.1f ms, max %.1f ms (goal: within 200 ms); bare window median %.1f ms\n",
                median(app->exitMs), *std::max_element(app->exitMs.begin(), app->exitMs.end()), median(bare->exitMs));
    std::printf("bare Qt window: median %.1f ms, peak RSS median %.1f MiB\n", median(bare->mapMs), median(bare->rssMiB));
    std::printf("ratio to the bare window: %.2f (goal: at most 1.5)\n", median(mapMs) / median(bare->mapMs));
    std::vector<double> pairRatios;
    for (size_t i = 0; i < mapMs.size(); ++i)
        pairRatios.push_back(mapMs[i] / bare->mapMs[i]);
    std::printf("ratio of each run to the bare window's run after it: median %.2f (min %.2f, max %.2f)\n",
                median(pairRatios), *std::min_element(pairRatios.begin(), pairRatios.end()),
                *std::max_element(pairRatios.begin(), pairRatios.end()));
    xcb_disconnect(c);
    return 0;
}
