// The state behind a Database (internal to the store; recordsets reach their connection through it).
#pragma once

#include "engine.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

struct Database::Impl {
    sqlite3* h = nullptr;
    QString path;
    bool readOnly = false;
    int depth = 0;
    dev_t dev = 0;  // the file the connection was opened on
    ino_t ino = 0;
    void remember() {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            dev = st.st_dev;
            ino = st.st_ino;
        }
    }
    // Before a write: the file must still be the one opened. A write to a file deleted or replaced
    // meanwhile would be lost without a word.
    void checkFile() const {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            ThrowEngineError(EngineErr::FileNotFound, QDir::toNativeSeparators(path));
        if (st.st_dev != dev || st.st_ino != ino)
            ThrowEngineError(EngineErr::CannotOpen, QStringLiteral("数据库文件已被替换，请重新打开"));
    }
    ~Impl() {
        if (h) sqlite3_close_v2(h);
    }
    sqlite3* liveConnection() const {
        if (!h) ThrowEngineError(EngineErr::ObjectClosed);
        return h;
    }
};
