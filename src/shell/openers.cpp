#include "openers.h"

#include <QHash>

namespace Openers {
namespace {
QHash<QString, Opener>& table() {
    static QHash<QString, Opener> t;
    return t;
}
}  // namespace

void Register(const QString& name, Opener opener) { table().insert(name, std::move(opener)); }
void Unregister(const QString& name) { table().remove(name); }
bool Has(const QString& name) { return table().contains(name); }
bool Run(const QString& name, int arg) {
    auto it = table().find(name);
    if (it == table().end() || !*it) return false;
    (*it)(arg);
    return true;
}
void Clear() { table().clear(); }
}  // namespace Openers

namespace Location {
namespace {
QString current;
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace
void Set(const QString& text) {
    current = text;
    if (sink()) sink()(text);
}
QString Text() { return current; }
void SetSink(std::function<void(const QString&)> s) { sink() = std::move(s); }
}  // namespace Location
