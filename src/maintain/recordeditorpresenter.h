// The state of the record maintenance window, kept apart from its widgets so that it can be
// tested alone: whether editing is locked, whether a new record is being added, and the photo
// chosen for the record on screen.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Locked: the record is shown, nothing can be changed. Browsing: unlocked, the boxes edit the
// record the cursor stands on. Adding: a new record exists only on screen until it is saved.
enum class EditorState { Locked, Browsing, Adding };

// A picture chosen with 输照片 for the record on screen: the file and its bytes, read when it was
// chosen. It goes with the next save of that record and is dropped when the record is left.
struct PhotoChoice {
    QString fileName;
    QByteArray bytes;
};

class RecordEditorPresenter {
  public:
    EditorState state() const { return state_; }
    bool isLocked() const { return state_ == EditorState::Locked; }
    bool isAdding() const { return state_ == EditorState::Adding; }

    // The lock button: Locked -> Browsing, anything else -> Locked. Returns true when a new record
    // was being added: it is abandoned and the window shows the current record again.
    bool toggleLock();
    // 增加记录: starts a new record. False when one is already being added (what was typed stays).
    bool startAdding();
    // Leaves the new record without saving it (navigation, go-to, delete, close). True when there
    // was one: the window then shows the current record again.
    bool abandonAdding();
    // A save of the new record starts: the record is no longer pending while it is written.
    void beginSavingNew();
    // The new record could not be appended: it stays on screen, pending, with what was typed.
    void newRecordNotSaved();

    const std::optional<PhotoChoice>& photoChoice() const { return photo_; }
    // A usable picture was chosen for the record on screen.
    void choosePhoto(PhotoChoice choice);
    // The choice is dropped (record left, photo cleared, chosen photo saved); true when there was one.
    bool dropPhoto();
    // The photo bytes a save writes: the chosen picture, or nothing.
    std::optional<QByteArray> photoToSave() const;

  private:
    EditorState state_ = EditorState::Locked;
    // Where a new record goes back to when it is left: it may have been started while locked.
    EditorState beforeAdding_ = EditorState::Browsing;
    std::optional<PhotoChoice> photo_;
};
