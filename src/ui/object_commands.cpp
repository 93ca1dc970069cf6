// Verbs on an object as a whole that work on its text or its place: inserting text, undoing,
// editing a label, redrawing and moving by the mouse.
#include "core/statement.h"
#include "ui/controls.h"
#include "ui/drawing.h"
#include "ui/layer.h"
#include "ui/text_positions.h"
#include "ui/window_layer.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>

namespace tavomi::ui {

namespace {

// The text replaces the selection, or goes in at the caret; false for a widget without text.
bool insertText(QWidget* w, const Text& text) {
    QLineEdit* line = qobject_cast<QLineEdit*>(w);
    if (auto* c = qobject_cast<QComboBox*>(w)) line = c->lineEdit();
    if (line) {
        withoutLimit(line, [&] { line->insert(QString::fromStdU16String(text)); });
        return true;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = t->textCursor();
        c.insertText(toQtLines(text));
        t->setTextCursor(c);
        return true;
    }
    if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->textCursor().insertText(toQtLines(text));
        return true;
    }
    return false;
}

void cmdInsert(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"して"});
    const Text target = trimBlanks(st.target);
    Variable* v = in.findVariable(target);
    UiObject* o = nullptr;
    if (!v) {
        UiState* s = existingUiState(in);
        if (!s && mightNameObject(target)) s = &uiState(in);
        if (s) o = resolveReference(in, *s, target, true, nullptr);
        if (!o) {
            in.raiseErrorText(
                u"「%1」が見つかりません。\\n変数またはオブジェクトを指定してください。", 40,
                kIconInformation, target);
            return;
        }
    }
    const ObjectId id = o ? o->id : 0;
    Text text = in.evaluate(st.object);
    if (trimBlanks(a[0]) == u"改行") text += u"\r\n";
    if (!id) {
        // The evaluation may have changed the variable: its value is read now.
        Variable* still = in.findVariable(target);
        in.setVariable(target, (still ? still->text() : Text()) + text);
        return;
    }
    UiObject* still = uiState(in).find(id);
    if (!still || !still->widget) return;
    if (!insertText(still->widget, text)) in.raiseError(105, kIconInformation, target);
}

void cmdUndo(Interp& in, Statement& st) {
    UiState* s = existingUiState(in);
    const Text what = trimBlanks(st.object);
    if (!s && mightNameObject(what)) s = &uiState(in);
    if (!s) return;
    UiObject* o = resolveReference(in, *s, what, false, nullptr);
    if (!o || !o->widget || trimBlanks(st.target) != u"元") return; // no browser here yet
    if (auto* e = qobject_cast<QLineEdit*>(o->widget))
        e->undo();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(o->widget))
        t->undo();
    else if (auto* r = qobject_cast<QTextEdit*>(o->widget))
        r->undo();
}

// Only list and tree views have labels to edit, and none exists yet.
void cmdEditLabel(Interp& in, Statement& st) {
    const Text what = in.evaluate(st.object);
    UiObject* o = resolveReference(in, uiState(in), what, false, nullptr);
    if (o) in.raiseError(105, kIconInformation, what);
}

void cmdRedraw(Interp& in, Statement& st) {
    UiObject* o = resolveReference(in, uiState(in), st.object, false, nullptr);
    if (!o || !o->widget) return;
    commitObjectSurface(*o);
    o->widget->update();
}

// A control follows the mouse until the left button goes up: every move of the pointer
// (wherever Qt delivers it, as the pressed widget holds the mouse) moves the control by as much.
class ControlDrag : public QObject {
  public:
    ControlDrag(QWidget* control, QPointF grabbed)
        : control_(control), grabbed_(grabbed), from_(control->pos()) {
        setObjectName(QStringLiteral("tavomiDrag"));
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseMove && e->type() != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, e);
        auto* m = static_cast<QMouseEvent*>(e);
        if (!control_ || !(m->buttons() & Qt::LeftButton)) {
            qApp->removeEventFilter(this);
            setObjectName(QString()); // a new drag may start before this one is deleted
            deleteLater();
            return QObject::eventFilter(watched, e);
        }
        const QPointF moved = m->globalPosition() - grabbed_;
        control_->move(from_ + moved.toPoint());
        return QObject::eventFilter(watched, e);
    }

  private:
    QPointer<QWidget> control_;
    QPointF grabbed_;
    QPoint from_;
};

// The window manager moves a window while the left button stays down; a control is moved by
// the runtime itself. Without the button there is no drag to follow.
void cmdStartMove(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    UiObject* o = resolveReference(in, s, st.object, false, nullptr);
    const bool held = (QGuiApplication::mouseButtons() | s.buttonsHeld) & Qt::LeftButton;
    if (!o || !o->widget || !held) return;
    if (o->win) {
        if (QWindow* h = o->widget->windowHandle()) h->startSystemMove();
        return;
    }
    // One drag at a time per control.
    if (o->widget->findChild<QObject*>(QStringLiteral("tavomiDrag"), Qt::FindDirectChildrenOnly))
        return;
    // From where the button went down: the pointer may have moved on since.
    const QPointF from = s.buttonsHeld & Qt::LeftButton ? s.pressedAt : QPointF(QCursor::pos());
    auto* drag = new ControlDrag(o->widget, from);
    drag->setParent(o->widget);
}

constexpr CommandBinding kCommands[] = {
    {u"挿入", cmdInsert, u"して", 0},        {u"戻", cmdUndo, nullptr, 0},
    {u"編集", cmdEditLabel, nullptr, 0},     {u"再描画", cmdRedraw, nullptr, 0},
    {u"移動開始", cmdStartMove, nullptr, 0},
};

} // namespace

void bindObjectCommandsFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
}

} // namespace tavomi::ui
