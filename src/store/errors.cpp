// The engine's error table: numbers, their Chinese descriptions, and SQLite's result codes mapped
// onto them.
#include "engineerror.h"
#include "statement.h"

#include <sqlite3.h>

// Builds what_ once, as the UTF-8 of "number: description", so that what() can hand out a pointer
// that stays valid as long as the error object lives.
EngineError::EngineError(int number, QString description)
    : number_(number), description_(std::move(description)) {
    what_ = QStringLiteral("%1: %2").arg(number_).arg(description_).toUtf8();
}

// NotUpdatable has the same number as ReadOnly (3027), so the single ReadOnly case covers both.
// Numbers without a case, such as 9999, fall to the default text, which shows the number itself.
QString EngineErrorText(int number) {
    switch (number) {
        case EngineErr::TypeConversion:
            return QStringLiteral("数据类型转换错误。");
        case EngineErr::NoCurrentRecord:
            return QStringLiteral("无当前记录。");
        case EngineErr::FieldTooSmall:
            return QStringLiteral("字段太小，不能容纳所要添加的数据。请输入较少的字符。");
        case EngineErr::FileNotFound:
            return QStringLiteral("找不到数据库文件。");
        case EngineErr::InvalidPath:
            return QStringLiteral("数据库文件所在的文件夹不存在，路径无效。");
        case EngineErr::FileExists:
            return QStringLiteral("数据库文件已存在。");
        case EngineErr::UnrecognizedFormat:
            return QStringLiteral("不可识别的数据库格式：该文件不是本程序能读取的数据库文件。");
        case EngineErr::CannotOpen:
            return QStringLiteral("无法打开数据库文件：文件或其所在的文件夹不可访问。");
        case EngineErr::Locked:
            return QStringLiteral("数据库文件正被其他程序或窗口锁定，暂时无法访问，请稍后重试。");
        case EngineErr::ReadOnly:
            return QStringLiteral("不能更新：数据库文件或其所在的文件夹是只读的。");
        case EngineErr::DiskFull:
            return QStringLiteral("磁盘空间不足，数据未能写入数据库。");
        case EngineErr::Io:
            return QStringLiteral("磁盘或网络错误，读写数据库文件失败。");
        case EngineErr::Corrupt:
            return QStringLiteral("数据库文件已损坏，无法读取。");
        case EngineErr::Syntax:
            return QStringLiteral("查询表达式中有语法错误。");
        case EngineErr::NoSuchTable:
            return QStringLiteral("找不到输入表或查询。");
        case EngineErr::NoSuchField:
            return QStringLiteral("在此集合中找不到项目（字段不存在）。");
        case EngineErr::TableExists:
            return QStringLiteral("表已存在。");
        case EngineErr::FieldExists:
            return QStringLiteral("字段定义重复。");
        case EngineErr::UpdateWithoutEdit:
            return QStringLiteral("更新或取消更新之前没有执行添加或编辑。");
        case EngineErr::TypeMismatch:
            return QStringLiteral("条件表达式中数据类型不匹配。");
        case EngineErr::RecordDeleted:
            return QStringLiteral("记录已被删除。");
        case EngineErr::ObjectClosed:
            return QStringLiteral("对象已关闭，不能再使用。");
        case EngineErr::NoTransaction:
            return QStringLiteral("没有活动的事务，或事务已因先前的错误被撤销，更改未保存。");
        case EngineErr::Generic:
            return QStringLiteral("数据库引擎发生错误。");
        default:
            return QStringLiteral("数据库引擎发生错误（错误号 %1）。").arg(number);
    }
}

// The detail goes after the description in full-width parentheses. For example,
// ThrowEngineError(3078, "T") gives the 3078 text followed by "（T）". An empty detail adds nothing.
void ThrowEngineError(int number, const QString& detail) {
    QString text = EngineErrorText(number);
    if (!detail.isEmpty()) text += QStringLiteral("（%1）").arg(detail);
    throw EngineError(number, text);
}

// Maps an SQLite result code onto an engine error number. Masking with 0xff reduces an extended
// code to its primary code, so SQLITE_IOERR_WRITE (778) becomes 10, which is SQLITE_IOERR, and
// maps to 3043. Codes with no case here map to Generic.
int EngineErrorForSqlite(int rc, const QString& message) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return EngineErr::Locked;
        case SQLITE_READONLY:
            return EngineErr::ReadOnly;
        case SQLITE_FULL:
            return EngineErr::DiskFull;
        case SQLITE_IOERR:
            return EngineErr::Io;
        case SQLITE_CORRUPT:
            return EngineErr::Corrupt;
        case SQLITE_NOTADB:
            return EngineErr::UnrecognizedFormat;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return EngineErr::CannotOpen;
        case SQLITE_ERROR:
            // A plain SQLITE_ERROR is told apart only by SQLite's message text. The "already
            // exists" test uses contains rather than a prefix, so any message holding those words
            // maps to TableExists.
            if (message.startsWith(u"no such table")) return EngineErr::NoSuchTable;
            if (message.startsWith(u"no such column")) return EngineErr::NoSuchField;
            if (message.contains(u"already exists")) return EngineErr::TableExists;
            if (message.startsWith(u"duplicate column")) return EngineErr::FieldExists;
            return EngineErr::Generic;
        default:
            return EngineErr::Generic;
    }
}

// With a null handle the message is empty, so a SQLITE_ERROR maps to Generic with no detail.
// SQLite's own message is appended only for Generic, because the other numbers' descriptions
// already name the failure.
void ThrowSqliteError(sqlite3* db, int rc) {
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const int number = EngineErrorForSqlite(rc, message);
    ThrowEngineError(number, number == EngineErr::Generic ? message : QString());
}
