#include "programstyle.h"

#include "pictures.h"

// Every tool bar asks its style for the double arrow of its overflow button when it is made. The
// style keeps that arrow as a PNG file, and Qt asks every image format plugin about an image file
// before its own readers: the first tool bar would load the GIF, ICO and JPEG plugins and the JPEG
// library before the main window can show. The program draws the arrow; the plugins load when a
// photo is first shown.
QIcon ProgramStyle::standardIcon(StandardPixmap picture, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (picture == SP_ToolBarHorizontalExtensionButton)
        return Pictures::ToolbarOverflowPicture(Qt::Horizontal);
    if (picture == SP_ToolBarVerticalExtensionButton) return Pictures::ToolbarOverflowPicture(Qt::Vertical);
    return QProxyStyle::standardIcon(picture, option, widget);
}
