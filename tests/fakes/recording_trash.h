// A trash that records what it is given and removes nothing, or refuses when told to.
#pragma once

#include "platform/trash.h"

#include <string>
#include <vector>

namespace tavomi {

class RecordingTrash : public Trash {
  public:
    std::vector<std::string> moved;
    bool refuse = false;

    bool moveToTrash(const std::string& path, std::string& description) override {
        if (refuse) {
            description = "refused by the test";
            return false;
        }
        moved.push_back(path);
        return true;
    }
};

} // namespace tavomi
