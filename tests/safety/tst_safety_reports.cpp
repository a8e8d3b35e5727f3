// Reports made from user text. The spreadsheet never turns a text into a formula (=, +, -, @ stay
// strings) and gives every text back as typed; the document's XML parts are well formed for every
// text a user can type or paste, control characters included; and a report that fails half-way
// (cancelled, disk full, killed) leaves no file under its final name.
#include "document.h"
#include "spreadsheet.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Texts a user can type into a record, or paste from other programs.
QStringList UserTexts() {
    QStringList t = {
        "=1+1",        "=HYPERLINK(\"http://example.invalid\",\"点此\")",
        "+SUM(A1:A2)", "-2+3",
        "@SUM(1,2)",   "=cmd|' /C calc'!A0",
        " =1",         "'=1",
        "0123",        "1e5",
        "TRUE",        "#N/A",
        "2004-06-30",  "<b>&amp;</b>",
        "\"引号\"",    "a]]>b",
        "O'Neil",      "采油技术",
        "😀 表情",      "  前后空格  ",
        "_x0041_",     "行一\n行二",
        "制表\t符",    QString(300, u'长'),
    };
    return t;
}

// Characters pasted from other programs that XML cannot carry, and some it can.
QString PastedControls() {
    QString s = QStringLiteral("控制");
    for (ushort u = 0; u < 0x20; ++u) s += QChar(u);
    s += QChar(0x7f);
    s += QChar(0x85);
    s += QChar(0xFFFE);
    s += QChar(0xFFFF);
    s += QChar(0xD800);  // a lone surrogate
    s += QStringLiteral("尾");
    return s;
}

QJsonObject ReadBack(const QString& kind, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QDir(QString::fromLocal8Bit(qgetenv("QUELVAR_TEST_SOURCE_DIR")))
                 .filePath(QStringLiteral("check_reports.py")),
             kind, path});
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(out).object();
}

Spreadsheet::Sheet SheetOf(const QStringList& texts, int rows) {
    Spreadsheet::Sheet s;
    s.rows = rows;
    s.cols = 3;
    s.fieldCount = 3;
    s.title = QStringLiteral("OstrevinQuelv表");
    s.infoLine =
        Spreadsheet::InfoLine(QStringLiteral("Ostrevin"), QDate(2004, 5, 7), QStringLiteral("科技办"));
    s.text = [texts](int row, int col) {
        if (row == 0) return col == 1 ? QStringLiteral("成果名称") : QStringLiteral("项目人员");
        const QString& t = texts[(row - 1) % texts.size()];
        return col == 1 ? t : t + QStringLiteral("·") + QString::number(row);
    };
    return s;
}

// Files in folder that are not hidden part files.
QStringList FinalFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}
QStringList PartFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

AwardSheet SheetWith(const QString& text) {
    AwardSheet a;
    a.name = text;
    for (const char* f : {"项目分类", "成果分类", "奖励等级", "奖励部门", "获奖时间", "起始时间", "终止时间",
                          "奖金总额", "鉴定时间", "鉴定单位", "项目人员"})
        a.values.insert(QString::fromUtf8(f), text);
    a.summary = text + QStringLiteral("\n第二段") + text;
    a.unit = text;
    a.date = QDate(2004, 5, 7);
    return a;
}

// A report written by this executable started again (--report-child), so that it can be limited
// to a file size (a full disk) or killed without taking the test with it. killAfterMs 0 kills the
// child as soon as its package file has appeared in the folder (args[1]), so that it is surely
// killed while writing, however fast the writer is.
int RunChild(const QStringList& args, int killAfterMs = -1) {
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> a = {exe, "--report-child"};
    for (const QString& s : args) a.push_back(s.toUtf8());
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& x : a) argv.push_back(x.data());
        argv.push_back(nullptr);
        ::execv(exe.constData(), argv.data());
        std::_Exit(127);
    }
    if (killAfterMs == 0) {
        QElapsedTimer waited;
        waited.start();
        while (PartFiles(args.value(1)).isEmpty() && waited.elapsed() < 60000) ::usleep(500);
        ::kill(pid, SIGKILL);
    } else if (killAfterMs > 0) {
        ::usleep(static_cast<useconds_t>(killAfterMs) * 1000);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The first write past the file size limit fails; the limit is then lifted, so the writes after
// it succeed again: a disk that was full for a moment (another program freed space).
rlim_t LiftedLimit = RLIM_INFINITY;
void LiftLimit(int) {
    const rlimit r{LiftedLimit, LiftedLimit};
    setrlimit(RLIMIT_FSIZE, &r);
}

// Child: writes a big workbook or a document with a big picture into folder, limited to
// limitBytes per file when given ("moment": only until the first write fails).
// Exit 0: the writer reported failure; 1: it reported success.
[[noreturn]] void ReportChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString kind = QString::fromUtf8(argv[2]);
    const QString folder = QString::fromUtf8(argv[3]);
    const long long limit = argc > 4 ? std::atoll(argv[4]) : 0;
    const bool moment = argc > 5 && std::string(argv[5]) == "moment";
    if (limit > 0) {
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        LiftedLimit = old.rlim_max;
        // Writes beyond the limit fail with EFBIG, as on a full disk.
        std::signal(SIGXFSZ, moment ? LiftLimit : SIG_IGN);
        rlimit r{static_cast<rlim_t>(limit), moment ? old.rlim_max : static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
    }
    QString error;
    bool ok = false;
    if (kind == QLatin1String("xlsx")) {
        ok = !Spreadsheet::WriteWorkbook(SheetOf(UserTexts(), 200000), folder,
                                         QDateTime(QDate(2004, 5, 7), QTime(9, 0)), &error)
                  .isEmpty();
    } else {
        AwardSheet a = SheetWith(QStringLiteral("大图"));
        QImage img(2000, 1500, QImage::Format_RGB32);
        quint32 x = 99;
        for (int y = 0; y < img.height(); ++y)
            for (int i = 0; i < img.width(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                img.setPixel(i, y, 0xff000000u | x);
            }
        QBuffer buf(&a.picture);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        ok = AwardDocument::Write(a, QDir(folder).filePath(QStringLiteral("奖励.docx")), &error);
    }
    std::_Exit(ok ? 1 : 0);
}

}  // namespace

class TstSafetyReports : public QObject {
    Q_OBJECT
  private slots:
    void spreadsheetKeepsTextsAsStrings();
    void documentPartsWellFormed_data();
    void documentPartsWellFormed();
    void cancelledSpreadsheetLeavesNoFile();
    void failedReportLeavesNoFile_data();
    void failedReportLeavesNoFile();
};

void TstSafetyReports::spreadsheetKeepsTextsAsStrings() {
    QTemporaryDir dir;
    QStringList texts = UserTexts();
    texts << PastedControls();
    QString error;
    const QString path = Spreadsheet::WriteWorkbook(SheetOf(texts, texts.size()), dir.path(),
                                                    QDateTime(QDate(2004, 5, 7), QTime(9, 0)), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QJsonObject back = ReadBack(QStringLiteral("xlsx"), path);
    QVERIFY2(back.contains(QStringLiteral("cells")), "openpyxl could not read the workbook");
    QCOMPARE(back.value(QStringLiteral("formulas")).toInt(), 0);
    QCOMPARE(back.value(QStringLiteral("bad_parts")).toArray().size(), 0);
    QMap<QPair<int, int>, QPair<QString, QString>> cells;
    for (const QJsonValue& v : back.value(QStringLiteral("cells")).toArray()) {
        const QJsonArray c = v.toArray();
        cells[{c[0].toInt(), c[1].toInt()}] = {c[2].toString(), c[3].toString()};
    }
    int checked = 0;
    for (int i = 1; i <= texts.size(); ++i) {
        for (int col = 1; col <= 2; ++col) {
            QString want = SheetOf(texts, texts.size()).text(i, col);
            if (i == texts.size()) {
                // Pasted control characters: those XML cannot carry are shown as blanks.
                for (QChar& ch : want)
                    if ((ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r') ||
                        ch.unicode() >= 0xFFFE)
                        ch = u' ';
                want.replace(QChar(0xD800), QChar(0xFFFD));
                want.replace(u'\r', u'\n');
                const auto got = cells.value({i + 4, col + 1});
                QCOMPARE(got.second, QStringLiteral("s"));
                QVERIFY2(
                    got.first.startsWith(QStringLiteral("控制")) && got.first.contains(QStringLiteral("尾")),
                    qPrintable(got.first));
                continue;
            }
            const auto got = cells.value({i + 4, col + 1});
            QVERIFY2(
                got.first == want,
                qPrintable(QStringLiteral("row %1: «%2» came back as «%3»").arg(i).arg(want, got.first)));
            QCOMPARE(got.second, QStringLiteral("s"));
            ++checked;
        }
    }
    qInfo("spreadsheet: %d user texts round-trip as strings, 0 formulas", checked);
}

void TstSafetyReports::documentPartsWellFormed_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("control characters") << PastedControls();
    QTest::newRow("markup") << QStringLiteral("<w:p>&amp;</w:p>]]><!-- -->&#0;\"'");
    QTest::newRow("formula-like") << QStringLiteral("=1+1");
    QTest::newRow("emoji and surrogates") << QStringLiteral("😀𠀀") + QChar(0xDC00);
    QTest::newRow("long") << QString(5000, u'长');
    QTest::newRow("blank") << QString();
}

void TstSafetyReports::documentPartsWellFormed() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("奖励.docx"));
    QString error;
    QVERIFY2(AwardDocument::Write(SheetWith(text), path, &error), qPrintable(error));
    const QJsonObject back = ReadBack(QStringLiteral("docx"), path);
    QVERIFY2(back.value(QStringLiteral("bad_parts")).toArray().isEmpty(),
             qPrintable(QJsonDocument(back.value(QStringLiteral("bad_parts")).toArray()).toJson()));
    QVERIFY2(back.contains(QStringLiteral("texts")), "python-docx could not open the document");
    QVERIFY(back.value(QStringLiteral("parts")).toInt() >= 5);
    // The text is there, readable: what XML can carry as typed, the rest visibly replaced.
    const QString all = back.value(QStringLiteral("texts")).toVariant().toStringList().join(u'\n');
    QString printable;  // the text's leading run that XML carries as it is
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            printable += text.mid(i++, 2);
            continue;
        }
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u >= 0xFFFE || text[i].isSurrogate()) break;
        printable += text[i];
    }
    if (!printable.isEmpty()) QVERIFY2(all.contains(printable.left(20)), qPrintable(all.left(200)));
}

void TstSafetyReports::cancelledSpreadsheetLeavesNoFile() {
    QTemporaryDir dir;
    Spreadsheet::Sheet s = SheetOf(UserTexts(), 5000);
    s.progress = [](int done) { return done < 1000; };
    QString error;
    QVERIFY(Spreadsheet::WriteWorkbook(s, dir.path(), QDateTime(QDate(2004, 5, 7), QTime(9, 0)), &error)
                .isEmpty());
    QCOMPARE(FinalFiles(dir.path()), QStringList());
    QCOMPARE(PartFiles(dir.path()), QStringList());
}

void TstSafetyReports::failedReportLeavesNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("killAfterMs");
    QTest::addColumn<QString>("how");
    QTest::newRow("spreadsheet, disk full") << "xlsx"
                                            << "200000" << -1 << "";
    // The rows' temporary file loses a piece in its middle and the package still closes well:
    // only a writer that checks its temporary files sees it.
    QTest::newRow("spreadsheet, disk full for a moment") << "xlsx"
                                                         << "200000" << -1 << "moment";
    QTest::newRow("spreadsheet, killed") << "xlsx"
                                         << "0" << 0 << "";
    QTest::newRow("document, disk full") << "docx"
                                         << "300000" << -1 << "";
}

void TstSafetyReports::failedReportLeavesNoFile() {
    QFETCH(QString, kind);
    QFETCH(QString, limit);
    QFETCH(int, killAfterMs);
    QFETCH(QString, how);
    QTemporaryDir dir;
    const int rc = RunChild({kind, dir.path(), limit, how}, killAfterMs);
    if (killAfterMs < 0)
        QCOMPARE(rc, 0);  // the writer saw the failure and said so
    else
        QCOMPARE(rc, 128 + SIGKILL);
    QCOMPARE(FinalFiles(dir.path()), QStringList());
    // A writer that fails cleans up its part file; one that is killed cannot.
    if (killAfterMs < 0)
        QCOMPARE(PartFiles(dir.path()), QStringList());
    else
        qInfo("killed writer left %lld hidden part file(s)",
              static_cast<long long>(PartFiles(dir.path()).size()));
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--report-child") ReportChild(argc, argv);
    QApplication app(argc, argv);
    TstSafetyReports t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safety_reports.moc"
