// The properties of the list kinds (リスト, 選択リスト, 入力選択リスト). Lists hold one selection;
// a sorted list keeps its items in the language's text order, ignoring case and width.
#include "core/arrays.h"
#include "core/statement.h"
#include "library/sorting_order.h"
#include "platform/dialogs.h"
#include "ui/controls.h"
#include "ui/layer.h"
#include "ui/properties.h"

#include <QComboBox>
#include <QListWidget>
#include <algorithm>

namespace tavomi::ui {

namespace {

// Item data role that caches each item's collation key as bytes, so the binary search in sortedRow
// does not rebuild the key of every item it compares.
constexpr int kSortKeyRole = Qt::UserRole + 7;
// The value kept in the "tavomiAlign" property is an index into this table: 0 for left, 1 for
// right.
constexpr TextView kListAlignNames[] = {u"左揃え", u"右揃え"};

// One view over both list widgets.
struct Items {
    // A widget cannot be both a QListWidget and a QComboBox, so at most one of these two pointers
    // is set; operator bool reports whether either is.
    QListWidget* list = nullptr;
    QComboBox* combo = nullptr;

    explicit Items(QWidget* w)
        : list(qobject_cast<QListWidget*>(w)), combo(qobject_cast<QComboBox*>(w)) {}
    explicit operator bool() const { return list || combo; }
    QWidget* widget() const { return list ? static_cast<QWidget*>(list) : combo; }
    // Every accessor below reads combo whenever list is null, so callers test the Items for truth
    // before using it.
    int count() const { return list ? list->count() : combo->count(); }
    QString text(int i) const { return list ? list->item(i)->text() : combo->itemText(i); }
    QVariant data(int i, int role) const {
        return list ? list->item(i)->data(role) : combo->itemData(i, role);
    }
    void setData(int i, int role, const QVariant& v) {
        if (list)
            list->item(i)->setData(role, v);
        else
            combo->setItemData(i, v, role);
    }
    // Returns -1 when nothing is selected: for a drop-down list that is a current index of -1; for
    // a list it is a missing or unselected current item.
    int selected() const {
        if (combo) return combo->currentIndex();
        // The focus alone makes an item current without selecting it.
        QListWidgetItem* item = list->currentItem();
        return item && item->isSelected() ? list->row(item) : -1;
    }
    void select(int i) {
        if (list)
            list->setCurrentRow(i);
        else
            combo->setCurrentIndex(i);
    }
    void insert(int at, const QString& text) {
        if (list)
            list->insertItem(at, text);
        else
            combo->insertItem(at, text);
    }
    void clear() {
        if (list)
            list->clear();
        else
            combo->clear();
    }
    // Set only by the ソート property; a widget that never had the property reads as unsorted.
    bool sorted() const { return widget()->property("tavomiSorted").toBool(); }
};

// An empty key is returned when collation fails. An empty QByteArray compares less than any
// non-empty one, so such a text sorts before every item that has a key.
QByteArray sortKey(const Text& text) {
    std::vector<std::string> keys;
    if (!collationKeys({text}, keys) || keys.empty()) return QByteArray();
    return QByteArray::fromStdString(keys[0]);
}

// Keys are filled in lazily. An item that was inserted while the list was unsorted gets its key
// the first time a search compares it, and the key is stored for later searches.
QByteArray keyOf(Items& items, int i) {
    QVariant v = items.data(i, kSortKeyRole);
    if (v.isValid()) return v.toByteArray();
    QByteArray k = sortKey(items.text(i).toStdU16String());
    items.setData(i, kSortKeyRole, k);
    return k;
}

// Where an item with `key` goes in a sorted list: after the items that sort equal to it.
int sortedRow(Items& items, const QByteArray& key) {
    int low = 0, high = items.count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (key < keyOf(items, mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Sets the alignment of rows from up to to, excluding to. Any stored value other than 1 gives left
// alignment.
void applyAlignment(Items& items, int from, int to) {
    const int align = items.widget()->property("tavomiAlign").toInt();
    // A list whose alignment was never written keeps Qt's default item alignment instead of
    // getting an explicit left alignment.
    if (align == 0 && !items.widget()->property("tavomiAlign").isValid()) return;
    const Qt::Alignment a = (align == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    for (int i = from; i < to; ++i) items.setData(i, Qt::TextAlignmentRole, int(a));
}

// Qt selects the first item put into an empty drop-down list; the program did not ask for it,
// and what is typed stays.
struct KeepComboEmpty {
    // Records before the insertion whether the drop-down list had no current item, and what text
    // its edit field showed. The destructor compares against this afterwards.
    explicit KeepComboEmpty(Items& i) : items(i) {
        if (!items.combo) return;
        none = items.combo->currentIndex() < 0;
        typed = items.combo->currentText();
    }
    // Acts only when the list had no current item before and has one now. A selection the list
    // already had is left alone.
    ~KeepComboEmpty() {
        if (!items.combo || !none || items.combo->currentIndex() < 0) return;
        items.combo->setCurrentIndex(-1);
        // Clearing the current index can change an editable box's edit text, so the text captured
        // in the constructor is written back.
        if (items.combo->isEditable()) items.combo->setEditText(typed);
    }
    Items& items;
    bool none = false;
    QString typed;
};

// Replaces every item, in the order given (sorted when the list is); nothing stays selected.
void refill(UiState& st, Items& items, const std::vector<Text>& values) {
    // The clear and the insertion both happen within this object's scope.
    QuietChanges quiet(st);
    items.clear();
    // Inserting at row 0 of a now-empty list takes the one-pass sorted path of insertListItems
    // when the list is sorted and there is more than one value.
    insertListItems(items.widget(), values, 0);
}

// Rebuilds a list in sorted order. Texts are read out, the list is refilled, and which item was
// selected is restored by its text.
void sortItems(UiState& st, Items& items) {
    const int count = items.count();
    std::vector<Text> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) texts.push_back(items.text(i).toStdU16String());
    // The selection has to be read before refill, because refill clears it.
    const int chosen = items.selected();
    const Text chosenText = chosen >= 0 ? texts[static_cast<size_t>(chosen)] : Text();
    refill(st, items, texts);
    if (chosen < 0) return;
    QuietChanges quiet(st);
    // With duplicate texts, the first equal item in the new order is selected. This need not be
    // the item that was selected before.
    for (int i = 0; i < items.count(); ++i)
        if (items.text(i).toStdU16String() == chosenText) {
            items.select(i);
            break;
        }
}

} // namespace

// Three paths. An unsorted list takes the values as given at a clamped position. An empty sorted
// list that receives several values sorts them once and inserts them all together. Otherwise each
// value is placed by binary search.
void insertListItems(QWidget* w, const std::vector<Text>& values, int at) {
    Items items(w);
    if (!items || values.empty()) return;
    // Declared before any path runs, so the drop-down fix-up in its destructor covers every return
    // below.
    KeepComboEmpty keep(items);
    if (!items.sorted()) {
        // Example: with 4 items, an at of -2 becomes 0 and an at of 9 becomes 4, which appends.
        at = std::clamp(at, 0, items.count());
        QStringList texts;
        for (const Text& v : values) texts << QString::fromStdU16String(v);
        if (items.list)
            items.list->insertItems(at, texts);
        else
            items.combo->insertItems(at, texts);
        applyAlignment(items, at, at + static_cast<int>(texts.size()));
        return;
    }
    std::vector<std::string> keys;
    // When collation fails, every new key is empty and compares equal to the others, so the new
    // values keep their given order among themselves.
    if (!collationKeys(values, keys)) keys.assign(values.size(), std::string());
    if (items.count() == 0 && values.size() > 1) {
        // A whole list into an empty sorted list: sorted once, inserted in one go.
        std::vector<size_t> order(values.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // stable_sort keeps values with equal keys in their given order. This matches what
        // inserting them one by one at the upper bound would produce.
        std::stable_sort(order.begin(), order.end(),
                         [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
        QStringList texts;
        for (size_t i : order) texts << QString::fromStdU16String(values[i]);
        if (items.list)
            items.list->insertItems(0, texts);
        else
            items.combo->insertItems(0, texts);
        // Row r holds values[order[r]], so its key is keys[order[r]].
        for (size_t r = 0; r < order.size(); ++r)
            items.setData(static_cast<int>(r), kSortKeyRole,
                          QByteArray::fromStdString(keys[order[r]]));
        applyAlignment(items, 0, items.count());
        return;
    }
    // Each value goes in after the ones before it are already in the list, so a value equal to an
    // earlier one lands after it.
    for (size_t i = 0; i < values.size(); ++i) {
        const QByteArray key = QByteArray::fromStdString(keys[i]);
        const int row = sortedRow(items, key);
        items.insert(row, QString::fromStdU16String(values[i]));
        items.setData(row, kSortKeyRole, key);
        applyAlignment(items, row, row + 1);
    }
}

// Returns false for widgets that are not lists and for unknown names, so another handler can
// answer. Returns true whenever a name was handled, including writes that were refused.
bool listProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    Items items(o.widget);
    if (!items) return false;
    Interp& in = c.in;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    // The IME and control-key switches are shared with the text boxes and are answered first.
    if (sharedInputProperty(d, items.widget(), rq, rp)) return true;
    if (n == u"数" || n == u"個数") {
        if (write)
            rp.refused = true;
        else
            rp.result = num(items.count());
        return true;
    }
    if (n == u"番号") {
        if (!write) {
            rp.result = num(items.selected());
            return true;
        }
        // The check on the trimmed text rejects any value that is not numeric, even if
        // numericValue yields an in-range number. Example: with 3 items, 3 is rejected and 1.5
        // passes.
        const double v = numericValue(rq.value);
        if (v < 0 || v >= items.count() || !isNumeric(trimBlanks(rq.value))) {
            in.raiseError(31, kIconInformation, rq.value);
            return true;
        }
        // The cast truncates, so 1.5 selects row 1.
        items.select(static_cast<int>(v));
        return true;
    }
    if (n == u"ソート") {
        if (!write) {
            rp.result = items.sorted() ? u"1" : u"0";
            return true;
        }
        const bool on = rq.number != 0;
        // The flag is stored before sortItems runs, because the refill inside it checks this flag
        // to decide whether to sort. Turning sorting off leaves the present order as it is.
        items.widget()->setProperty("tavomiSorted", on);
        if (on) sortItems(c.st, items);
        return true;
    }
    if (n == u"複数選択") {
        // Lists hold one selection; writing changes nothing.
        if (!write) rp.result = u"0";
        return true;
    }
    if (n == u"一覧") {
        if (!write) {
            std::vector<Text> texts;
            texts.reserve(static_cast<size_t>(items.count()));
            for (int i = 0; i < items.count(); ++i) {
                Text t = items.text(i).toStdU16String();
                // Numbers are returned as they stand; other texts are escaped so that a comma
                // inside an item survives being read back as elements.
                texts.push_back(isNumeric(t) ? t : escapeElement(t));
            }
            rp.result = joinText(texts, u",");
            return true;
        }
        // The id is taken before the elements are evaluated. Items holds raw widget pointers that
        // must not be used once the list is gone.
        const ObjectId id = o.id;
        std::vector<Text> values;
        // A value that contains CR LF is split into lines. A value that is blank after trimming
        // leaves values empty, so the list is emptied.
        if (rq.value.find(u"\r\n") != Text::npos)
            values = splitText(rq.value, u"\r\n");
        else if (!trimBlanks(rq.value).empty())
            values = listElements(in, rq);
        for (Text& v : values)
            if (!isNumeric(v)) v = unescapeElement(v);
        if (!c.st.find(id)) return true; // evaluating an element deleted the list
        refill(c.st, items, values);
        // Unlike a plain refill, writing 一覧 selects the first item when there is one.
        if (items.count() > 0) {
            QuietChanges quiet(c.st);
            items.select(0);
        }
        return true;
    }
    if (n == u"選択一覧") {
        if (!write) {
            rp.refused = true;
            return true;
        }
        const ObjectId id = o.id;
        std::vector<Text> wanted = listElements(in, rq);
        if (!c.st.find(id)) return true;
        // A list holds only one selection, so the first item in list order whose text is among the
        // wanted ones is selected, and the rest are ignored.
        for (int i = 0; i < items.count(); ++i) {
            const Text t = items.text(i).toStdU16String();
            if (std::find(wanted.begin(), wanted.end(), t) != wanted.end()) {
                items.select(i);
                break;
            }
        }
        return true;
    }
    if (n == u"文字位置") {
        if (!write) {
            rp.result =
                nameOfValue(items.widget()->property("tavomiAlign").toInt(), kListAlignNames);
            return true;
        }
        // The number is stored as given. nameOfValue reads an out-of-table value back as a number,
        // while applyAlignment treats it as left.
        const int v = namedValue(rq, kListAlignNames, false);
        items.widget()->setProperty("tavomiAlign", v);
        applyAlignment(items, 0, items.count());
        // An editable drop-down list also aligns its edit field.
        if (items.combo && items.combo->lineEdit())
            items.combo->lineEdit()->setAlignment((v == 1 ? Qt::AlignRight : Qt::AlignLeft) |
                                                  Qt::AlignVCenter);
        return true;
    }
    return false;
}

} // namespace tavomi::ui
