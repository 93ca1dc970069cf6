// Widgets of the text and button kinds that behave as the language's controls do where Qt's
// own do not: a length limit that binds only the user, check boxes that may keep their state
// on a click, and check and option buttons painted as push buttons.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QValidator>

namespace tavomi::ui {

// A multi-line text box. `maxLength` (language units: a line break counts two; 0 none) stops
// typing, pasting and dropping that would make the text longer; the program's writes pass.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TextArea(QWidget* parent);
    int maxLength = 0;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    bool fits(const QString& inserted) const;
};

// The user's limit of a single-line box. It refuses an edit that makes the text longer than
// the limit, unless the text was longer already (a program write) and does not grow.
class LengthLimit : public QValidator {
    Q_OBJECT
  public:
    LengthLimit(QLineEdit* edit, int limit);
    State validate(QString& input, int& pos) const override;
    int limit() const { return limit_; }

  private:
    int limit_;
    int committed_; // length of the text the box holds
};

// The limit of a text box (0 none) and setting it; for other widgets 0 and nothing.
int userLengthLimit(QWidget* w);
void setUserLengthLimit(QWidget* w, int limit);
// Runs a program write on a single-line box with its limit lifted: QLineEdit validates inserts,
// and a text it once found invalid would stop the limit binding the user afterwards.
template <class Fn> void withoutLimit(QLineEdit* e, Fn&& write) {
    const QValidator* v = e->validator();
    if (v) e->setValidator(nullptr);
    write();
    if (v) e->setValidator(v);
}

// 制御操作無効: while `value` is non-zero, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z typed into `w` (or
// the line edit of a combo box) are swallowed.
void setControlKeysOff(QWidget* w, int value);

// A check box that changes its state on a click only while `autoToggle` is set, cycles
// unchecked, checked, indeterminate when it has three states, and may look like a push button.
class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit CheckBox(QWidget* parent) : QCheckBox(parent) {}
    bool autoToggle = true;
    bool buttonLook = false;

  protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
};

class OptionButton : public QRadioButton {
    Q_OBJECT
  public:
    explicit OptionButton(QWidget* parent) : QRadioButton(parent) {}
    bool buttonLook = false;

  protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tavomi::ui
