/*
 * Holds the language's input rules inside Qt's own input paths, so that only user edits are
 * limited. A multi-line box checks each key press, input-method commit and paste against its
 * length limit. A single-line box gets a validator that tracks the length of the text it holds.
 * The Ctrl-key filter is installed once per widget and reads the widget's property at every key,
 * so switching the block off needs no uninstall. Check and option buttons can draw themselves as
 * push buttons and then take clicks anywhere in their rectangle.
 */
#include "ui/controls.h"

#include "ui/text_positions.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>

namespace tavomi::ui {

namespace {

// A check or option button painted as a push button: pressed in while it is on.
void paintAsPushButton(QAbstractButton* b, bool on) {
    // The state is built by hand: sunken while pressed or on, raised only when neither, and also
    // State_On while on.
    QStylePainter p(b);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (b->isDown() || on) opt.state |= QStyle::State_Sunken;
    if (on) opt.state |= QStyle::State_On;
    if (!b->isDown() && !on) opt.state |= QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButton, opt);
}

class ControlKeyFilter : public QObject {
  public:
    explicit ControlKeyFilter(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // ShortcutOverride is caught as well as KeyPress, so an application shortcut cannot take
        // the keys first.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, e);
        auto* k = static_cast<QKeyEvent*>(e);
        const auto key = k->key();
        const bool blocked =
            (k->modifiers() & Qt::ControlModifier) &&
            (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Z) &&
            parent()->property("tavomiOffKeyCtrl").toInt() != 0;
        if (!blocked) return QObject::eventFilter(watched, e);
        // Accepting and returning true stops the event, so the keys do nothing.
        e->accept();
        return true;
    }
};

} // namespace

void setControlKeysOff(QWidget* w, int value) {
    w->setProperty("tavomiOffKeyCtrl", value);
    // A value of 0 only stores the property; the filter, once installed, stays and checks it at
    // each key. The tavomiKeyFilter flag keeps a second call from adding a second filter.
    if (value == 0 || w->property("tavomiKeyFilter").toBool()) return;
    w->setProperty("tavomiKeyFilter", true);
    // The filter's parent is w, so it lives and dies with the widget.
    auto* filter = new ControlKeyFilter(w);
    w->installEventFilter(filter);
    // An editable combo box types into its line edit, which needs the same filter.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(filter);
}

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {}

bool TextArea::fits(const QString& inserted) const {
    // No limit or nothing to insert always fits.
    if (maxLength <= 0 || inserted.isEmpty()) return true;
    const int now = languageLength(*document());
    const int selected = languageLength(textCursor().selectedText());
    // The selection is replaced by the insert, so its length is subtracted first.
    const int after = now - selected + languageLength(toQtLines(inserted.toStdU16String()));
    // Text already over the limit from a program write may stay there or shrink. Example: limit
    // 10, length 12, 3 selected, 2 typed gives 11, allowed because 11 ≤ 12.
    return after <= maxLength || after <= now;
}

void TextArea::keyPressEvent(QKeyEvent* e) {
    QString typed = e->text();
    // Return and Enter are measured as one line break.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
    const bool printable = !typed.isEmpty() && (typed.at(0) >= u' ' || typed.at(0) == u'\n');
    // Control characters such as backspace, and Ctrl combinations, are never checked here; pastes
    // are checked in insertFromMimeData.
    if (printable && !(e->modifiers() & Qt::ControlModifier) && !fits(typed)) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TextArea::inputMethodEvent(QInputMethodEvent* e) {
    if (fits(e->commitString())) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    // The composition goes on; only the text that would pass the limit is dropped.
    QInputMethodEvent kept(e->preeditString(), e->attributes());
    QPlainTextEdit::inputMethodEvent(&kept);
}

void TextArea::insertFromMimeData(const QMimeData* source) {
    // Sources without text pass unchecked.
    if (source && source->hasText() && !fits(source->text())) return;
    QPlainTextEdit::insertFromMimeData(source);
}

LengthLimit::LengthLimit(QLineEdit* edit, int limit)
    : QValidator(edit), limit_(limit), committed_(static_cast<int>(edit->text().size())) {
    // Each accepted change updates the length, so validate compares against the text the box holds
    // now.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& t) { committed_ = static_cast<int>(t.size()); });
}

QValidator::State LengthLimit::validate(QString& input, int&) const {
    const int n = static_cast<int>(input.size());
    // Example: limit 5, and a program wrote 7 characters. Deleting to 6 is accepted, typing to 8
    // is refused.
    return n <= limit_ || n <= committed_ ? Acceptable : Invalid;
}

int userLengthLimit(QWidget* w) {
    if (auto* a = qobject_cast<TextArea*>(w)) return a->maxLength;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        if (auto* v = qobject_cast<const LengthLimit*>(e->validator())) return v->limit();
    return 0;
}

void setUserLengthLimit(QWidget* w, int limit) {
    // Negative limits become 0, meaning none.
    limit = std::max(0, limit);
    if (auto* a = qobject_cast<TextArea*>(w)) {
        a->maxLength = limit;
        return;
    }
    auto* e = qobject_cast<QLineEdit*>(w);
    if (!e) return;
    const QValidator* old = e->validator();
    // The new validator is set before the old one is deleted, so the edit never points to a
    // deleted validator. A limit of 0 removes the validator.
    e->setValidator(limit > 0 ? new LengthLimit(e, limit) : nullptr);
    delete old;
}

void CheckBox::nextCheckState() {
    // With autoToggle off, a click leaves the state as it is.
    if (!autoToggle) return;
    if (!isTristate()) {
        QCheckBox::nextCheckState();
        return;
    }
    // Three states turn unchecked, checked, indeterminate, unchecked.
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(Qt::PartiallyChecked);
        break;
    default:
        setCheckState(Qt::Unchecked);
        break;
    }
}

void CheckBox::paintEvent(QPaintEvent* e) {
    if (buttonLook)
        paintAsPushButton(this, checkState() != Qt::Unchecked);
    else
        QCheckBox::paintEvent(e);
}

bool CheckBox::hitButton(const QPoint& pos) const {
    // In the push-button look the whole rectangle takes the click, not only the indicator.
    return buttonLook ? rect().contains(pos) : QCheckBox::hitButton(pos);
}

void OptionButton::paintEvent(QPaintEvent* e) {
    if (buttonLook)
        paintAsPushButton(this, isChecked());
    else
        QRadioButton::paintEvent(e);
}

bool OptionButton::hitButton(const QPoint& pos) const {
    return buttonLook ? rect().contains(pos) : QRadioButton::hitButton(pos);
}

} // namespace tavomi::ui
