// Makes the pictures of the help document from the real windows, drawn offscreen over a small
// sample register:  quelvar_screenshots <folder>   (for example resources/Index/images).
#include "appcontext.h"
#include "engine.h"
#include "importwindow.h"
#include "mainwindow.h"
#include "mappingmemory.h"
#include "openers.h"
#include "listing_openers.h"
#include "query_openers.h"
#include "register_openers.h"
#include "stats_openers.h"
#include "schema.h"
#include "statisticswindow.h"
#include "uilanguage.h"
#include "userinfodialog.h"
#include "vb.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// Pumps events for ms milliseconds so that layouts, deferred paints and timers complete before a
// grab. Each processEvents call is limited to 20 ms so that the elapsed time is checked often.
void Settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A null window counts as a failure and is reported on stderr, so a window that never appeared
// still makes main return 1. The file is folder/name.png.
bool Save(QWidget* w, const QString& folder, const QString& name) {
    if (!w) {
        std::fprintf(stderr, "no window for %s\n", qPrintable(name));
        return false;
    }
    Settle();
    const bool ok = w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(name));
    return ok;
}

// Only visible windows match, so a window that was closed but not yet deleted, or one its opener
// never showed, gives null.
QWidget* TopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// Draws a 95×110 portrait: a pale background, a shirt-coloured ellipse for the body, a face and a
// dark chord for the hair. It returns the picture as PNG bytes for the 成果照片 field. drawChord takes
// angles in sixteenths of a degree, so 180 * 16 draws the upper half.
QByteArray SamplePhoto(const QColor& shirt) {
    QPixmap pm(95, 110);
    pm.fill(QColor(200, 220, 240));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    p.drawEllipse(QRectF(10, 70, 75, 70));
    p.setBrush(QColor(245, 205, 165));
    p.drawEllipse(QRectF(28, 22, 39, 46));
    p.setBrush(QColor(40, 30, 25));
    p.drawChord(QRectF(26, 16, 43, 36), 0, 180 * 16);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    pm.save(&buf, "PNG");
    return bytes;
}

// The windows that name the data folder show the temporary one the pictures are made with; the
// picture shows the folder an installed program uses instead, as users see it.
void ShowUsualFolder(QWidget* w, const QString& shown, const QString& usual) {
    // The windows show the path with native separators, so the search text is converted the same
    // way. Every occurrence in each label and line edit is replaced.
    const QString from = QDir::toNativeSeparators(shown);
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().contains(from)) l->setText(QString(l->text()).replace(from, usual));
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->text().contains(from)) e->setText(QString(e->text()).replace(from, usual));
}

// A small file from another department for the import window: one good row, one whose name the
// register already has, one with a date that cannot be read and one with a new award level.
QString SampleImportFile(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("外单位成果.csv"));
    QFile f(path);
    // An empty string means the file could not be written, and main then records frmimport as
    // failed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    // Rows end in CRLF. The second row repeats the name of a seeded record.
    f.write("成果名称,项目分类,奖励等级,获奖时间,奖金总额,项目人员\r\n"
            "水稻抗旱基因的筛选,国家自然科学基金,省部级,2004-06-18,12000,林涛 许静\r\n"
            "城市供水管网优化调度系统,省科技攻关,省部级,2004-01-10,15000,刘洋 陈静\r\n"
            "黄土高原水土保持技术,省科技攻关,市厅级,2004年13月,6000,马超\r\n"
            "新型建筑节能墙体材料,横向合作,行业协会奖,2004-08-02,3000,高峰 梁红\r\n");
    return path;
}

// Fills the freshly checked register with five code tables, five sample records with photos, and
// the unit name of the first 用户信息 row.
void Seed(const QString& dataDir) {
    auto db = Database::OpenDatabase(Schema::DatabasePath(dataDir));
    const QList<QPair<QString, QStringList>> codes = {
        {QStringLiteral("项目分类"), {"国家自然科学基金", "省科技攻关", "横向合作", "校级课题"}},
        {QStringLiteral("成果分类"), {"基础研究", "应用研究", "软科学", "技术开发"}},
        {QStringLiteral("奖励等级"), {"国家级", "省部级", "市厅级", "校级"}},
        {QStringLiteral("奖励部门"), {"科技部", "教育部", "省科技厅", "市科技局"}},
        {QStringLiteral("鉴定单位"), {"省科技厅", "教育部", "市科委"}},
    };
    // Field 0 of each code row gets its position in the list, "1", "2" and so on, and field 1 gets
    // the name.
    for (const auto& [table, names] : codes) {
        auto rs = db->OpenRecordset(table);
        int i = 0;
        for (const QString& n : names) {
            rs->AddNew();
            rs->Fields(0).SetValue(QString::number(++i));
            rs->Fields(1).SetValue(n);
            rs->Update();
        }
    }
    // The text members hold UTF-8 literals and are converted with fromUtf8 as they are stored.
    struct Sample {
        const char *name, *project, *kind, *level, *dept, *award, *start, *end;
        double bonus;
        const char *appraised, *unit, *people, *summary;
        QColor shirt;
    };
    const Sample samples[] = {
        {"新型复合材料的制备与性能研究", "国家自然科学基金", "基础研究", "省部级", "教育部", "2003-12-20",
         "2000-01-01", "2002-12-31", 20000, "2003-03-15", "教育部", "王建国 李明 张华",
         "系统研究了新型复合材料的制备工艺及其力学性能。", QColor(40, 80, 160)},
        {"城市供水管网优化调度系统", "省科技攻关", "技术开发", "省部级", "省科技厅", "2004-01-10",
         "2001-03-01", "2003-06-30", 15000, "2003-09-20", "省科技厅", "刘洋 陈静",
         "建立了供水管网的实时优化调度模型。", QColor(160, 60, 60)},
        {"区域经济发展战略研究", "校级课题", "软科学", "市厅级", "市科技局", "2002-11-05", "2001-09-01",
         "2002-06-30", 5000, "2002-08-10", "市科委", "赵敏", "提出了区域经济协调发展的对策建议。",
         QColor(60, 130, 70)},
        {"智能温室环境监控装置", "横向合作", "应用研究", "市厅级", "市科技局", "2004-03-18", "2002-05-01",
         "2003-10-31", 8000, "2003-12-12", "市科委", "孙强 周丽 吴刚", "研制了基于单片机的温室环境监控装置。",
         QColor(120, 90, 40)},
        {"高效低毒农药合成工艺", "国家自然科学基金", "技术开发", "国家级", "科技部", "2004-05-07",
         "1999-01-01", "2002-12-31", 50000, "2003-05-29", "教育部", "郑伟 钱芳 冯涛 何蕾",
         "开发了一条高效低毒农药的绿色合成路线。", QColor(90, 60, 140)},
    };
    auto rs = db->OpenRecordset(QStringLiteral("科研成果"));
    for (const Sample& s : samples) {
        rs->AddNew();
        // Each value looks its field up by name in the record being added.
        auto set = [&](const char* field, const QVariant& v) {
            rs->Fields(QString::fromUtf8(field)).SetValue(v);
        };
        set("成果名称", QString::fromUtf8(s.name));
        set("项目分类", QString::fromUtf8(s.project));
        set("成果分类", QString::fromUtf8(s.kind));
        set("奖励等级", QString::fromUtf8(s.level));
        set("奖励部门", QString::fromUtf8(s.dept));
        set("获奖时间", QString::fromUtf8(s.award));
        set("起始时间", QString::fromUtf8(s.start));
        set("终止时间", QString::fromUtf8(s.end));
        set("奖金总额", s.bonus);
        set("鉴定时间", QString::fromUtf8(s.appraised));
        set("鉴定单位", QString::fromUtf8(s.unit));
        set("项目人员", QString::fromUtf8(s.people));
        set("成果简介", QString::fromUtf8(s.summary));
        set("成果照片", SamplePhoto(s.shirt));
        rs->Update();
    }
    auto user = db->OpenRecordset(QStringLiteral("用户信息"));
    // Edit on the first row presumes that 用户信息 already holds a row after CheckDatabase.
    user->MoveFirst();
    user->Edit();
    user->Fields(QStringLiteral("单位名称")).SetValue(QStringLiteral("东方理工大学"));
    user->Update();
}
}  // namespace

int main(int argc, char** argv) {
    // Without a display the windows draw offscreen. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The same translations and fonts as the program, so that the pictures show what users see.
    UiLanguage::SetUp();
    // Without an argument the pictures go to "images" under the working folder. mkpath also
    // creates any missing parent folders.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images");
    QDir().mkpath(folder);

    // The register lives in a temporary folder that is removed when main returns, so the user's
    // own data is never opened.
    QTemporaryDir data;
    AppContext ctx;
    // The cleaned path is kept in ctx. ShowUsualFolder later receives that same ctx.dataDir()
    // string, so it can be found in the backup window's texts.
    ctx.setDataDir(QDir::cleanPath(data.path()));
    Schema::CheckDatabase(ctx.dataDir());
    Seed(ctx.dataDir());
    // The report modules are linked into this program, so their openers are registered directly
    // and no module is loaded.
    RegisterProgramOpeners(ctx);
    Listing::RegisterOpeners(ctx);
    Query::RegisterOpeners(ctx);
    Stats::RegisterOpeners(ctx);

    bool ok = true;
    MainWindow* main = MainWindow::Instance(ctx);
    main->resize(800, 600);
    main->show();
    ok &= Save(main, folder, QStringLiteral("frmvurn"));

    // Loaded() gives the dialog only while it exists. Save records a failure when it does not.
    Openers::Run(QString::fromLatin1(Openers::User));
    ok &= Save(UserInfoDialog::Loaded(), folder, QStringLiteral("frmuser"));
    if (UserInfoDialog* user = UserInfoDialog::Loaded()) user->close();

    const struct {
        const char* opener;
        const char* window;
        const char* file;
    } plain[] = {
        {Openers::Manage, "FrmManage", "frmmanage"},
        {Openers::Display, "FrmTable", "frmtable"},
        {Openers::Query, "FrmQuery", "frmquery"},
    };
    // Each window is opened, settled, found by object name, saved and closed. The short settle
    // afterwards lets it go away before the next one opens.
    for (const auto& s : plain) {
        Openers::Run(QString::fromLatin1(s.opener));
        Settle();
        QWidget* w = TopLevel(QString::fromLatin1(s.window));
        ok &= Save(w, folder, QString::fromLatin1(s.file));
        if (w) w->close();
        Settle(100);
    }

    // Statistics: the award years crossed with the award levels, drawn as stacked bars.
    Openers::Run(QString::fromLatin1(Openers::Stats));
    Settle();
    // qobject_cast gives null when no such window is visible, and the else branch then records the
    // failure. The combo changes come before Save, whose settle lets the chart redraw.
    if (StatisticsWindow* st = qobject_cast<StatisticsWindow*>(TopLevel(QStringLiteral("FrmStats")))) {
        st->secondItemCombo->setCurrentIndex(st->secondItemCombo->findText(QStringLiteral("奖励等级")));
        st->chartKindCombo->setCurrentIndex(st->chartKindCombo->findText(QStringLiteral("堆积柱形图")));
        ok &= Save(st, folder, QStringLiteral("frmstats"));
        st->close();
    } else {
        ok &= Save(nullptr, folder, QStringLiteral("frmstats"));
    }
    Settle(100);

    // This folder is shown in place of the temporary data folder.
    const QString usualFolder = QStringLiteral("~/.local/share/Quelvar");
    Openers::Run(QString::fromLatin1(Openers::Backup));
    Settle();
    if (QWidget* w = TopLevel(QStringLiteral("FrmBackup"))) {
        ShowUsualFolder(w, ctx.dataDir(), usualFolder);
        ok &= Save(w, folder, QStringLiteral("frmbackup"));
        w->close();
    } else {
        ok &= Save(nullptr, folder, QStringLiteral("frmbackup"));
    }
    Settle(100);

    // Import: the preview of a small file, before anything is written. The column choices of the
    // user who makes the pictures are neither read nor changed.
    Import::SetMappingStore(QDir(data.path()).filePath(QStringLiteral("mapping.ini")));
    Openers::Run(QString::fromLatin1(Openers::Import));
    Settle();
    ImportWindow* import = qobject_cast<ImportWindow*>(TopLevel(QStringLiteral("FrmImport")));
    const QString sample = SampleImportFile(data.path());
    // A window that is missing, a sample file that could not be written, or a file that does not
    // open all record frmimport as failed.
    if (import && !sample.isEmpty() && import->OpenFile(sample)) {
        import->resize(900, 560);
        // The temporary folder in the file's path is shown as "~".
        ShowUsualFolder(import, data.path(), QStringLiteral("~"));
        ok &= Save(import, folder, QStringLiteral("frmimport"));
        import->close();
    } else {
        ok &= Save(nullptr, folder, QStringLiteral("frmimport"));
    }
    Settle(100);

    // The code tables window is modal: take its picture from inside its own loop, then close it.
    bool codesOk = false;
    // The timer is armed before Run because the modal window blocks Run in its own event loop. The
    // timer fires inside that loop after 500 ms. Closing the window ends the loop, so Run returns.
    QTimer::singleShot(500, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) w = TopLevel(QStringLiteral("frmCode"));
        codesOk = Save(w, folder, QStringLiteral("frmcode"));
        if (w) w->close();
    });
    Openers::Run(QString::fromLatin1(Openers::Codes), 1);
    // codesOk is read only after Run has returned, once the timer has already run.
    ok &= codesOk;
    return ok ? 0 : 1;
}
