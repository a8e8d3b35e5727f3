// The record maintenance window: browses the 科研成果 records one at a time and, once unlocked,
// edits, adds and deletes them and gives them photos.
//
// The window exists once. Instance(ctx) creates it and runs its loading steps without showing it
// ("loading hidden": the condition editor reads the drop-down lists and Data1 this way); the
// 信息维护 command shows it. Closing it (返 回 or the close box) unloads it.
//
// The record's controls belong to a RecordPanel made from the schema catalog; the window's state
// (locked, browsing, adding, the chosen photo) lives in a RecordEditorPresenter.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

#include "photo.h"
#include "recordeditorpresenter.h"

class AppContext;
class DataControl;
class EngineError;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class Recordset;
class MultiLineBox;
class RecordPanel;

namespace Catalog {
struct ColumnDef;
}

class RecordEditor : public QWidget {
    Q_OBJECT
  public:
    // Creates and loads the window with ctx when it is not loaded; the loaded window otherwise.
    static RecordEditor* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();  // runs the closing steps and deletes the window

    // Record controls (design names). Combo1(i) lists the names of code table i in stored order,
    // then " ".
    QLineEdit* Text1[7] = {};  // Text1[4] is null: Text1(4) is the multi-line peopleEdit_
    MultiLineBox* peopleEdit_ = nullptr;
    QComboBox* Combo1[5] = {};
    QTextEdit* RichTextBox1 = nullptr;
    QLabel* Image2 = nullptr;    // the photo display
    QLineEdit* Text2 = nullptr;  // position display "n / count"
    RecordPanel* panel() const { return panel_; }

    DataControl* Data1 = nullptr;  // the browsing cursor over 科研成果
    DataControl* Data3 = nullptr;  // the records that carry the name being saved (duplicate check)

    QPushButton* Command[4] = {};     // 首记录, 尾记录, 前一条, 后一条
    QPushButton* Command1 = nullptr;  // 记录定位
    QPushButton* Command2 = nullptr;  // 记录解锁 / 记录锁定
    QPushButton* Command3 = nullptr;  // 增加记录
    QPushButton* Command4 = nullptr;  // 删除记录
    QPushButton* Command5 = nullptr;  // 确认修改
    QPushButton* Command6 = nullptr;  // 返 回
    QPushButton* Command7 = nullptr;  // 输照片
    QPushButton* Command8 = nullptr;  // 清照片

    void ShowCurrentRecord();
    void UpdateNavigationButtons();
    // Why the register must not be replaced now ("" when it may): a new record being added or a
    // chosen photo not yet saved would be lost.
    QString ReplaceRefusal() const;
    // The register changed under the window (restored, imported into): locks editing and shows
    // the first record of the register as it is now. A record being added is kept on screen.
    void Reload();

    // What the buttons do (they are connected to these; tests may call them directly).
    enum class Move { First, Last, Previous, Next };
    void moveTo(Move where);
    void goToRecord();
    void toggleLock();
    void addRecord();
    void deleteRecord();
    void saveRecord();
    void choosePhoto();
    void clearPhoto();
    // A click on a date box opens the date dialog for it.
    void pickDate(QLineEdit* box, const Catalog::ColumnDef* column);

    // Window state, readable by tests.
    const RecordEditorPresenter& state() const { return presenter_; }
    int NewRecordPending() const { return presenter_.isAdding() ? 1 : 0; }
    int PhotoChosen() const { return presenter_.photoChoice() ? 1 : 0; }
    bool ShowsPlaceholder() const;

    static const QString Caption;  // "科研成果信息维护"
    static const QString PhotoFilter;
    static const QString PhotoDialogTitle;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    explicit RecordEditor(AppContext& ctx, QWidget* parent = nullptr);
    ~RecordEditor() override;
    void buildControls();
    void load();
    void loadCodeLists();
    void closingSteps();

    void saveEditedRecord();
    void saveNewRecord();
    bool duplicateNameFound();  // on the records Data3 holds
    void writeFields(Recordset* rs);
    bool writeChosenPhoto(Recordset* rs);
    bool writeAndUpdate(Recordset* rs);

    void setInputsEnabled(bool on);
    void showStoredPhoto();
    void dropPhotoChoice();
    void abandonPendingRecord();
    void setPositionDisplay();
    void applyLockState();

    Recordset* records() const;  // Data1's recordset; throws 3021 when it is not open
    void showError(const EngineError& e);
    void showMessage(const QString& text);
    QString location(const QString& tail = QString()) const;

    AppContext& ctx_;
    RecordEditorPresenter presenter_;
    RecordPanel* panel_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* bonusEdit_ = nullptr;
    bool centred_ = false;

    static RecordEditor* instance_;
};

