// Shared by the import readers' files; not for other modules.
#pragma once

#include "sources.h"

#include <QDir>
#include <QString>

#include <memory>

namespace Import {
// The size of the pieces a file is read in.
constexpr qint64 ChunkBytes = 64 * 1024;
// A path as the user's system writes it, for messages.
inline QString native(const QString& path) { return QDir::toNativeSeparators(path); }
// Opens a workbook's sheet ("" = the first); null with *error set when it cannot be read.
std::unique_ptr<Source> OpenWorkbook(const QString& path, const QString& sheet, QString* error);
}  // namespace Import
