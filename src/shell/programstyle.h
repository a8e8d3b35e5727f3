// The program's widget style: the desktop's style (or the one the user chose with -style), with the
// few pictures it would read from image files at start drawn by the program instead.
#pragma once

#include <QProxyStyle>

class ProgramStyle : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
