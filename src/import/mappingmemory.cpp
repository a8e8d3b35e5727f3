/*
 * Remembers, per header text, the record column the user chose, in an ini store: the file given to
 * SetMappingStore, or else the user-scope settings. Each call opens its own QSettings, so a
 * changed store path takes effect at once, and each write is synced straight away.
 */
#include "mappingmemory.h"

#include <QSettings>

#include <memory>

namespace Import {

namespace {
QString& storePath() {
    static QString path;
    return path;
}

std::unique_ptr<QSettings> settings() {
    if (!storePath().isEmpty()) return std::make_unique<QSettings>(storePath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelvar"),
                                       QStringLiteral("Quelvar"));
}

// A settings key for any header text: its UTF-8 bytes in hex (a key may not carry every character).
QString keyOf(const QString& header) {
    return QStringLiteral("ImportMapping/h") + QString::fromLatin1(header.trimmed().toUtf8().toHex());
}
}  // namespace

QString RememberedColumn(const QString& header) {
    const QVariant v = settings()->value(keyOf(header));
    if (!v.isValid()) return QString();
    const QString s = v.toString();
    // A stored value that reads back null is returned as "", so a caller can tell "not imported"
    // apart from nothing remembered.
    return s.isNull() ? QStringLiteral("") : s;
}

void RememberColumn(const QString& header, const QString& column) {
    auto s = settings();
    s->setValue(keyOf(header), column.isNull() ? QStringLiteral("") : column);
    s->sync();
}

void SetMappingStore(const QString& iniPath) { storePath() = iniPath; }

}  // namespace Import
