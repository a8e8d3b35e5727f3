// The write paths driven through the windows' own code: the record window's 确认修改 for an edited
// record, a new record and a chosen photo, and the code table window's 确 定. Messages go to a
// FakePlatform, so a save "succeeded" exactly when it showed no message.
#pragma once

#include <QByteArray>
#include <QString>

class AppContext;
class FakePlatform;

namespace WindowPaths {

// The context the harness opens its windows with.
AppContext& Context();
// Points the context at dataDir, as start-up would (unit, title).
void PrepareState(const QString& dataDir);

// A PNG photo for sequence number s (noise, 20-120 KB) carrying s in a text chunk; written to
// picDir on first use. PhotoSeq reads s back from stored bytes (-1 when they are not such a photo).
QString PhotoFile(const QString& picDir, int s);
QByteArray PhotoPng(int s);
int PhotoSeq(const QByteArray& bytes);

// Record window (loaded and unlocked on first use). Each returns true when no message was shown.
bool SaveEdited(FakePlatform& fp, int index, int s);
bool SaveNew(FakePlatform& fp, int s);
bool SavePhoto(FakePlatform& fp, int index, int s, const QString& picDir);
// Prepares the boxes for a save without clicking (for fault sweeps that click themselves).
void FillEdited(int index, int s);
void FillNew(int s);
void ChoosePhoto(FakePlatform& fp, int index, int s, const QString& picDir);
// Clicks 确认修改; true when no message was shown.
bool ClickSave(FakePlatform& fp);
// The name box holds what was typed for s (the edits are still on screen).
bool EditsOnScreen(int s);

// Code table window, tab 项目分类: the grid filled with generation gen, then 确 定.
bool RewriteCodes(FakePlatform& fp, int gen);
void FillCodes(int gen);
bool ClickConfirmCodes(FakePlatform& fp);
bool CodesOnScreen(int gen);

void UnloadWindows();

}  // namespace WindowPaths
