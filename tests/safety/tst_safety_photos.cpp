// Picture files offered as photos through 输照片: a decompression bomb, a truncated JPEG, an empty
// file, text named .jpg, a 200 MB file, a FIFO, a folder and a missing file are each refused with a
// clear message naming the file, nothing is chosen, and the database is not touched (also not by a
// following 确认修改). A real picture is accepted and stored byte for byte. The time and memory
// figures are in bench/safety (bench_photos).
#include "badpictures.h"
#include "fake_platform.h"
#include "recordeditor.h"
#include "schema.h"
#include "windowpaths.h"
#include "writepaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

class TstSafetyPhotos : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void offeredFile_data();
    void offeredFile();
    void cleanup() { WindowPaths::UnloadWindows(); }

  private:
    QTemporaryDir pictures_;
    QList<BadPictures::Entry> entries_;
};

void TstSafetyPhotos::initTestCase() { entries_ = BadPictures::Make(pictures_.path()); }

void TstSafetyPhotos::offeredFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("good");
    for (const auto& e : BadPictures::Make(pictures_.path()))
        QTest::newRow(qPrintable(e.tag)) << e.path << e.good;
}

void TstSafetyPhotos::offeredFile() {
    QFETCH(QString, path);
    QFETCH(bool, good);
    QTemporaryDir data;
    WritePaths::MakeBase(data.path());
    const QString db = Schema::DatabasePath(data.path());
    FakePlatform fp;
    WindowPaths::PrepareState(data.path());
    RecordEditor* w = RecordEditor::Instance(WindowPaths::Context());
    w->toggleLock();
    QVERIFY(fp.messages.isEmpty());
    const QByteArray before = WritePaths::FileBytes(db);

    // A reader that opened a FIFO would wait for a writer for ever: a watchdog plays that writer
    // after a few seconds and tells whether it had to.
    std::atomic<bool> done{false}, fired{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        fired = true;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    fp.files.enqueue(path);
    w->choosePhoto();
    done = true;
    watchdog.join();
    QVERIFY2(!fired, "choosing the file blocked");

    if (good) {
        QVERIFY2(fp.messages.isEmpty(), qPrintable(fp.texts().join('\n')));
        QCOMPARE(w->PhotoChosen(), 1);
        w->saveRecord();
        QVERIFY2(fp.messages.isEmpty(), qPrintable(fp.texts().join('\n')));
        sqlite3* h = nullptr;
        sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT 成果照片 FROM 科研成果 ORDER BY rowid LIMIT 1", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const QByteArray stored(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(h);
        QVERIFY(stored == WritePaths::FileBytes(path));
        return;
    }
    QCOMPARE(fp.messages.size(), 1);
    const ShownMessage m = fp.messages.first();
    qInfo("%s", qPrintable(m.text));
    QCOMPARE(m.icon, MsgIcon::Critical);
    QCOMPARE(m.title, RecordEditor::Caption);
    QVERIFY2(m.text.contains(QFileInfo(path).fileName()), qPrintable(m.text));
    QCOMPARE(w->PhotoChosen(), 0);
    QVERIFY2(WritePaths::FileBytes(db) == before, "refusing a picture must not touch the database");
    // A save afterwards writes the boxes but no photo.
    w->saveRecord();
    QVERIFY2(fp.messages.size() == 1, qPrintable(fp.texts().join('\n')));
    const WritePaths::FileState fs = WritePaths::ReadFile(db);
    QCOMPARE(fs.records.at(0).photoSeq.value_or(-1), 0);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstSafetyPhotos t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safety_photos.moc"
