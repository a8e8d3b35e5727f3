// The record maintenance window's changes: lock, add, delete, photos and saving.
#include "recordeditor.h"

#include "appcontext.h"
#include "catalog.h"
#include "dialect.h"
#include "datacontrol.h"
#include "engine.h"
#include "numbers.h"
#include "platform.h"
#include "recordpanel.h"
#include "useraction.h"

#include <QLineEdit>
#include <QPushButton>

#include <cfloat>
#include <cmath>

namespace {
const QString kUnlockCaption = QStringLiteral("记录解锁");  // shown while locked
const QString kLockCaption = QStringLiteral("记录锁定");    // shown while unlocked
const QString kNameEmpty = QStringLiteral("“成果名称”不能为空！");
}  // namespace

// ---------------------------------------------------------------------------------------------
// Lock, add, delete

void RecordEditor::toggleLock() {
    const bool wasAdding = presenter_.toggleLock();
    if (!presenter_.isLocked()) {
        Command2->setText(kLockCaption);
        for (QPushButton* b : {Command3, Command4, Command5}) b->setEnabled(true);
        int count = 0;
        try {
            count = records()->RecordCount();
        } catch (const EngineError&) {
            // No open cursor counts as no record: the inputs stay disabled.
            count = 0;
        }
        if (count == 0) return;
        Command7->setEnabled(true);
        Command8->setEnabled(true);
        setInputsEnabled(true);
    } else {
        Command2->setText(kUnlockCaption);
        for (QPushButton* b : {Command3, Command4, Command5, Command7, Command8}) b->setEnabled(false);
        setInputsEnabled(false);
    }
    if (wasAdding) abandonPendingRecord();
}

void RecordEditor::addRecord() {
    setInputsEnabled(true);
    // A second click keeps what was typed for the record being added.
    if (!presenter_.startAdding()) return;
    panel_->clear();
    panel_->showPlaceholder();
    int count = 0;
    try {
        Recordset* rs = records();
        count = rs->RecordCount();
        if (count > 0) rs->MoveLast();
    } catch (const EngineError&) {
        // No open cursor: the new record is numbered as the first one.
    }
    Text2->setText(QStringLiteral("%1 / %1").arg(count + 1));
    Command7->setEnabled(true);
    Command8->setEnabled(true);
}

void RecordEditor::deleteRecord() {
    // The record on screen exists only on screen: deleting it means abandoning it.
    if (presenter_.isAdding()) {
        abandonPendingRecord();
        return;
    }
    try {
        Recordset* rs = records();
        if (rs->RecordCount() == 0) {
            panel_->showPlaceholder();
            return;
        }
        if (platform().MsgBox(QStringLiteral("确实要删除此条记录吗？"), MsgButtons::YesNo,
                              MsgIcon::Information, QStringLiteral("删除记录"), this) != MsgAnswer::Yes)
            return;
        if (rs->Bof()) rs->MoveNext();
        if (rs->Eof()) rs->MovePrevious();
        rs->Delete();
        rs->MoveNext();
        // After the only record there is nothing to go back to.
        if (rs->Eof() && rs->RecordCount() > 0) rs->MovePrevious();
        ShowCurrentRecord();
        UpdateNavigationButtons();
    } catch (const EngineError& e) {
        showMessage(e.description());
    }
}

// ---------------------------------------------------------------------------------------------
// Photos

void RecordEditor::choosePhoto() {
    const QString chosen = platform().OpenFileDialog(PhotoDialogTitle, PhotoFilter, 1, this).trimmed();
    if (chosen.isEmpty()) {
        presenter_.dropPhoto();
        panel_->showPlaceholder();
        return;
    }
    QByteArray bytes;
    QImage image;
    QString error;
    if (!Photo::ReadPictureFile(chosen, bytes, image, error)) {
        showMessage(error);
        // Nothing is chosen: the display shows what the record holds.
        presenter_.choosePhoto({});
        dropPhotoChoice();
        return;
    }
    presenter_.choosePhoto({chosen, bytes});
    panel_->showPicture(image);
}

void RecordEditor::clearPhoto() {
    // Clearing shows the placeholder and drops a chosen picture: what a save stores is what is shown.
    presenter_.dropPhoto();
    if (presenter_.isAdding()) {
        // Only the pending record's picture is cleared; no stored photo is touched.
        panel_->showPlaceholder();
        return;
    }
    try {
        Recordset* rs = records();
        rs->Edit();
        try {
            rs->Fields(Catalog::PhotoColumn).SetValue(QVariant());
            rs->Update();
        } catch (const EngineError&) {
            try {
                rs->CancelUpdate();
            } catch (const EngineError&) {
                // The buffer is gone already; the first failure is the one reported.
            }
            throw;
        }
    } catch (const EngineError& e) {
        showMessage(e.description());
        return;
    }
    panel_->showPlaceholder();
}

// ---------------------------------------------------------------------------------------------
// Saving

void RecordEditor::saveRecord() {
    const QString name = nameEdit_->text().trimmed();
    try {
        // Data3 opens the file anew (so a file deleted or damaged meanwhile is reported before
        // anything is written) on the records that carry the typed name: one query, whatever the
        // size of the table.
        // The name is compared as it will be stored (trimmed), so that "成果1 " cannot slip past
        // the check and be saved as a second "成果1".
        Data3->SetRecordSource(
            QStringLiteral("SELECT * FROM 科研成果 WHERE 成果名称 = %1").arg(Dialect::QuoteText(name)));
        Data3->Refresh();
        if (presenter_.isAdding()) {
            if (duplicateNameFound()) return;
            saveNewRecord();
            return;
        }
        const QVariant current = records()->Fields(Catalog::NameColumn).Value();
        if (current.isNull() || name != current.toString()) {
            if (duplicateNameFound()) return;
        }
    } catch (const EngineError& e) {
        showMessage(e.description());
        return;
    }
    saveEditedRecord();
}

// Reports another record whose name equals the trimmed name box character for character, with its
// record number: its 1-based position in the table's stored order.
bool RecordEditor::duplicateNameFound() {
    Recordset* same = Data3->recordset();
    if (!same) throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
    const QString name = nameEdit_->text().trimmed();
    for (; !same->Eof(); same->MoveNext()) {
        // The engine compares names without regard to letter case; only an exact match counts.
        if (same->Fields(Catalog::NameColumn).Value().toString() != name) continue;
        const qint64 number =
            same->database()->RecordPosition(Catalog::RecordTable, same->RowId(same->AbsolutePosition()));
        showMessage(
            QStringLiteral("数据库中已有成果名称相同的记录，且记录号为 %1。\r\n\r\n请定位到该记录进行修改！")
                .arg(number));
        return true;
    }
    return false;
}

// Every box that is not empty after trimming writes its field (the name always). A field that
// fails is skipped and the others are still written; the first failure is shown once.
void RecordEditor::writeFields(Recordset* rs) {
    std::optional<EngineError> firstError;
    QStringList notices;
    for (const RecordPanel::Entry& entry : panel_->entries()) {
        const bool isName = entry.column->name == Catalog::NameColumn;
        if (entry.text.isEmpty() && !isName) continue;
        QVariant value = entry.text;
        if (entry.column->editor == Catalog::Editor::Amount) {
            // The amount as shown is the stored single in short form; read back it could differ in
            // its last digits, so an amount left as it was is not written again.
            if (entry.asShown) continue;
            const double amount = Numbers::Val(entry.text);
            if (!std::isfinite(amount) || std::fabs(amount) > FLT_MAX) {
                notices << QStringLiteral("“%1”的数值超出范围，未写入。").arg(entry.column->name);
                continue;
            }
            value = amount;
        }
        try {
            rs->Fields(entry.column->name).SetValue(value);
        } catch (const EngineError& e) {
            if (!firstError) firstError = e;
        }
    }
    for (const QString& notice : notices) showMessage(notice);
    if (firstError) showError(*firstError);
}

// The picture chosen with 输照片, as the file's bytes read when it was chosen.
bool RecordEditor::writeChosenPhoto(Recordset* rs) {
    const std::optional<QByteArray> bytes = presenter_.photoToSave();
    if (!bytes) return false;
    try {
        rs->Fields(Catalog::PhotoColumn).SetValue(*bytes);
        return true;
    } catch (const EngineError& e) {
        showError(e);
        return false;
    }
}

void RecordEditor::saveEditedRecord() {
    Recordset* rs = nullptr;
    try {
        rs = records();
        if (rs->RecordCount() == 0) return;
    } catch (const EngineError&) {
        // No open cursor: there is no record to save into (the window's loading said why).
        return;
    }
    if (nameEdit_->text().trimmed().isEmpty()) {
        showMessage(kNameEmpty);
        return;
    }
    try {
        rs->Edit();
    } catch (const EngineError& e) {
        // Without an edit buffer nothing below could be written.
        showError(e);
        return;
    }
    writeAndUpdate(rs);
}

// Writes the boxes and a chosen photo into the edit buffer of rs and updates the record: the photo
// goes with the record's own update. A failed update is shown and its buffer dropped; false then.
bool RecordEditor::writeAndUpdate(Recordset* rs) {
    writeFields(rs);
    const bool photo = writeChosenPhoto(rs);
    try {
        rs->Update();
    } catch (const EngineError& e) {
        showError(e);
        try {
            rs->CancelUpdate();
        } catch (const EngineError&) {
            // The update failed already and was shown; a buffer that cannot be dropped adds nothing.
        }
        return false;
    }
    if (photo) presenter_.dropPhoto();
    return true;
}

void RecordEditor::saveNewRecord() {
    if (nameEdit_->text().trimmed().isEmpty()) {
        showMessage(kNameEmpty);
        return;
    }
    presenter_.beginSavingNew();
    Recordset* rs = nullptr;
    // One failure is shown per save; "no current record" only means there is nothing to point at.
    auto failed = [&](const EngineError& e) {
        if (e.number() == EngineErr::NoCurrentRecord) return;
        showError(e);
        try {
            setPositionDisplay();
        } catch (const EngineError&) {
            // The position display keeps its text; the failure was shown above.
        }
    };
    try {
        rs = records();
    } catch (const EngineError& e) {
        failed(e);
        return;
    }
    try {
        if (rs->RecordCount() > 0) rs->MoveLast();
    } catch (const EngineError& e) {
        failed(e);
    }
    try {
        rs->AddNew();
    } catch (const EngineError& e) {
        failed(e);
        presenter_.newRecordNotSaved();
        return;
    }
    if (!writeAndUpdate(rs)) {
        // Nothing was appended: the record stays pending with what was typed, so that a later
        // save cannot write it over the record the cursor stands on.
        presenter_.newRecordNotSaved();
        return;
    }
    try {
        rs->MoveLast();
        if (rs->RecordCount() == 1) rs->MoveFirst();
        setPositionDisplay();
    } catch (const EngineError& e) {
        failed(e);
    }
    UpdateNavigationButtons();
}
