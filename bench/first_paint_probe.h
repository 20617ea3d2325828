#pragma once
// Ends the process right after the first paint of a top-level window, printing the monotonic clock's reading at
// that moment in nanoseconds, so that the program that started it can tell how long the way to the first paint was.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

class FirstPaintProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      painted_ = true;
      // Queued, so that it runs once the paint and the flush that follows it are done.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            _exit(0);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool painted_ = false;
};
