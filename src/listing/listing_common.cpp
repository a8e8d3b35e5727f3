/*
 * Layout, window and data-source helpers for the listing windows: twips are converted through
 * Vb::Px, and engine errors become messages or zero counts.
 */
#include "listing_common.h"

#include "appcontext.h"
#include "datacontrol.h"
#include "engine.h"
#include "platform.h"
#include "useraction.h"
#include "vb.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Listing {

void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

void SetFixedWindow(QWidget* w, int width, int height) {
    // These flags include no maximise hint, so the title bar offers only minimise and close.
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    w->setFixedSize(Vb::Px(width), Vb::Px(height));
    // Centred in the primary screen's available area; without a screen the window keeps its
    // position.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.x() + (r.width() - w->width()) / 2, r.y() + (r.height() - w->height()) / 2);
    }
}

bool OpenSource(DataControl* data, QWidget* owner) {
    try {
        data->Refresh();
        return true;
    } catch (const EngineError& e) {
        // Closed so that the bound grid does not keep showing rows from before the failed refresh.
        data->Close();
        ShowEngineError(e, owner->windowTitle(), owner);
        return false;
    }
}

int RecordCount(DataControl* data) {
    Recordset* rs = data->recordset();
    // A source that was never opened has no recordset and counts as empty.
    if (!rs) return 0;
    try {
        return rs->RecordCount();
    } catch (const EngineError&) {
        return 0;  // a source that cannot count its records shows none
    }
}

}  // namespace Listing
