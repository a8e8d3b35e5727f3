// The two about boxes: AboutBox (product and unit names) and ScrollingAboutBox (with a scrolling
// text). Both show the unit name of the context they were opened with.
#pragma once

#include <QDialog>
#include <QPointer>

class AppContext;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    // Created on first use with ctx.
    static AboutBox* Instance(AppContext& ctx);
    static AboutBox* Loaded();  // the open box, or null
    static bool IsLoaded();
    static void Unload();
    // Shows the box: modal (returns when it is closed) or not modal.
    static void Open(AppContext& ctx, bool modal);

    QLabel* Image3 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QPushButton* cmdOK = nullptr;

    // The unit name as the title, sized to its text around its centre.
    void showUnitName();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

  private:
    AboutBox(AppContext& ctx, QWidget* parent);
    void Finish();
    AppContext& ctx_;
    static QPointer<AboutBox> instance_;
};

// The scrolling area of ScrollingAboutBox: draws the text word-wrapped and centred into a rectangle that
// rises one pixel a frame and starts again below the bottom edge once it has left at the top.
class ScrollBox : public QWidget {
    Q_OBJECT
  public:
    explicit ScrollBox(QWidget* parent);
    void SetText(const QString& text);
    // Measures the text (false when that fails) and puts the rectangle just below the visible part.
    bool Restart();
    // One frame: up one pixel, back to the bottom once the whole text has gone above the top.
    void Step();
    int Top() const { return top_; }
    int TextHeight() const { return height_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QString text_;
    int top_ = 0;
    int height_ = 0;
};

class ScrollingAboutBox : public QDialog {
    Q_OBJECT
  public:
    // Created on first use with ctx.
    static ScrollingAboutBox* Instance(AppContext& ctx);
    static ScrollingAboutBox* Loaded();  // the open box, or null
    static bool IsLoaded();
    static void Unload();
    static void Open(AppContext& ctx);  // not modal

    // The scrolling text, one text with CR LF line ends.
    static QString ScrollText();

    QLabel* Image1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    ScrollBox* picScroll = nullptr;
    QGroupBox* Frame4 = nullptr;
    QPlainTextEdit* Text5 = nullptr;
    QFrame* Line1[2] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QTimer* ScrollTimer = nullptr;  // one frame every 41 ms while the box is open

    // Puts the scrolling text in place.
    void loadText();
    // Names, then the scrolling starts again from the bottom edge (one scroll at a time).
    void restartScrolling();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

  private:
    ScrollingAboutBox(AppContext& ctx, QWidget* parent);
    void Finish();
    AppContext& ctx_;
    static QPointer<ScrollingAboutBox> instance_;
};
