// The desktop's trash: files removed by a program without the immediate marker go here, so the
// user can take them back.
#pragma once

#include <memory>
#include <string>

namespace tavomi {

class Trash {
  public:
    virtual ~Trash() = default;
    // Moves the file or folder (a symbolic link itself, never its target) into the trash;
    // false with a description when it could not be moved (nothing is removed then).
    virtual bool moveToTrash(const std::string& path, std::string& description) = 0;
};

// Where file systems are mounted. The trash asks it which volume an item lies on; tests give
// a fake that names mount points of their own.
class Volumes {
  public:
    virtual ~Volumes() = default;
    // The mount point (top folder) of the volume that holds `path`, an absolute path without
    // links.
    virtual std::string mountPointOf(const std::string& path) = 0;
};

// The system's mount table (/proc/self/mountinfo); without it, the folder where the device
// number changes on the way up.
class SystemVolumes : public Volumes {
  public:
    std::string mountPointOf(const std::string& path) override;
};

// The freedesktop.org trash layout. Items on the volume of the user's home trash
// ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) go there; items on another volume go
// to that volume's own trash: $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the
// sticky bit, else $topdir/.Trash-$uid. Missing trash folders are made with mode 0700; a trash
// folder that is a link or belongs to another user is never used.
class FreedesktopTrash : public Trash {
  public:
    // An empty data home means the one the environment names; no volumes means the system's.
    explicit FreedesktopTrash(std::string dataHome = std::string(), Volumes* volumes = nullptr);
    bool moveToTrash(const std::string& path, std::string& description) override;
    // The home trash folder this instance uses.
    std::string folder() const;

  private:
    std::string dataHome_;
    Volumes* volumes_;
    SystemVolumes systemVolumes_;
};

} // namespace tavomi
