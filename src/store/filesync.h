// Making files last: the steps that put a file on disk so that a crash or a power cut finds it
// whole or not at all.
#pragma once

#include <QString>

namespace FileSync {

// Flushes a file, or a folder's list of names (dir), to the disk. False when it cannot.
bool Flush(const QString& path, bool dir);

// Gives the file `from` the name `to`, unless `to` exists; the folder is flushed afterwards.
// Another program that makes `to` at the same moment keeps its file: a hard link never replaces
// one. On a file system without links, the file is renamed after a last look.
bool MoveToNewName(const QString& from, const QString& to);

}  // namespace FileSync
