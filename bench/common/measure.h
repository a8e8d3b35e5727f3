// What the benchmarks measure with: peak memory, processor time, the first paint of a widget.
#pragma once

#include <QEvent>
#include <QObject>

#include <sys/resource.h>

// Peak resident memory of this process so far, in KB (ru_maxrss).
inline long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Processor time of this process (user + system), in ms: less disturbed by other busy processes
// than wall time.
inline double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Notes the first paint of a widget it filters (install it with installEventFilter).
class PaintWatch : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};
