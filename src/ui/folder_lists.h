// The folder list and the drive list: a folder's chain from "/" with its sub-folders, kept
// fresh while the folder changes on disk, and the mounted volumes.
#pragma once

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QStringList>

namespace tavomi::ui {

// Rows hold the chain from "/" down to the shown folder, then its sub-folders (sorted, hidden
// ones left out). Entry numbers count the sub-folders from 0 and the chain backwards from -1
// (the shown folder), -2 (its parent) and so on.
class FolderListWidget : public QListWidget {
    Q_OBJECT
  public:
    explicit FolderListWidget(QWidget* parent);
    // False, and nothing changes, when `path` is no folder.
    bool setFolder(const QString& path);
    // The shown folder, ending with "/".
    QString folder() const;
    int subFolders() const { return count() - static_cast<int>(chain_.size()); }
    int chainLength() const { return static_cast<int>(chain_.size()); }
    // The selected entry's number; -1 (the shown folder) when nothing is selected.
    int number() const;
    // False when no entry has that number.
    bool selectNumber(int n);
    // Shows the folder of a row, as a double click does.
    void openRow(int row);

  signals:
    // The user opened a folder (double click or Enter).
    void opened();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void refill(bool keepChoice);
    void folderChanged();
    QString pathOfRow(int row) const;

    QString folder_;    // absolute, without a trailing "/" except for the root
    QStringList chain_; // paths from "/" down to folder_
    QFileSystemWatcher watcher_;
};

// "/" first, then the mount points of the mounted /dev volumes, each ending with "/".
QStringList driveMountPoints();
void fillDriveList(QComboBox* box);

} // namespace tavomi::ui
