// The yardstick of the start-up benchmark: the smallest Qt Widgets program that shows Chinese text,
// built with the same Qt and run on the same platform plugin as the program. It shows its window the
// way the program shows its main window (maximized). With QUELVAR_EXIT_AFTER_FIRST_PAINT=1 it ends
// right after its first paint, exactly as the program does, so both are timed the same way.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
class ExitAfterFirstPaint : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !armed_) {
            armed_ = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                ::_exit(0);
            });
        }
        return false;
    }

  private:
    bool armed_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("你好，世界"));
    label.setAlignment(Qt::AlignCenter);
    if (qEnvironmentVariableIntValue("QUELVAR_EXIT_AFTER_FIRST_PAINT") == 1)
        label.installEventFilter(new ExitAfterFirstPaint(&label));
    label.showMaximized();
    return app.exec();
}
