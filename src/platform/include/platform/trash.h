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

// The user's home trash of the freedesktop.org trash layout: $XDG_DATA_HOME/Trash (by default
// ~/.local/share/Trash), with its files/ and info/ folders made when missing. An item on
// another file system than the trash is refused rather than copied across.
class FreedesktopTrash : public Trash {
  public:
    // An empty data home means the one the environment names.
    explicit FreedesktopTrash(std::string dataHome = std::string());
    bool moveToTrash(const std::string& path, std::string& description) override;
    // The trash folder this instance uses.
    std::string folder() const;

  private:
    std::string dataHome_;
};

} // namespace tavomi
