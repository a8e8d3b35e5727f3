// The record panel: the boxes, drop-down lists, summary box and photo frame that show one
// 科研成果 record, made from the schema catalog. One table binds every control to its catalog column
// and objectName; building, showing and reading a record all walk that table, so a column the
// catalog gains later appears in the window (a label and a one-line box after the designed
// controls) with no other edit.
//
// The maintenance window edits through it; a read-only panel serves windows that only show records.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

#include "catalog.h"
#include "engine.h"

class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QTextEdit;
class QWidget;

// A multi-line box that wraps its text and keeps line breaks. At most maxLength() characters can
// be typed (a line break counts as one); a longer text put in by setText() stays whole, and typing
// can shorten it but not lengthen it.
class MultiLineBox : public QPlainTextEdit {
  public:
    MultiLineBox(int maxLength, QWidget* parent);
    QString text() const { return toPlainText(); }
    // Shows the text from its start.
    void setText(const QString& text);
    int maxLength() const { return maxLength_; }

  private:
    void textEdited();

    int maxLength_;
    int allowed_;  // the longest text typing may leave
    QString accepted_;
};

class RecordPanel : public QObject {
    Q_OBJECT
  public:
    // How the designed controls are arranged: the maintenance window's frames, or the query
    // window's one frame with three columns of fields beside the photo and the summary at the right.
    enum class Layout { Maintenance, Query };

    // Where the controls go: the record frame (name, categories, dates, people, photo), the award
    // frame, the summary frame, and the widget that receives the rows of columns added later.
    // The query layout puts every designed control in the record frame.
    struct Frames {
        QWidget* record = nullptr;
        QWidget* award = nullptr;
        QWidget* summary = nullptr;
        QWidget* added = nullptr;
        int addedTop = 0;  // y in `added` where the first added row goes
        Layout layout = Layout::Maintenance;
    };

    // One control bound to one catalog column.
    struct Binding {
        const Catalog::ColumnDef* column = nullptr;
        QWidget* widget = nullptr;
        QString objectName;
    };

    RecordPanel(const Frames& frames, bool readOnly, QObject* parent = nullptr);

    const QList<Binding>& bindings() const { return bindings_; }
    bool readOnly() const { return readOnly_; }

    // The designed controls: Text1(index), Combo1(index), RichTextBox1, Image2.
    // Text1(4), the people of the project, is the multi-line peopleBox(); textBox(4) is null.
    QLineEdit* textBox(int designIndex) const { return textBoxes_[designIndex]; }
    MultiLineBox* peopleBox() const { return people_; }
    QComboBox* codeList(int designIndex) const { return codeLists_[designIndex]; }
    QTextEdit* summaryEdit() const { return summary_; }
    QLabel* photoFrame() const { return photo_; }
    // The boxes of columns added after the design, in stored order.
    const QList<QLineEdit*>& addedBoxes() const { return addedBoxes_; }
    // The height the rows of added columns take (0 when the catalog has none).
    int addedHeight() const { return addedHeight_; }

    // Fills the drop-down list of a code table: its names, then " " (no choice).
    void setCodeList(Catalog::CodeTable table, const QStringList& names);

    // Empties every box and puts every list on its " " item.
    void clear();
    // Shows a record: value(column) reads a column of it and may throw EngineError. Every column is
    // tried; the first error is returned in firstError. The return value lists the messages for
    // coded values that are not in their lists.
    QStringList show(const std::function<QVariant(const QString& column)>& value,
                     std::optional<EngineError>& firstError);

    // What the panel holds for one column, trimmed (the photo is not among them).
    struct Entry {
        const Catalog::ColumnDef* column = nullptr;
        QString text;
        bool asShown = false;  // the box still holds the text show() put into it
    };
    // In the order a save writes them: the boxes, the lists, the summary, then added columns.
    QList<Entry> entries() const;

    // Editable or not (always not in a read-only panel, whose boxes are also read-only): boxes, lists and summary.
    void setEditable(bool on);

    // The photo frame: the placeholder, a picture stretched to the frame, or an empty frame for a
    // picture that cannot be drawn (null image).
    void showPlaceholder();
    void showPicture(const QImage& image);
    bool showsPlaceholder() const { return showsPlaceholder_; }

  signals:
    // A left click on a date box (a column whose editor is Editor::Date).
    void dateBoxClicked(QLineEdit* box, const Catalog::ColumnDef* column);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void buildDesigned(const Frames& frames);
    void buildAdded(const Frames& frames);
    QString textOf(QWidget* w) const;
    // Puts a text into a box whole: the box's length limit holds for typing only.
    void setWholeText(QLineEdit* box, const QString& text);

    bool readOnly_ = false;
    bool showsPlaceholder_ = true;
    QList<Binding> bindings_;
    QLineEdit* textBoxes_[7] = {};
    MultiLineBox* people_ = nullptr;
    QComboBox* codeLists_[5] = {};
    QTextEdit* summary_ = nullptr;
    QLabel* photo_ = nullptr;
    QList<QLineEdit*> addedBoxes_;
    QHash<const QWidget*, QString> shownTexts_;  // what show() put into each box
    int addedHeight_ = 0;
};
