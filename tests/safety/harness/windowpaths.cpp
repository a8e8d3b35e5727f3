/*
 * Drives the program's write paths through the windows' own handlers, all against one shared
 * AppContext. Each Save helper fills widgets (or queues a photo file on the FakePlatform), calls
 * the window's save handler, and reports success as no new entry in fp.messages. Record-window
 * helpers go through Manage, which loads the editor and unlocks it on first load; code-table
 * helpers go through Codes, which keeps tab 1 selected. PrepareState is meant to run before any
 * window opens, and UnloadWindows closes both windows and the database. Photos are PNGs rendered
 * from s alone, so PhotoSeq can re-render them and compare byte for byte.
 */
#include "windowpaths.h"

#include "appcontext.h"
#include "datacontrol.h"
#include "fake_platform.h"
#include "codetablewindow.h"
#include "recordeditor.h"
#include "recordpanel.h"
#include "writepaths.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace WindowPaths {

// A function-local static: one context for the whole process, built on first call, so
// PrepareState, the windows and UnloadWindows all act on the same state.
AppContext& Context() {
    static AppContext ctx;
    return ctx;
}

void PrepareState(const QString& dataDir) {
    Context().reset();
    // cleanPath normalises the directory, e.g. "data/./x/" becomes "data/x".
    Context().setDataDir(QDir::cleanPath(dataDir));
    Context().setUserInfo(AppContext::DefaultUnitName, AppContext::DefaultUserName);
}

QByteArray PhotoPng(int s) {
    // Side length 80..199 pixels: s = 1 gives 80 + 37 = 117, s = 4 gives 80 + 148 % 120 = 108.
    const int side = 80 + (s * 37) % 120;
    QImage img(side, side, QImage::Format_RGB32);
    // A xorshift32 generator seeded from s, so every pixel, and so the PNG bytes, depend only on
    // s; PhotoSeq relies on re-rendering the same bytes.
    quint32 x = 2463534242u ^ static_cast<quint32>(s);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int i = 0; i < side; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Alpha is forced opaque; the low 24 bits of the state become the RGB value.
            line[i] = 0xff000000u | (x & 0xffffff);
        }
    }
    // The sequence number travels inside the PNG as the text key "seq", which PhotoSeq reads back.
    img.setText(QStringLiteral("seq"), QString::number(s));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

QString PhotoFile(const QString& picDir, int s) {
    const QString path = QDir(picDir).filePath(QStringLiteral("photo%1.png").arg(s));
    // Only written when the file is missing, so later calls for the same s reuse it; if the .part
    // file cannot be opened, nothing is written but the path is still returned.
    if (!QFile::exists(path)) {
        // Written under another name first: a writer killed half-way leaves no half picture.
        QFile f(path + QStringLiteral(".part"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(PhotoPng(s));
            f.close();
            // The rename is the step that makes the complete picture appear under its final name.
            QFile::rename(f.fileName(), path);
        }
    }
    return path;
}

int PhotoSeq(const QByteArray& bytes) {
    // Checks the PNG signature prefix before paying for a decode.
    if (!bytes.startsWith("\x89PNG")) return -1;
    const QImage img = QImage::fromData(bytes, "PNG");
    bool ok = false;
    const int s = img.text(QStringLiteral("seq")).toInt(&ok);
    // A missing "seq" key reads as empty text, so toInt fails and ok stays false; otherwise the
    // bytes must equal a fresh PhotoPng(s) exactly, so a truncated or altered blob gives -1.
    return ok && bytes == PhotoPng(s) ? s : -1;
}

namespace {

RecordEditor* Manage() {
    const bool fresh = !RecordEditor::IsLoaded();
    RecordEditor* w = RecordEditor::Instance(Context());
    // toggleLock flips the lock state, so it is called only on a fresh load and only while the
    // button shows the 记录解锁 caption; calling it on an unlocked window would lock it again.
    if (fresh && w->Command2->text() == QStringLiteral("记录解锁")) w->toggleLock();
    return w;
}

// Moves only when the position differs, then redraws the record and the navigation buttons so the
// boxes hold the target record before FillBoxes overwrites them; a null recordset leaves the
// window untouched.
void GoTo(RecordEditor* w, int index) {
    Recordset* rs = w->Data1->recordset();
    if (rs && rs->AbsolutePosition() != index) {
        rs->SetAbsolutePosition(index);
        w->ShowCurrentRecord();
        w->UpdateNavigationButtons();
    }
}

void FillBoxes(RecordEditor* w, int s) {
    w->Text1[0]->setText(WritePaths::NameOf(s));
    w->peopleEdit_->setText(WritePaths::PeopleOf(s));
    w->Text1[5]->setText(WritePaths::DateOf(s).toString(QStringLiteral("yyyy-MM-dd")));
    // Amounts are formatted with no decimals; AmountOf returns whole numbers, so nothing is lost,
    // e.g. 12345 becomes "12345".
    w->Text1[6]->setText(QString::number(WritePaths::AmountOf(s), 'f', 0));
    w->RichTextBox1->setPlainText(WritePaths::SummaryOf(s));
}

}  // namespace

bool ClickSave(FakePlatform& fp) {
    // Any message shown during the save, whatever its wording, makes this return false.
    const auto before = fp.messages.size();
    Manage()->saveRecord();
    return fp.messages.size() == before;
}

void FillEdited(int index, int s) {
    RecordEditor* w = Manage();
    GoTo(w, index);
    FillBoxes(w, s);
}

void FillNew(int s) {
    RecordEditor* w = Manage();
    // addRecord runs first so the filled boxes belong to the new record, not the current one.
    w->addRecord();
    FillBoxes(w, s);
}

void ChoosePhoto(FakePlatform& fp, int index, int s, const QString& picDir) {
    RecordEditor* w = Manage();
    GoTo(w, index);
    // The file is queued on fp before choosePhoto runs, so it is already waiting in fp.files when
    // the window asks for one.
    fp.files.enqueue(PhotoFile(picDir, s));
    w->choosePhoto();
}

bool EditsOnScreen(int s) {
    // IsLoaded is tested first and short-circuits, so a check never loads the window; only the
    // name and summary boxes are compared.
    return RecordEditor::IsLoaded() && RecordEditor::Instance(Context())->Text1[0]->text() == WritePaths::NameOf(s) &&
           RecordEditor::Instance(Context())->RichTextBox1->toPlainText() == WritePaths::SummaryOf(s);
}

bool SaveEdited(FakePlatform& fp, int index, int s) {
    FillEdited(index, s);
    return ClickSave(fp);
}

bool SaveNew(FakePlatform& fp, int s) {
    FillNew(s);
    return ClickSave(fp);
}

bool SavePhoto(FakePlatform& fp, int index, int s, const QString& picDir) {
    const auto before = fp.messages.size();
    ChoosePhoto(fp, index, s, picDir);
    // A message raised while choosing the photo ends the attempt before the save is clicked.
    if (fp.messages.size() != before) return false;
    return ClickSave(fp);
}

namespace {
CodeTableWindow* Codes() {
    const bool fresh = !CodeTableWindow::IsLoaded();
    CodeTableWindow* w = CodeTableWindow::Instance(Context());
    // Tab 1 is re-selected on a fresh load or whenever another tab is current, so the grid used
    // below is always that tab's.
    if (fresh || w->currentTab != 1) w->selectTab(1);
    return w;
}
}  // namespace

void FillCodes(int gen) {
    CodeTableWindow* w = Codes();
    GridControl* g = w->currentGrid();
    // Row 0 is left to the grid and rows 1..CodeRows take data, hence CodeRows + 1 rows.
    g->SetRows(WritePaths::CodeRows + 1);
    for (int i = 1; i <= WritePaths::CodeRows; ++i) {
        // Codes are zero-padded to three digits, e.g. row 7 becomes "007".
        g->SetTextMatrix(i, 0, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        g->SetTextMatrix(i, 1, WritePaths::CodeNameOf(gen, i));
    }
}

bool ClickConfirmCodes(FakePlatform& fp) {
    const auto before = fp.messages.size();
    Codes()->saveTable();
    return fp.messages.size() == before;
}

bool CodesOnScreen(int gen) {
    if (!CodeTableWindow::IsLoaded()) return false;
    GridControl* g = CodeTableWindow::Instance(Context())->currentGrid();
    // Column 0 is not compared: only the row count and the names in column 1.
    if (g->Rows() != WritePaths::CodeRows + 1) return false;
    for (int i = 1; i <= WritePaths::CodeRows; ++i)
        if (g->TextMatrix(i, 1) != WritePaths::CodeNameOf(gen, i)) return false;
    return true;
}

bool RewriteCodes(FakePlatform& fp, int gen) {
    FillCodes(gen);
    return ClickConfirmCodes(fp);
}

void UnloadWindows() {
    // Each window is unloaded only if loaded, but the database is closed in every case.
    if (RecordEditor::IsLoaded()) RecordEditor::Unload();
    if (CodeTableWindow::IsLoaded()) CodeTableWindow::Unload();
    Context().closeDb();
}

}  // namespace WindowPaths
