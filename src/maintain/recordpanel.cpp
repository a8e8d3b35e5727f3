/*
 * Builds the record panel's controls from a per-layout design table and then from the catalog's
 * added columns. Each control goes into bindings_ in creation order: the photo, the seven Text1
 * controls, the five Combo1 lists, the summary, then the added boxes. show() fills the controls in
 * fixed passes and remembers what each bound line edit then holds. entries() reads the controls
 * back, trimmed, in save order, and clear() resets them. Typing limits let text put in by code
 * stay whole, while typing can only shorten it; MultiLineBox keeps the same rule for the people
 * box by undoing edits that are too long.
 */
#include "recordpanel.h"

#include "convert.h"
#include "vb.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextEdit>

#include "photo.h"

#include <algorithm>

namespace {
// Colours as &H00BBGGRR values.
constexpr quint32 kBoxBack = 0x00C0FFC0;  // light green
constexpr quint32 kBoxFore = 0x00FF00FF;  // magenta
constexpr quint32 kBlue = 0x00FF0000;

// Height of each label and box in the rows of added columns.
constexpr int kRowHeight = 24;

// Where a designed control sits: its frame, its rectangle and its label.
enum class Frame { Record, Award };
// Design entry for one label and control pair; rect and labelRect are in the coordinates of the
// frame chosen by frame.
struct Place {
    Frame frame;
    QRect rect;
    const char* label;
    const char* labelName;
    QRect labelRect;
    // Passed to SetTypingLimit, which ignores 0 or less, so lists and unlimited boxes get no
    // limit.
    int maxLength;        // 0: no limit (lists)
    const char* toolTip;  // nullptr: none of its own
};

// Text1(0..6).
const Place kTextPlaces[7] = {
    {Frame::Record, {222, 22, 546, 24}, "成果名称", "Label1", {126, 22, 92, 24}, 30, nullptr},
    {Frame::Record,
     {222, 102, 200, 24},
     "项目起始时间",
     "Label4",
     {126, 102, 92, 24},
     10,
     "点击此框修改项目起始时间： YYYY-MM-DD"},
    {Frame::Record,
     {534, 102, 234, 24},
     "项目终止时间",
     "Label5",
     {430, 102, 100, 24},
     10,
     "点击此框修改项目终止时间： YYYY-MM-DD"},
    {Frame::Record,
     {534, 142, 234, 24},
     "鉴定时间",
     "Label7",
     {430, 142, 100, 24},
     10,
     "点击此框修改鉴定时间： YYYY-MM-DD"},
    {Frame::Record, {116, 214, 652, 36}, "主要项目人员", "Label8", {12, 214, 100, 36}, 50, nullptr},
    {Frame::Award,
     {500, 24, 110, 24},
     "获奖时间",
     "Label11",
     {426, 24, 70, 24},
     10,
     "点击此框修改获奖时间： YYYY-MM-DD"},
    {Frame::Award, {690, 24, 78, 24}, "奖金总额", "Label12", {616, 24, 70, 24}, 10, nullptr},
};
// Combo1(0..4).
const Place kListPlaces[5] = {
    {Frame::Record, {222, 62, 200, 24}, "成果分类", "Label2", {126, 62, 92, 24}, 0, nullptr},
    {Frame::Record, {534, 62, 234, 24}, "项目分类", "Label3", {430, 62, 100, 24}, 0, nullptr},
    {Frame::Record, {222, 142, 200, 24}, "鉴定单位", "Label6", {126, 142, 92, 24}, 0, nullptr},
    {Frame::Award, {80, 24, 110, 24}, "奖励等级", "Label9", {6, 24, 70, 24}, 0, nullptr},
    {Frame::Award, {270, 24, 150, 24}, "奖励部门", "Label10", {196, 24, 70, 24}, 0, nullptr},
};

// The query layout: three columns of label and field to the right of the photo, five rows; in
// twips from the frame's corner.
struct QueryCell {
    // col is 0..2 and row is 0..4; span is how many columns the field reaches across; height is in
    // twips.
    int col, row, span, height;
    const char* label;
    const char* toolTip;
};
// Indexed like Text1(0..6): QueryPlace borrows each box's maxLength from kTextPlaces at the same
// index.
const QueryCell kQueryTextCells[7] = {
    {0, 0, 2, 360, "成果名称", nullptr},
    {0, 2, 1, 360, "起始时间", "项目起始时间"},
    {1, 2, 1, 360, "终止时间", "项目终止时间"},
    {2, 1, 1, 360, "鉴定时间", "鉴定时间： YYYY-MM-DD"},
    {0, 4, 3, 700, "项目人员", nullptr},
    {2, 2, 1, 360, "获奖时间", "获奖时间： YYYY-MM-DD"},
    {2, 3, 1, 360, "奖金总额", nullptr},
};
const QueryCell kQueryListCells[5] = {
    {2, 0, 1, 360, "成果分类", nullptr}, {0, 1, 1, 360, "项目分类", nullptr},
    {1, 1, 1, 360, "鉴定单位", nullptr}, {0, 3, 1, 360, "奖励等级", nullptr},
    {1, 3, 1, 360, "奖励部门", nullptr},
};

// Each of the four values goes through Vb::Px on its own.
QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

// Worked example: col 1, row 2 gives x = 1750 + 2700 = 4450 and y = 330 + 960 = 1290. The field
// starts at 5350, and a span of 3 makes it 1700 + 2 × 2700 = 7100 wide. Every query control lands
// in the record frame, and its label gets no object name.
Place QueryPlace(const QueryCell& c, int maxLength) {
    const int x = 1750 + c.col * 2700, y = 330 + c.row * 480;
    return {Frame::Record,
            TwipsRect(x + 900, y, 1700 + (c.span - 1) * 2700, c.height),
            c.label,
            nullptr,
            TwipsRect(x, y, 850, 360),
            maxLength,
            c.toolTip};
}

// Everything that differs between the layouts.
struct Design {
    Place text[7];
    Place lists[5];
    QRect photo;
    const char* photoName;
    const char* photoToolTip;
    QRect summary;
    const char* summaryName;
    bool plainLabels;  // the query window's labels: regular weight on the button face
};

// Both designs are function-local statics built on first use, so the returned reference stays
// valid; any layout other than Query gets the maintenance design.
const Design& DesignOf(RecordPanel::Layout layout) {
    static const Design maintenance = [] {
        Design d{};
        std::copy(std::begin(kTextPlaces), std::end(kTextPlaces), d.text);
        std::copy(std::begin(kListPlaces), std::end(kListPlaces), d.lists);
        d.photo = QRect(12, 22, 104, 120);
        d.photoName = "Image2";
        d.photoToolTip = "获奖成果照片，图像大小不限，建议图像像素95×110。";
        d.summary = QRect(8, 20, 740, 62);
        d.summaryName = "RichTextBox1";
        d.plainLabels = false;
        return d;
    }();
    static const Design query = [] {
        Design d{};
        // The query layout has no places of its own for limits, so typing limits match the
        // maintenance window box for box.
        for (int i = 0; i < 7; ++i) d.text[i] = QueryPlace(kQueryTextCells[i], kTextPlaces[i].maxLength);
        for (int i = 0; i < 5; ++i) d.lists[i] = QueryPlace(kQueryListCells[i], 0);
        d.photo = TwipsRect(150, 330, 1425, 1650);
        d.photoName = "Image1";
        d.photoToolTip = nullptr;
        d.summary = TwipsRect(9950, 330, 2300, 2850);
        d.summaryName = "RichTextBox1";
        d.plainLabels = true;
        return d;
    }();
    return layout == RecordPanel::Layout::Query ? query : maintenance;
}

// Plain labels get both colours through Vb::SetColors, while bold labels only change their text
// colour through the palette. Right alignment puts the text against the control beside it.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& r, const QString& name, bool plain = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    if (plain) {
        l->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
        Vb::SetColors(l, 0x8000000F, kBlue);
    } else {
        l->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Vb::Color(kBlue));
        l->setPalette(p);
    }
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// One font and one colour pair for every box, list, summary and people box.
void StyleBox(QWidget* w) {
    w->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Vb::SetColors(w, kBoxBack, kBoxFore);
}

// Dynamic property name that carries a box's typing limit from SetTypingLimit to setWholeText.
const char* const kTypingLimit = "typingLimit";
constexpr int kPeopleIndex = 4;  // Text1(4): the people of the project, on several lines

// A drop-down list that shows its text centred in the field beside its arrow, as the boxes do.
class CentredList : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    // The current text is cleared before the style draws the frame, arrow and label, so only the
    // saved copy appears, drawn centred in the edit-field rectangle.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QString text = opt.currentText;
        opt.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        style()->drawItemText(&painter, field, Qt::AlignCenter, palette(), isEnabled(), text,
                              QPalette::ButtonText);
    }
};

QLineEdit* MakeBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignCenter);
    StyleBox(box);
    return box;
}

// Limits what can be typed into a box to `limit` characters (0: no limit). A longer text put into
// the box stays whole; typing can shorten it but not lengthen it.
void SetTypingLimit(QLineEdit* box, int limit) {
    // No limit means no property either, so setWholeText later leaves such a box's maxLength
    // alone.
    if (limit <= 0) return;
    box->setProperty(kTypingLimit, limit);
    box->setMaxLength(limit);
    QObject::connect(box, &QLineEdit::textEdited, box, [box, limit](const QString& text) {
        // textEdited fires only on user edits. With limit 10 and a 14-character text put in by
        // code, deleting one character lowers maxLength to 13, so the text can shrink but never
        // grow back.
        box->setMaxLength(std::max<int>(limit, text.size()));
    });
}

// The text a stored value shows as: dates as yyyy-MM-dd, amounts in their short form.
QString DisplayText(const QVariant& v) {
    // Anything that is not a date or a double shows as its plain string conversion.
    if (v.typeId() == QMetaType::QDate) return Convert::FormatDate(v.toDate());
    if (v.typeId() == QMetaType::Double) return Convert::FormatAmount(v.toDouble());
    return v.toString();
}
}  // namespace

// Controls are built before the event filter is installed, so added columns with a date editor get
// date clicks as well.
RecordPanel::RecordPanel(const Frames& frames, bool readOnly, QObject* parent)
    : QObject(parent), readOnly_(readOnly) {
    buildDesigned(frames);
    buildAdded(frames);
    for (const Binding& b : bindings_)
        if (b.column && b.column->editor == Catalog::Editor::Date) b.widget->installEventFilter(this);
    if (readOnly_) {
        // Disables every control except the photo; KeepColorsWhenDisabled and read-only mode then
        // keep the text readable and selectable.
        setEditable(false);
        // Disabled here means "shown only": the record stays as readable as in an unlocked window.
        for (const Binding& b : bindings_) {
            if (b.widget == photo_) continue;
            Vb::KeepColorsWhenDisabled(b.widget);
            if (auto* box = qobject_cast<QLineEdit*>(b.widget)) box->setReadOnly(true);
            if (auto* memo = qobject_cast<QTextEdit*>(b.widget)) memo->setReadOnly(true);
            // The people box is a QPlainTextEdit, neither a QLineEdit nor a QTextEdit, so it needs
            // its own case.
            if (b.widget == people_) people_->setReadOnly(true);
        }
    }
    // A new panel shows the placeholder until a record's picture is put in.
    showPlaceholder();
}

void RecordPanel::buildDesigned(const Frames& frames) {
    const Design& design = DesignOf(frames.layout);
    const bool query = frames.layout == Layout::Query;
    // The query layout has one frame, so award and summary controls go into the record frame as
    // well.
    QWidget* const awardFrame = query ? frames.record : frames.award;
    QWidget* const summaryFrame = query ? frames.record : frames.summary;
    auto frameOf = [&](Frame f) { return f == Frame::Record ? frames.record : awardFrame; };
    const Place* const texts = design.text;
    const Place* const lists = design.lists;
    auto label = [&](const Place& p) {
        MakeLabel(frameOf(p.frame), QString::fromUtf8(p.label), p.labelRect,
                  p.labelName ? QString::fromLatin1(p.labelName) : QString(), design.plainLabels);
    };

    photo_ = new QLabel(frames.record);
    photo_->setObjectName(QString::fromLatin1(design.photoName));
    photo_->setGeometry(design.photo);
    photo_->setFrameShape(QFrame::Box);
    photo_->setAlignment(Qt::AlignCenter);
    if (design.photoToolTip) photo_->setToolTip(QString::fromUtf8(design.photoToolTip));
    // The photo binding is the first entry in bindings_; setEditable, entries() and the read-only
    // pass all skip it.
    bindings_.append({Catalog::Column(Catalog::PhotoColumn), photo_, photo_->objectName()});

    for (int i = 0; i < 7; ++i) {
        const Place& p = texts[i];
        const QString name = QStringLiteral("Text1(%1)").arg(i);
        QWidget* control = nullptr;
        // Text1(4) becomes the multi-line people box, which leaves textBoxes_[4] null.
        if (i == kPeopleIndex) {
            people_ = new MultiLineBox(p.maxLength, frameOf(p.frame));
            people_->setObjectName(name);
            StyleBox(people_);
            control = people_;
        } else {
            QLineEdit* box = MakeBox(frameOf(p.frame), name);
            SetTypingLimit(box, p.maxLength);
            textBoxes_[i] = box;
            control = box;
        }
        if (p.toolTip) control->setToolTip(QString::fromUtf8(p.toolTip));
        bindings_.append({Catalog::TextBoxColumn(i), control, name});
    }
    for (int i = 0; i < 5; ++i) {
        const Place& p = lists[i];
        auto* list = new CentredList(frameOf(p.frame));
        list->setObjectName(QStringLiteral("Combo1(%1)").arg(i));
        StyleBox(list);
        const Catalog::ColumnDef* column = Catalog::CodeListColumn(i);
        // The tooltip names the column's code table when there is one, and otherwise falls back to
        // the design label.
        const QString table =
            column && column->codeList ? Catalog::Code(*column->codeList).name : QString::fromUtf8(p.label);
        list->setToolTip(QStringLiteral("%1下拉列表内容在“信息编码\\%1”中加入").arg(table));
        codeLists_[i] = list;
        bindings_.append({column, list, list->objectName()});
    }

    // The labels, then the places of the controls beside them.
    const struct {
        const Place* place;
        QWidget* widget;
    } order[] = {{&texts[0], textBoxes_[0]}, {&lists[0], codeLists_[0]},
                 {&lists[1], codeLists_[1]}, {&texts[1], textBoxes_[1]},
                 {&texts[2], textBoxes_[2]}, {&lists[2], codeLists_[2]},
                 {&texts[3], textBoxes_[3]}, {&texts[4], people_}};
    for (const auto& o : order) {
        label(*o.place);
        o.widget->setGeometry(o.place->rect);
    }

    summary_ = new QTextEdit(summaryFrame);
    summary_->setObjectName(QString::fromLatin1(design.summaryName));
    summary_->setGeometry(design.summary);
    summary_->setAcceptRichText(false);
    StyleBox(summary_);
    bindings_.append({Catalog::Column(Catalog::MemoColumn), summary_, summary_->objectName()});

    const struct {
        const Place* place;
        QWidget* widget;
    } award[] = {{&lists[3], codeLists_[3]},
                 {&lists[4], codeLists_[4]},
                 {&texts[5], textBoxes_[5]},
                 {&texts[6], textBoxes_[6]}};
    for (const auto& o : award) {
        label(*o.place);
        o.widget->setGeometry(o.place->rect);
    }
}

// Columns added after the design: two to a row, a label and a one-line box each, in rows beneath
// the designed frames.
void RecordPanel::buildAdded(const Frames& frames) {
    // Worked example: the fourth added column, k = 3, sits at x = 6 + 1 × (100 + 270 + 16) = 392
    // and y = addedTop + 30, with its box at 496. Three columns give addedHeight = ((3 + 1) / 2) ×
    // 30 = 60.
    const QList<const Catalog::ColumnDef*> added = Catalog::AddedColumns();
    // Without an added frame, no added columns are bound at all, and addedHeight stays 0.
    if (added.isEmpty() || !frames.added) return;
    constexpr int labelWidth = 100, boxWidth = 270, rowStep = 30, left = 6;
    for (int k = 0; k < added.size(); ++k) {
        const Catalog::ColumnDef* column = added[k];
        const int x = left + (k % 2) * (labelWidth + boxWidth + 16);
        const int y = frames.addedTop + (k / 2) * rowStep;
        // A column with no label is captioned with its name.
        const QString caption = column->label.isEmpty() ? column->name : column->label;
        MakeLabel(frames.added, caption, QRect(x, y, labelWidth, kRowHeight),
                  QStringLiteral("Label_%1").arg(column->name));
        QLineEdit* box = MakeBox(frames.added, column->name);
        box->setGeometry(x + labelWidth + 4, y, boxWidth, kRowHeight);
        // The column width becomes the typing limit; a width of 0 or less sets none.
        SetTypingLimit(box, column->width);
        addedBoxes_.append(box);
        bindings_.append({column, box, box->objectName()});
    }
    addedHeight_ = ((added.size() + 1) / 2) * rowStep;
}

// Only lists bound to a column of this code table are refilled. clear() drops the current choice,
// so a record has to be shown again afterwards. The trailing " " is the item clear() selects.
void RecordPanel::setCodeList(Catalog::CodeTable table, const QStringList& names) {
    for (const Binding& b : bindings_) {
        if (!b.column || b.column->codeList != table) continue;
        auto* list = qobject_cast<QComboBox*>(b.widget);
        if (!list) continue;
        list->clear();
        list->addItems(names);
        list->addItem(QStringLiteral(" "));
    }
}

void RecordPanel::setWholeText(QLineEdit* box, const QString& text) {
    // A box with no limit property reads 0 here and keeps its maxLength; otherwise maxLength is
    // raised so setText does not cut a longer text.
    const int limit = box->property(kTypingLimit).toInt();
    if (limit > 0) box->setMaxLength(std::max<int>(limit, text.size()));
    box->setText(text);
    box->setCursorPosition(0);  // a long text shows its start
}

void RecordPanel::clear() {
    // With no shown texts left, entries() reports asShown false for every box until show() runs
    // again.
    shownTexts_.clear();
    for (const Binding& b : bindings_) {
        if (auto* box = qobject_cast<QLineEdit*>(b.widget))
            setWholeText(box, QString());
        else if (auto* list = qobject_cast<QComboBox*>(b.widget))
            list->setCurrentIndex(list->count() - 1);
        else if (auto* memo = qobject_cast<QTextEdit*>(b.widget))
            memo->clear();
        else if (b.widget == people_)
            people_->setText(QString());
    }
}

// A null value or a failed read leaves its control untouched, so callers call clear() first to
// avoid keeping an earlier record's text.
QStringList RecordPanel::show(const std::function<QVariant(const QString& column)>& value,
                              std::optional<EngineError>& firstError) {
    QStringList notices;
    auto read = [&](const Binding& b, auto&& use) {
        try {
            const QVariant v = value(b.column->name);
            if (!v.isNull()) use(v);
        } catch (const EngineError& e) {
            // Every column is tried; the caller shows the first failure once.
            if (!firstError) firstError = e;
        }
    };
    // Boxes first, then the summary, then the lists, as the record was always shown.
    for (const Binding& b : bindings_)
        if (auto* box = qobject_cast<QLineEdit*>(b.widget); box && b.column)
            read(b, [&](const QVariant& v) { setWholeText(box, DisplayText(v)); });
    // Taken after all boxes are filled, this records every bound line edit, including those left
    // unchanged by a null or failed read.
    for (const Binding& b : bindings_)
        if (auto* box = qobject_cast<QLineEdit*>(b.widget); box && b.column) shownTexts_[box] = box->text();
    if (people_)
        for (const Binding& b : bindings_)
            if (b.widget == people_ && b.column)
                read(b, [&](const QVariant& v) { people_->setText(v.toString()); });
    for (const Binding& b : bindings_)
        if (auto* memo = qobject_cast<QTextEdit*>(b.widget); memo && b.column)
            read(b, [&](const QVariant& v) { memo->setPlainText(v.toString()); });
    // Coded fields: the list item equal to the stored name, character for character.
    for (const Binding& b : bindings_) {
        auto* list = qobject_cast<QComboBox*>(b.widget);
        if (!list || !b.column) continue;
        read(b, [&](const QVariant& v) {
            const QString stored = v.toString();
            // A blank stored value keeps the list where it was, usually on " " after clear().
            if (stored.trimmed().isEmpty()) return;
            // The match is exact and case sensitive; on a miss the list keeps its item and a
            // message naming the stored text and the column is returned.
            const int k = list->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (k >= 0) {
                list->setCurrentIndex(k);
                return;
            }
            notices << QStringLiteral("“%1”不在%2列表中，请在“信息编码\\%2”中加入之。")
                           .arg(stored, b.column->name);
        });
    }
    return notices;
}

// The people box is matched by pointer because it is not one of the three cast types; the photo
// label falls through to an empty string.
QString RecordPanel::textOf(QWidget* w) const {
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box->text().trimmed();
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText().trimmed();
    if (auto* memo = qobject_cast<QTextEdit*>(w)) return memo->toPlainText().trimmed();
    if (w == people_) return people_->text().trimmed();
    return {};
}

// Controls without a bound column give no entry. The lambda scans all bindings, so a widget bound
// twice would give two entries.
QList<RecordPanel::Entry> RecordPanel::entries() const {
    QList<Entry> out;
    auto add = [&](QWidget* w) {
        for (const Binding& b : bindings_)
            if (b.widget == w && b.column) {
                const auto shown = shownTexts_.constFind(w);
                const auto* box = qobject_cast<const QLineEdit*>(w);
                // Only line edits can be asShown. The comparison uses the untrimmed text, so even
                // an added trailing space counts as a change.
                const bool asShown = box && shown != shownTexts_.constEnd() && *shown == box->text();
                out.append({b.column, textOf(w), asShown});
            }
    };
    for (int i = 0; i < 7; ++i) add(i == kPeopleIndex ? static_cast<QWidget*>(people_) : textBoxes_[i]);
    for (QComboBox* list : codeLists_) add(list);
    add(summary_);
    for (QLineEdit* box : addedBoxes_) add(box);
    return out;
}

void RecordPanel::setEditable(bool on) {
    // A read-only panel ignores on, so nothing can ever be enabled.
    if (readOnly_) on = false;
    for (const Binding& b : bindings_)
        if (b.widget != photo_) b.widget->setEnabled(on);
}

void RecordPanel::showPlaceholder() {
    // Scaled to the contents rect, inside the box border, with the aspect ratio ignored.
    photo_->setPixmap(Photo::PlaceholderPicture().scaled(photo_->contentsRect().size(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation));
    showsPlaceholder_ = true;
}

void RecordPanel::showPicture(const QImage& image) {
    if (image.isNull()) {
        // A stored photo that cannot be drawn: an empty frame, not the "no photo" placeholder.
        photo_->clear();
        showsPlaceholder_ = false;
        return;
    }
    // Stretched to the frame, as the photo frame always was.
    photo_->setPixmap(QPixmap::fromImage(
        image.scaled(photo_->contentsRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    showsPlaceholder_ = false;
}

bool RecordPanel::eventFilter(QObject* o, QEvent* e) {
    // Only left-button releases count. The filter is installed only on date widgets, and the
    // binding lookup supplies the column the signal sends.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        for (const Binding& b : bindings_)
            if (b.widget == o) emit dateBoxClicked(static_cast<QLineEdit*>(b.widget), b.column);
    }
    // The event always passes on, so the box still handles the click itself.
    return QObject::eventFilter(o, e);
}

MultiLineBox::MultiLineBox(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), maxLength_(maxLength), allowed_(maxLength) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    document()->setDefaultTextOption(option);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
}

void MultiLineBox::setText(const QString& text) {
    // A longer text raises allowed_ to its own length, so it is shown whole.
    allowed_ = std::max<int>(maxLength_, text.size());
    accepted_ = text;
    {
        const QSignalBlocker block(this);
        setPlainText(text);
    }
    // The cursor and the scroll bar go back to the start, so a long text shows its first line.
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
}

// Typing that would make the text longer than allowed is undone, the cursor kept where it was.
void MultiLineBox::textEdited() {
    const QString now = toPlainText();
    // An accepted edit lowers allowed_ to max(maxLength, size), so once a long text is shortened
    // it cannot grow back.
    if (now.size() <= allowed_) {
        allowed_ = std::max<int>(maxLength_, now.size());
        accepted_ = now;
        return;
    }
    // Worked example: limit 50 and 50 accepted characters; pasting 3 at position 10 gives 53 with
    // the cursor at 13. 13 − 3 = 10 puts the cursor back where the paste began, and the min and
    // max keep it inside the restored text.
    const int position =
        std::min<int>(textCursor().position() - (now.size() - accepted_.size()), accepted_.size());
    {
        const QSignalBlocker block(this);
        setPlainText(accepted_);
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::max(0, position));
    setTextCursor(cursor);
}
