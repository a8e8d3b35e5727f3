// The maintenance window's state without its widgets: lock, add, save, delete while adding, and
// the photo chosen for the record on screen.
#include "recordeditorpresenter.h"

#include <QtTest>

Q_DECLARE_METATYPE(EditorState)

class TestRecordEditorState : public QObject {
    Q_OBJECT

    // A step of the window, as the window drives the presenter.
    static bool Apply(RecordEditorPresenter& p, const QString& step) {
        if (step == QLatin1String("lock")) return p.toggleLock();
        if (step == QLatin1String("add")) return p.startAdding();
        if (step == QLatin1String("leave")) return p.abandonAdding();  // move, go to, delete, close
        if (step == QLatin1String("save")) {
            p.beginSavingNew();
            return true;
        }
        if (step == QLatin1String("fail")) {
            p.beginSavingNew();
            p.newRecordNotSaved();
            return true;
        }
        qFatal("unknown step");
    }

  private slots:
    void startsLocked() {
        RecordEditorPresenter p;
        QCOMPARE(p.state(), EditorState::Locked);
        QVERIFY(p.isLocked() && !p.isAdding() && !p.photoChoice());
    }

    // Each row: steps, the state after them, and whether the last step abandoned a new record.
    void transitions_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<EditorState>("state");
        QTest::addColumn<bool>("lastResult");
        QTest::newRow("unlock") << QStringList{"lock"} << EditorState::Browsing << false;
        QTest::newRow("unlock, lock") << QStringList{"lock", "lock"} << EditorState::Locked << false;
        QTest::newRow("add") << QStringList{"lock", "add"} << EditorState::Adding << true;
        QTest::newRow("second add keeps the record") << QStringList{"lock", "add", "add"} << EditorState::Adding
                                                     << false;
        QTest::newRow("save") << QStringList{"lock", "add", "save"} << EditorState::Browsing << true;
        QTest::newRow("failed save stays pending") << QStringList{"lock", "add", "fail"} << EditorState::Adding
                                                   << true;
        QTest::newRow("delete while adding abandons")
            << QStringList{"lock", "add", "leave"} << EditorState::Browsing << true;
        QTest::newRow("leaving without a new record") << QStringList{"lock", "leave"} << EditorState::Browsing
                                                      << false;
        QTest::newRow("lock while adding abandons") << QStringList{"lock", "add", "lock"} << EditorState::Locked
                                                    << true;
        QTest::newRow("add while locked, then unlock")
            << QStringList{"add", "lock"} << EditorState::Browsing << true;
        QTest::newRow("add while locked, then leave") << QStringList{"add", "leave"} << EditorState::Locked << true;
    }
    void transitions() {
        QFETCH(QStringList, steps);
        RecordEditorPresenter p;
        bool last = false;
        for (const QString& step : steps) last = Apply(p, step);
        QTEST(p.state(), "state");
        QTEST(last, "lastResult");
    }

    void photoGoesWithTheSaveOnlyWhenUsable() {
        RecordEditorPresenter p;
        QVERIFY(!p.photoToSave());
        p.choosePhoto({QStringLiteral("/pics/a.png"), QByteArray("PNGDATA")});
        QCOMPARE(p.photoToSave(), std::optional<QByteArray>(QByteArray("PNGDATA")));
        // A refused file leaves a choice without bytes: nothing is written.
        p.choosePhoto({});
        QVERIFY(p.photoChoice() && !p.photoToSave());
        QVERIFY(p.dropPhoto());
        QVERIFY(!p.dropPhoto());
        QVERIFY(!p.photoToSave());
    }

    void addingDropsThePhotoOfTheRecordBefore() {
        RecordEditorPresenter p;
        p.toggleLock();
        p.choosePhoto({QStringLiteral("a.png"), QByteArray("x")});
        QVERIFY(p.startAdding());
        QVERIFY(!p.photoChoice());
        // A photo chosen for the new record stays with it through a second click on 增加记录.
        p.choosePhoto({QStringLiteral("b.png"), QByteArray("y")});
        QVERIFY(!p.startAdding());
        QVERIFY(p.photoChoice());
    }
};

QTEST_MAIN(TestRecordEditorState)
#include "tst_recordeditor_state.moc"
