// The record maintenance window: browses the 科研成果 records one at a time and, once unlocked,
// edits, adds and deletes them and gives them photos.
//
// The window exists once. Instance() creates it and runs its loading steps without showing it
// ("loading hidden": the condition editor reads the drop-down lists and Data1 this way); the
// 信息维护 command shows it. Closing it (返 回 or the close box) unloads it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class DataControl;
class EngineError;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class FrmManage : public QWidget {
    Q_OBJECT
  public:
    static FrmManage* Instance();  // creates and loads the window when it is not loaded
    static bool IsLoaded();
    static void Unload();  // runs the closing steps and deletes the window

    // Record controls. Combo1(i) lists the names of code table i in stored order, then " ".
    QLineEdit* Text1[7] = {};
    QComboBox* Combo1[5] = {};
    QTextEdit* RichTextBox1 = nullptr;
    QLabel* Image2 = nullptr;    // the photo display
    QLineEdit* Text2 = nullptr;  // position display "n / count"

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

    // Click handlers (the buttons are connected to them; tests may call them directly).
    void Command_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();
    void Command8_Click();
    // A click on Text1(index): the date boxes 1, 2, 3 and 5 open the date dialog.
    void Text1_Click(int index);

    // Window state, readable by tests.
    int NewRecordPending() const { return newRecordPending_; }
    int PhotoChosen() const { return photoChosen_; }
    bool ShowsPlaceholder() const { return showsPlaceholder_; }
    // The placeholder picture shown for records without a photo (95x85).
    static QPixmap PlaceholderPicture();

    // Photo files larger than this are refused.
    static constexpr qint64 MaxPhotoFileBytes = 20 * 1024 * 1024;
    // Pictures with more pixels than this are refused before they are decoded.
    static constexpr qint64 MaxPhotoPixels = 50'000'000;
    // Reads a picture file for 输照片: the file's bytes and the decoded image, or an empty result
    // and a message that says why the file cannot be used.
    static bool ReadPictureFile(const QString& path, QByteArray& bytes, QImage& image, QString& error);
    // Decodes stored photo bytes for display (null for bytes that are not a usable picture).
    static QImage DecodePicture(const QByteArray& bytes);
    // Reads a number from the start of a text: blanks, tabs and line breaks anywhere are skipped,
    // then an optional sign, digits with at most one decimal point and an optional exponent;
    // 0 when the text does not start with a number.
    static double ReadNumber(const QString& text);

    static const QString Caption;  // "科研成果信息维护"
    static const QString PhotoFilter;
    static const QString PhotoDialogTitle;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    explicit FrmManage(QWidget* parent = nullptr);
    ~FrmManage() override;
    void BuildControls();
    void Load();
    void ClosingSteps();

    void SaveEditedRecord();
    void SaveNewRecord();
    bool DuplicateNameFound();  // on the records Data3 holds
    void WriteFields(class Recordset* rs);
    bool WriteChosenPhoto(class Recordset* rs);
    bool WriteAndUpdate(class Recordset* rs);

    void SetInputsEnabled(bool on);
    void ShowPlaceholder();
    void ShowPicture(const QImage& image);
    void ShowStoredPhoto();
    void DropPhotoChoice();
    void AbandonPendingRecord();
    void SetPositionDisplay();

    class Recordset* rs1() const;  // Data1's recordset; throws 3021 when it is not open
    void ShowError(const EngineError& e);
    void ShowMessage(const QString& text);

    int newRecordPending_ = 0;
    int photoChosen_ = 0;
    bool showsPlaceholder_ = true;
    bool centred_ = false;
    QString photoFileName_;  // the file chosen last with 输照片
    QByteArray photoBytes_;  // its bytes, read when it was chosen

    static FrmManage* instance_;
};
