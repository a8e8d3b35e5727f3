// The maintenance window on a large table: the time to open it (load and show) and to move to the
// last record, with a few other steps that must not depend on the number of records, and the
// process's peak memory.
//
//   bench_maintain [--records N] [--photo-bytes B] [--dir DATADIR] [--repeat R]
// Without --dir a temporary folder is filled with N records that all carry a photo (and removed
// afterwards). With --dir, a folder that already holds VURN.MDB is used as it is, so a second run
// measures without the generator's memory.
#include "recordeditor.h"
#include "measure.h"
#include "generate.h"
#include "appcontext.h"
#include "platform.h"
#include "schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Answers every message box with its first button and counts them: a benchmark must show none.
class QuietPlatform : public QtPlatform {
  public:
    int messages = 0;
    QString last;
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon, const QString&, QWidget*) override {
        ++messages;
        last = text;
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                                  : MsgAnswer::Ok;
    }
    QString OpenFileDialog(const QString&, const QString&, int, QWidget*) override { return QString(); }
    int ScreenWidth() override { return 1024; }
};

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

struct Stat {
    std::vector<double> v;
    double median() {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double max() { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int records = 100000, photoBytes = 20 * 1024, repeat = 5;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--records"))
            records = args[++i].toInt();
        else if (args[i] == QLatin1String("--photo-bytes"))
            photoBytes = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[++i];
        else if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[++i].toInt());
    }
    QTemporaryDir temp;
    if (dir.isEmpty()) dir = temp.path();
    QDir().mkpath(dir);
    const bool existing = QFileInfo::exists(Schema::DatabasePath(dir));
    if (!existing) {
        QElapsedTimer g;
        g.start();
        GenerateRecords(dir, records, 1.0, photoBytes);
        std::printf("generated %d records with photos of about %d bytes in %.1f s\n", records, photoBytes,
                    Ms(g) / 1000);
    } else {
        std::printf("using the existing database in %s\n", qPrintable(dir));
    }
    std::printf("database file: %.1f MB\n", QFileInfo(Schema::DatabasePath(dir)).size() / 1048576.0);
    const long peakBefore = PeakKb();

    AppContext ctx;
    ctx.setDataDir(QDir::cleanPath(dir));
    ctx.setUserInfo(AppContext::DefaultUnitName, AppContext::DefaultUserName);
    QuietPlatform quiet;
    setPlatform(&quiet);

    Stat open, last, first, next, prev, save, gotoText;
    QString position;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer t;
        t.start();
        RecordEditor* f = RecordEditor::Instance(ctx);
        f->show();
        QCoreApplication::processEvents();
        open.v.push_back(Ms(t));

        t.restart();
        f->Command[1]->click();
        last.v.push_back(Ms(t));
        position = f->Text2->text();

        t.restart();
        f->Command[2]->click();
        prev.v.push_back(Ms(t));
        t.restart();
        f->Command[3]->click();
        next.v.push_back(Ms(t));
        t.restart();
        f->Command[0]->click();
        first.v.push_back(Ms(t));

        // 确认修改 with a new name: the duplicate-name check runs over the whole table.
        f->Command2->click();
        f->Command[1]->click();
        f->Text1[0]->setText(QStringLiteral("基准测试%1").arg(r));
        t.restart();
        f->Command5->click();
        save.v.push_back(Ms(t));

        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (RecordEditor::IsLoaded()) RecordEditor::Unload();
    }
    setPlatform(nullptr);

    std::printf("records: %d, last record shown as \"%s\", messages shown: %d%s%s\n", records,
                qPrintable(position), quiet.messages, quiet.messages ? " - last: " : "",
                qPrintable(quiet.last));
    std::printf(
        "open the window (load + show):  first %.1f ms, median %.1f ms, max %.1f ms  (target < 300 ms)\n",
        open.v.front(), open.median(), open.max());
    std::printf(
        "move to the last record:       first %.2f ms, median %.2f ms, max %.2f ms  (target < 20 ms)\n",
        last.v.front(), last.median(), last.max());
    std::printf("previous / next / first:       median %.2f / %.2f / %.2f ms\n", prev.median(), next.median(),
                first.median());
    std::printf("save an edited record (name check over the table): median %.1f ms, max %.1f ms\n",
                save.median(), save.max());
    std::printf("peak memory: %.1f MB (before the window: %.1f MB)\n", PeakKb() / 1024.0,
                peakBefore / 1024.0);
    return 0;
}
