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
    const auto it = table().constFind(name);
    if (it == table().cend() || !*it) return false;
    // A copy runs: an opener may register another in its own place while it runs.
    const Opener opener = *it;
    opener(arg);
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
