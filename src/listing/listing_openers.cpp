/*
 * Registers the Display and Sort openers, each of which shows its window with ctx and brings it to
 * the front.
 */
#include "listing_openers.h"

#include "sortabletablewindow.h"
#include "summarytablewindow.h"
#include "openers.h"

namespace Listing {
namespace {
template <class Window>
void showWindow(AppContext& ctx) {
    // Instance creates and loads the window on first use; show, raise and activateWindow bring an
    // already open window to the front.
    Window* f = Window::Instance(ctx);
    f->show();
    f->raise();
    f->activateWindow();
}
}  // namespace

void RegisterOpeners(AppContext& ctx) {
    // ctx is captured by reference and must outlive the registered openers; the int argument is
    // ignored.
    Openers::Register(QString::fromLatin1(Openers::Display),
                      [&ctx](int) { showWindow<SummaryTableWindow>(ctx); });
    Openers::Register(QString::fromLatin1(Openers::Sort),
                      [&ctx](int) { showWindow<SortableTableWindow>(ctx); });
}
}  // namespace Listing
