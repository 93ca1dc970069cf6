// The Qt widgets behind windows and the painted kinds. They know nothing of the language:
// what happens to a window (close requests, resizes, state changes, drops) goes to a listener.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>
#include <cstdint>

namespace tavomi::ui {

class WindowListener {
  public:
    virtual ~WindowListener() = default;
    // True lets the window close.
    virtual bool closeRequested(uint64_t window) = 0;
    virtual void resized(uint64_t window) = 0;
    virtual void stateChanged(uint64_t window) = 0;
    virtual void activated(uint64_t window) = 0;
    virtual void shown(uint64_t window) = 0;
};

// Every window of a program: a main window whose client area holds the controls at fixed
// positions.
class KEXWindow : public QMainWindow {
    Q_OBJECT
  public:
    KEXWindow(uint64_t id, WindowListener* listener);
    QWidget* client() const { return client_; }
    uint64_t id() const { return id_; }
    // Closes without asking the program (reset and teardown).
    void closeQuietly();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    uint64_t id_;
    WindowListener* listener_;
    QWidget* client_;
    bool quiet_ = false;
};

// A picture box: a surface that later drawing paints on, shown over its back colour.
class PictureWidget : public QFrame {
    Q_OBJECT
  public:
    explicit PictureWidget(QWidget* parent);
    QImage& surface() { return surface_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    QImage surface_;
};

// Shapes and lines: painted with the fore colour; a shape fills with its fill colour when set.
class ShapeWidget : public QWidget {
    Q_OBJECT
  public:
    ShapeWidget(QWidget* parent, bool line);
    QColor lineColour = Qt::black;
    QColor fillColour;
    // 0 rectangle, 1 square, 2 ellipse, 3 circle, 4 rounded rectangle, 5 rounded square.
    int outline = 0;
    int lineWidth = 1;
    // 0 none, 1 solid, 2 dashes, 3 dots, 4 dash-dot, 5 dash-dot-dot.
    int lineStyle = 1;
    // 0 solid, 1 none, 2 horizontal, 3 vertical, 4 down diagonal, 5 up diagonal, 6 cross,
    // 7 diagonal cross; a pattern without a fill colour is drawn in black.
    int fillStyle = 0;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    bool line_;
};

} // namespace tavomi::ui
