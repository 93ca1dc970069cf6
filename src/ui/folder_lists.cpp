/*
 * Implements the folder list and drive list widgets and the property handler that reads and writes
 * them. FolderListWidget keeps folder_ absolute and watched: setFolder swaps the watch and calls
 * refill, which rebuilds chain_ and every row, while the watcher's change signal reaches
 * folderChanged, which climbs to a surviving folder or refills keeping the choice. Double click
 * and Enter both go through openRow, which emits opened only after a successful move.
 * folderListProperty answers the count, number, folder and drive names, raising interpreter errors
 * 31 or 201 on values it cannot apply.
 */
#include "ui/folder_lists.h"

#include "core/statement.h"
#include "platform/dialogs.h"
#include "ui/properties.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QStyle>

namespace tavomi::ui {

namespace {

QString withSlash(const QString& folder) {
    // Adds the slash only when missing, so "/" stays "/" and "/home" becomes "/home/".
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A folder path as the program writes it: both separators, relative to the working folder.
QString absoluteFolder(const QString& written) {
    QString p = written;
    // Backslashes become slashes before resolving: "a\b" from /x gives /x/a/b, and cleanPath then
    // drops "." and ".." parts.
    p.replace(u'\\', u'/');
    return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

} // namespace

FolderListWidget::FolderListWidget(QWidget* parent) : QListWidget(parent) {
    // The open and closed folder icons of a style differ in size; rows stay even.
    setIconSize(QSize(16, 16));
    // Each change the watcher reports goes through folderChanged, which also adds the path again.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    setFolder(QDir::currentPath());
}

bool FolderListWidget::setFolder(const QString& path) {
    const QString p = absoluteFolder(path);
    // Checked before the watcher is touched, so a failed call leaves folder_, the watch and the
    // rows as they were.
    if (!QFileInfo(p).isDir()) return false;
    // folder_ is empty only before the first success, when there is no old watch to drop.
    if (!folder_.isEmpty()) watcher_.removePath(folder_);
    folder_ = p;
    watcher_.addPath(folder_);
    refill(false);
    return true;
}

QString FolderListWidget::folder() const {
    return withSlash(folder_);
}

void FolderListWidget::refill(bool keepChoice) {
    // Read before clear() removes the rows; empty when keepChoice is false or no row is current.
    const QString chosen = keepChoice && currentRow() >= 0 ? pathOfRow(currentRow()) : QString();
    chain_.clear();
    // Prepends each path while climbing, so /a/b gives chain_ "/", "/a", "/a/b"; stops at the root
    // or when cdUp fails.
    for (QDir d(folder_);;) {
        chain_.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp()) break;
    }
    // Hidden folders are left out because the filter lacks QDir::Hidden; names sort
    // case-insensitively in locale order.
    const QStringList subs = QDir(folder_).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    // Blocks signals so listeners see no passing current-row changes while rows are rebuilt; the
    // earlier blocking state is restored at the end.
    const bool blocked = blockSignals(true);
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    for (int i = 0; i < chain_.size(); ++i) {
        const QString name = i == 0 ? QStringLiteral("/") : QFileInfo(chain_[i]).fileName();
        auto* item = new QListWidgetItem(open, name, this);
        item->setData(Qt::UserRole, chain_[i]);
    }
    // The chain shows open folders, the sub-folders closed ones; 内容 reads the bare name.
    for (const QString& s : subs) {
        auto* item = new QListWidgetItem(closed, s, this);
        item->setData(Qt::UserRole, QDir(folder_).absoluteFilePath(s));
    }
    // After a change on disk the entry chosen before stays chosen when it is still there;
    // otherwise the shown folder is.
    int row = static_cast<int>(chain_.size()) - 1;
    for (int i = 0; i < count(); ++i)
        if (!chosen.isEmpty() && pathOfRow(i) == chosen) row = i;
    setCurrentRow(row);
    blockSignals(blocked);
}

void FolderListWidget::folderChanged() {
    // A shown folder that went away gives way to the nearest folder above it that is left.
    QDir d(folder_);
    // Climbs while the folder is missing; a failed cdUp ends the climb at the last path reached.
    while (!d.exists() && !d.isRoot())
        if (!d.cdUp()) break;
    // setFolder is used only when the folder moved, since it swaps the watch and refills.
    if (d.absolutePath() != folder_) {
        setFolder(d.absolutePath());
        return;
    }
    watcher_.addPath(folder_); // some editors replace a folder: watch it again
    refill(true);
}

QString FolderListWidget::pathOfRow(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

int FolderListWidget::number() const {
    const QListWidgetItem* it = currentItem();
    // Also -1 when the current item is not selected.
    if (!it || !it->isSelected()) return -1;
    // With a chain of 3 rows, row 4 gives 1 and row 2, the shown folder, gives -1.
    return row(it) - chainLength();
}

bool FolderListWidget::selectNumber(int n) {
    // Inverse of number(): -1 with a chain of 3 gives row 2; numbers below minus the chain length
    // or past the last row fail.
    const int row = n + chainLength();
    if (row < 0 || row >= count()) return false;
    setCurrentRow(row);
    return true;
}

void FolderListWidget::openRow(int row) {
    const QString path = pathOfRow(row);
    if (path.isEmpty()) return;
    if (!setFolder(path)) {
        refill(true); // gone meanwhile: show what is there now
        return;
    }
    // Emitted only after the folder really changed.
    emit opened();
}

void FolderListWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QListWidget::mouseDoubleClickEvent(e);
        return;
    }
    // A left double click is accepted even on empty space, but only a hit row opens.
    QListWidgetItem* it = itemAt(e->position().toPoint());
    e->accept();
    if (it) openRow(row(it));
}

void FolderListWidget::keyPressEvent(QKeyEvent* e) {
    // Enter on a current row opens it instead of reaching the list's own key handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0) {
        e->accept();
        openRow(currentRow());
        return;
    }
    QListWidget::keyPressEvent(e);
}

QStringList driveMountPoints() {
    QStringList points;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Containers bind single files from /dev volumes (/etc/hosts): only folders count.
        if (!v.isValid() || !v.isReady() || !v.device().startsWith("/dev/") ||
            !QFileInfo(v.rootPath()).isDir())
            continue;
        const QString p = withSlash(v.rootPath());
        // The root is kept out here and prepended after sorting and removing duplicates, so it
        // appears once, at index 0, even when no volume qualifies.
        if (p != QStringLiteral("/")) points << p;
    }
    points.sort();
    points.removeDuplicates();
    points.prepend(QStringLiteral("/"));
    return points;
}

void fillDriveList(QComboBox* box) {
    box->clear();
    box->addItems(driveMountPoints());
    box->setCurrentIndex(0);
}

bool folderListProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* folders = qobject_cast<FolderListWidget*>(o.widget.data());
    // A QComboBox counts as a drive list only when the object's kind says so.
    auto* drives = o.kind == Kind::DriveList ? qobject_cast<QComboBox*>(o.widget.data()) : nullptr;
    if (!folders && !drives) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"個数" || n == u"数") {
        // The count is read-only; a write is refused, not an error.
        if (write)
            rp.refused = true;
        else
            rp.result = num(folders ? folders->subFolders() : drives->count());
        return true;
    }
    if (n == u"番号") {
        if (!write) {
            rp.result = num(folders ? folders->number() : drives->currentIndex());
            return true;
        }
        const double v = numericValue(rq.value);
        int wanted = 0;
        // The trimmed value must be numeric and convert to an int32; otherwise, or when no entry
        // has that number, error 31 follows.
        bool ok = isNumeric(trimBlanks(rq.value)) && toInt32Banker(v, wanted);
        if (ok) {
            QuietChanges quiet(c.st);
            if (folders)
                ok = folders->selectNumber(wanted);
            else if ((ok = wanted >= 0 && wanted < drives->count()))
                drives->setCurrentIndex(wanted);
        }
        if (!ok) c.in.raiseError(31, kIconInformation, rq.value);
        return true;
    }
    if (folders && n == u"フォルダ") {
        if (!write) {
            rp.result = folders->folder().toStdU16String();
            return true;
        }
        QuietChanges quiet(c.st);
        // On failure setFolder changes nothing, so the old folder stays shown with error 201.
        if (!folders->setFolder(QString::fromStdU16String(rq.value)))
            c.in.raiseError(201, kIconError, rq.value);
        return true;
    }
    if (drives && n == u"ドライブ") {
        if (!write) {
            rp.result = drives->currentText().toStdU16String();
            return true;
        }
        const QString p = absoluteFolder(QString::fromStdU16String(rq.value));
        if (rq.value.empty() || !QFileInfo::exists(p)) {
            c.in.raiseError(201, kIconError, rq.value);
            return true;
        }
        // The volume that holds the path; one mounted since the list was filled joins it.
        const QString root = withSlash(QStorageInfo(p).rootPath());
        QuietChanges quiet(c.st);
        // findText needs the exact text, so root keeps its trailing slash: a path on a volume
        // mounted at /mnt/usb looks up "/mnt/usb/".
        int i = drives->findText(root);
        if (i < 0) {
            drives->addItem(root);
            i = drives->count() - 1;
        }
        drives->setCurrentIndex(i);
        return true;
    }
    // Other names, including a folder name on a drive list and the reverse, are reported as not
    // handled.
    return false;
}

} // namespace tavomi::ui
