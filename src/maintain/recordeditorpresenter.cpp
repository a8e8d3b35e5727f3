/*
 * Moves the editor between Locked, Browsing and Adding. beforeAdding_ keeps the state a new record
 * was started from, so leaving, saving or unlocking it returns there. The photo choice gives bytes
 * to a save only when it has both a file name and data.
 */
#include "recordeditorpresenter.h"

#include <utility>

bool RecordEditorPresenter::toggleLock() {
    const bool wasAdding = isAdding();
    // While adding, the toggle follows the state before adding: a record started while locked
    // unlocks to Browsing, and the new record is dropped.
    const EditorState lockState = wasAdding ? beforeAdding_ : state_;
    state_ = lockState == EditorState::Locked ? EditorState::Browsing : EditorState::Locked;
    return wasAdding;
}

bool RecordEditorPresenter::startAdding() {
    if (isAdding()) return false;
    beforeAdding_ = state_;
    state_ = EditorState::Adding;
    // A photo chosen for the record shown before does not belong to the new one.
    photo_.reset();
    return true;
}

bool RecordEditorPresenter::abandonAdding() {
    if (!isAdding()) return false;
    state_ = beforeAdding_;
    return true;
}

void RecordEditorPresenter::beginSavingNew() {
    if (isAdding()) state_ = beforeAdding_;
}

void RecordEditorPresenter::newRecordNotSaved() {
    // A second call while still Adding must not overwrite beforeAdding_ with Adding, or leaving
    // could never get out of Adding.
    if (isAdding()) return;
    beforeAdding_ = state_;
    state_ = EditorState::Adding;
}

void RecordEditorPresenter::choosePhoto(PhotoChoice choice) { photo_ = std::move(choice); }

bool RecordEditorPresenter::dropPhoto() {
    const bool had = photo_.has_value();
    photo_.reset();
    return had;
}

std::optional<QByteArray> RecordEditorPresenter::photoToSave() const {
    if (!photo_ || photo_->fileName.trimmed().isEmpty() || photo_->bytes.isEmpty()) return std::nullopt;
    return photo_->bytes;
}
