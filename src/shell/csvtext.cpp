/*
 * Turns one text into a CSV field: an optional apostrophe before formula-like starts, then quoting
 * with doubled quotes where needed.
 */
#include "csvtext.h"

namespace Csv {

QString Field(const QString& text, bool guardFormula) {
    QString t = text;
    if (guardFormula && !t.isEmpty() &&
        (t[0] == u'=' || t[0] == u'+' || t[0] == u'-' || t[0] == u'@' || t[0] == u'\t' || t[0] == u'\r'))
        t.prepend(u'\'');
    if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r')) {
        t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        t = u'"' + t + u'"';
    }
    return t;
}

}  // namespace Csv
