// Start-up of the program to the first paint of its main window, against a Qt Widgets hello-world
// (startup_hello, built beside this benchmark with the same Qt), both timed as fresh processes from
// exec to their exit right after the first paint (QUELVAR_EXIT_AFTER_FIRST_PAINT=1). Runs are
// interleaved (hello, program, [before]; the order turns every round), and each figure is the median
// of wall time and of the child's processor time (user + system, from wait4).
//
//   bench_startup [--pairs N] [--program PATH] [--before PATH] [--large DIR] [--records N]
//                 [--platform xcb|offscreen|both] [--verbose]
//
// --before PATH times a second build of the program (an older commit) in the same rounds, so the
// table shows before, after and hello-world side by side.
// Platforms: "xcb" on an Xvfb display this benchmark starts for itself (1920x1080, like a desktop;
// every run starts once the server is idle again), and "offscreen".
// Data folders: "new" is an empty folder for every run (the program creates its register);
// "N rec" a register of N generated records (every third with a photo); "large" the register in
// DIR/VURN.MDB (default /work/perfdata/d100k), which is never written: the program gets a folder of
// its own holding a link to it, so whatever start-up puts beside the register lands there, and the
// register's size and time are checked after every run. The 备份 folder the automatic copies make is
// removed after every run, so every run starts on a register changed since its last copy.
#include "generate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr double kFloor = 1.2;  // the program may take at most this many times the hello-world
constexpr int kTimeoutMs = 30000;

struct Run {
    bool ok = false;
    double wallMs = 0, cpuMs = 0;
};

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The environment of a child: ours with `set` replacing or adding variables.
std::vector<std::string> ChildEnv(const std::map<std::string, std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        if (!set.count(key)) env.push_back(kv);
    }
    for (const auto& [k, v] : set) env.push_back(k + '=' + v);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Runs argv with env as a fresh process and times it to its exit. A run that does not end in
// kTimeoutMs, or ends with a status other than 0, is a failure.
Run Time(std::vector<std::string> argv, std::vector<std::string> env, bool verbose) {
    Run r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!verbose) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> a = Pointers(argv), e = Pointers(env);
    const double start = NowMs();
    pid_t pid = -1;
    const int err = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", a[0], std::strerror(err));
        return r;
    }
    // Wait with a time limit where pidfds exist; a plain wait otherwise.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const int ready = poll(&p, 1, kTimeoutMs);
        close(pidfd);
        if (ready <= 0) {
            std::fprintf(stderr, "%s did not end within %d s: killed\n", a[0], kTimeoutMs / 1000);
            kill(pid, SIGKILL);
        }
    }
    int status = 0;
    rusage u{};
    while (wait4(pid, &status, 0, &u) < 0 && errno == EINTR) {
    }
    r.wallMs = NowMs() - start;
    r.cpuMs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok) std::fprintf(stderr, "%s failed (status %d)\n", a[0], status);
    return r;
}

// An Xvfb server of our own on a free display; stopped by the destructor.
class Xvfb {
  public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                         "-screen",       "0",          "1920x1080x24",
                                         "-nolisten",     "tcp"};
        std::vector<char*> a = Pointers(argv);
        const int err = posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (err != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ':' + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

    // Waits until the server has been idle for a few milliseconds (at most a second), so that a
    // run does not start while the server still tears down the windows of the run before it: that
    // work, done during the next run, adds the same time to the hello-world and the program and
    // makes their ratio look better than it is.
    void settle() const {
        if (pid_ <= 0) return;
        long long last = CpuNs(), idleSince = 0;
        for (int waited = 0; waited < 1000; waited += 2) {
            usleep(2000);
            const long long now = CpuNs();
            if (now != last) {
                last = now;
                idleSince = waited;
            } else if (waited - idleSince >= 8) {
                return;
            }
        }
    }

  private:
    // The server's processor time so far, in nanoseconds (-1 where the kernel does not say).
    long long CpuNs() const {
        const std::string path = "/proc/" + std::to_string(pid_) + "/schedstat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return -1;
        long long ns = -1;
        if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
        std::fclose(f);
        return ns;
    }

    pid_t pid_ = -1;
    std::string display_;
};

struct Sample {
    std::vector<double> wall, cpu;
    void add(const Run& r) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
    }
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double wallMedian() const { return Median(wall); }
    double cpuMedian() const { return Median(cpu); }
};

// A data folder for the program: how to prepare it before a run and tidy it after.
struct DataCase {
    QString name;
    QString dir;      // empty: a new empty folder for every run
    QString guarded;  // a register that must not change (checked after every run)
    qint64 size = 0, mtime = 0;
};

bool Unchanged(const DataCase& d) {
    if (d.guarded.isEmpty()) return true;
    const QFileInfo fi(d.guarded);
    return fi.size() == d.size && fi.lastModified().toMSecsSinceEpoch() == d.mtime &&
           !QFileInfo::exists(d.guarded + QStringLiteral("-journal"));
}
}  // namespace

int main(int argc, char** argv) {
    int pairs = 7, records = 1000;
    std::string program = QUELVAR_PROGRAM, hello = STARTUP_HELLO, before;
    QString large = QStringLiteral("/work/perfdata/d100k"), platforms = QStringLiteral("both");
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--pairs" && value)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program" && value)
            program = argv[++i];
        else if (a == "--before" && value)
            before = argv[++i];
        else if (a == "--large" && value)
            large = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--records" && value)
            records = std::max(1, std::atoi(argv[++i]));
        else if (a == "--platform" && value)
            platforms = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--verbose")
            verbose = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [--pairs N] [--program PATH] [--before PATH] [--large DIR] "
                         "[--records N] [--platform xcb|offscreen|both] [--verbose]\n");
            return 2;
        }
    }

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::vector<DataCase> cases;
    cases.push_back({QStringLiteral("new"), QString(), QString()});
    {
        DataCase small{QStringLiteral("%1 rec").arg(records), work.filePath(QStringLiteral("small")),
                       QString()};
        GenerateRecords(small.dir, records, 1.0 / 3);
        cases.push_back(small);
    }
    const QString largeDb = QDir(large).filePath(QStringLiteral("VURN.MDB"));
    if (QFileInfo(largeDb).isFile()) {
        DataCase big{QStringLiteral("large"), work.filePath(QStringLiteral("large")),
                     QFileInfo(largeDb).canonicalFilePath()};
        QDir().mkpath(big.dir);
        QFile::link(big.guarded, QDir(big.dir).filePath(QStringLiteral("VURN.MDB")));
        big.size = QFileInfo(big.guarded).size();
        big.mtime = QFileInfo(big.guarded).lastModified().toMSecsSinceEpoch();
        cases.push_back(big);
    } else {
        std::printf("(no register at %s: the large row is left out)\n", qPrintable(largeDb));
    }

    struct Platform {
        std::string name;
        std::map<std::string, std::string> env;
    };
    std::vector<Platform> runOn;
    Xvfb* xvfb = nullptr;
    if (platforms == QLatin1String("both") || platforms == QLatin1String("xcb")) {
        xvfb = new Xvfb;
        if (xvfb->display().empty())
            std::printf("(Xvfb could not be started: the xcb rows are left out)\n");
        else
            runOn.push_back({"xcb (Xvfb)", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb->display()}}});
    }
    if (platforms == QLatin1String("both") || platforms == QLatin1String("offscreen"))
        runOn.push_back({"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}});

    struct Row {
        std::string platform, data;
        Sample hello, program, before;
    };
    std::vector<Row> rows;
    int failures = 0;
    for (Platform& pl : runOn) {
        pl.env["QUELVAR_EXIT_AFTER_FIRST_PAINT"] = "1";
        const std::vector<std::string> env = ChildEnv(pl.env);
        const bool onXvfb = pl.env.count("DISPLAY") && xvfb;
        for (const DataCase& d : cases) {
            Row row{pl.name, d.name.toStdString(), {}, {}, {}};
            // What one run of a program on this data folder is.
            auto runProgram = [&](const std::string& path) {
                QString dir = d.dir;
                QTemporaryDir fresh(work.filePath(QStringLiteral("new-XXXXXX")));
                if (dir.isEmpty()) dir = fresh.path();
                if (onXvfb) xvfb->settle();
                const Run r = Time({path, "--data-dir", dir.toStdString()}, env, verbose);
                QDir(QDir(dir).filePath(QStringLiteral("备份"))).removeRecursively();
                if (!Unchanged(d)) {
                    std::fprintf(stderr, "the register %s changed: stopped\n", qPrintable(d.guarded));
                    std::exit(1);
                }
                return r;
            };
            std::vector<std::function<void(bool)>> runners;
            runners.push_back([&](bool keep) {
                if (onXvfb) xvfb->settle();
                const Run r = Time({hello}, env, verbose);
                failures += !r.ok;
                if (keep) row.hello.add(r);
            });
            runners.push_back([&](bool keep) {
                const Run r = runProgram(program);
                failures += !r.ok;
                if (keep) row.program.add(r);
            });
            if (!before.empty())
                runners.push_back([&](bool keep) {
                    const Run r = runProgram(before);
                    failures += !r.ok;
                    if (keep) row.before.add(r);
                });
            // One warm-up round (files in the page cache), then the timed rounds.
            for (auto& run : runners) run(false);
            for (int round = 0; round < pairs; ++round)
                for (size_t k = 0; k < runners.size(); ++k) runners[(k + round) % runners.size()](true);
            rows.push_back(row);
        }
    }
    delete xvfb;

    std::printf(
        "start-up to the first paint of the main window: medians of %d fresh processes each, "
        "interleaved; wall and CPU (user+sys of the child) in ms.\n"
        "The machine is shared by several processes: wall time is noisy, CPU time less so.\n\n",
        pairs);
    const bool withBefore = !before.empty();
    std::printf("%-11s %-9s %15s", "platform", "data", "hello wall/CPU");
    if (withBefore) std::printf(" %16s %11s", "before wall/CPU", "÷hello");
    std::printf(" %17s %11s  %s\n", "program wall/CPU", "÷hello", "floor");
    for (const Row& r : rows) {
        const double hw = r.hello.wallMedian(), hc = r.hello.cpuMedian();
        std::printf("%-11s %-9s %7.1f / %5.1f", r.platform.c_str(), r.data.c_str(), hw, hc);
        if (withBefore)
            std::printf(" %8.1f / %5.1f %5.2f/%4.2f", r.before.wallMedian(), r.before.cpuMedian(),
                        r.before.wallMedian() / hw, r.before.cpuMedian() / hc);
        const double pw = r.program.wallMedian(), pc = r.program.cpuMedian();
        std::printf(" %9.1f / %5.1f %5.2f/%4.2f  <= %.2f %s\n", pw, pc, pw / hw, pc / hc, kFloor,
                    pw / hw <= kFloor ? "met" : "NOT MET");
    }
    if (failures) std::printf("\n%d run(s) failed (see above)\n", failures);
    return failures ? 1 : 0;
}
