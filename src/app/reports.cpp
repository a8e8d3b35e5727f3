/*
 * Loads the report module with dlopen only when it is first needed and hands its two entry points
 * to the program. ModuleFunction keeps one handle for the whole process and resolves a symbol from
 * it. RegisterOpeners installs an opener under each report name; when it first runs it loads the
 * module, lets the module register its own openers under the same names, and then runs the opener
 * again. RegisterCommands loads the module at once so that its commands exist before the command
 * line is parsed.
 */
#include "reports.h"

#include "appcontext.h"
#include "openers.h"
#include "platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace Reports {
namespace {
const char* const kModuleName = QUELVAR_REPORTS_MODULE;  // file name, from the build

// The module's function `name`; the module stays loaded for the rest of the run.
void* ModuleFunction(const QStringList& places, const char* name, QString* error) {
    // The handle is static, so every later call reuses the first successful load. While no load
    // has succeeded, each call tries all places again.
    static void* handle = nullptr;
    QString reasons;
    if (!handle) {
        for (const QString& place : places) {
            if (!QFileInfo::exists(place)) continue;
            // RTLD_NOW resolves all of the module's symbols while loading, so a module that cannot
            // link fails here and not at a later call. RTLD_LOCAL keeps its symbols out of global
            // lookup.
            handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            // Only the last failure is kept. Places that do not exist add no reason, so when none
            // of them exists the error names the first place.
            reasons = QStringLiteral("%1 无法载入（%2）").arg(place, QString::fromLocal8Bit(dlerror()));
        }
    }
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (!function && error) {
        if (handle)
            *error = QStringLiteral("模块缺少 %1").arg(QString::fromLatin1(name));
        else
            *error = reasons.isEmpty() ? QStringLiteral("找不到文件 %1").arg(places.value(0)) : reasons;
    }
    return function;
}

// Each name here must be registered again by the module's register function. Otherwise the
// Openers::Run call below would reach this same opener again.
const char* const kOpeners[] = {Openers::Display, Openers::Sort, Openers::Query, Openers::Stats};
}  // namespace

QStringList ModulePlaces() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QString::fromUtf8(kModuleName);
    // Example: for a program in /opt/q/bin the list is /opt/q/bin/NAME, then
    // /opt/q/bin/../lib/quelvar/NAME.
    return {dir + QLatin1Char('/') + name, dir + QStringLiteral("/../lib/quelvar/") + name};
}

void RegisterOpeners(AppContext& ctx, const QStringList& places) {
    for (const char* opener : kOpeners) {
        const QString name = QString::fromLatin1(opener);
        // ctx is captured by reference, so it must outlive every opener registered here. places
        // and name are copied into each opener.
        Openers::Register(name, [&ctx, name, places](int arg) {
            QString error;
            const auto registerOpeners = reinterpret_cast<void (*)(AppContext*)>(
                ModuleFunction(places, "quelvar_reports_register_openers", &error));
            if (!registerOpeners) {
                MsgBox(QStringLiteral("无法载入报表模块：%1").arg(error), MsgIcon::Critical, ctx.appTitle());
                return;
            }
            // The module's openers replace these; this one then runs in its place.
            registerOpeners(&ctx);
            // registerOpeners has now replaced this entry, so Run reaches the module's opener with
            // the same argument.
            Openers::Run(name, arg);
        });
    }
}

bool RegisterCommands(QString* error) {
    const auto registerCommands =
        reinterpret_cast<void (*)()>(ModuleFunction(ModulePlaces(), "quelvar_reports_register_commands", error));
    if (!registerCommands) return false;
    registerCommands();
    return true;
}
}  // namespace Reports
