// The per-user mailbox of the inter-program channel: one folder only this user can enter, one
// small file per channel holding the channel's last message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavomi {

// What a channel file holds: the change marker, the channel name and the text, all UTF-8.
struct ChannelMessage {
    std::string marker;
    std::string name;
    std::string text;
};

// A channel file is never read beyond this size; a longer one is not ours.
constexpr size_t kChannelFileMax = 1024;

// The file name of a channel: the hex of the name's bytes, or beyond 100 bytes a digest of them
// (the file records the name, so a shared digest is noticed when it is read).
std::string channelFileName(std::string_view name);

// The file's bytes, and back. Parsing is bounded by the text it is given; false for anything
// that is not a whole channel file.
std::string encodeChannelFile(const ChannelMessage& m);
bool parseChannelFile(std::string_view bytes, ChannelMessage& m);

// A marker no other send on this machine makes: the sender's process id and the monotonic
// clock in nanoseconds.
std::string newChannelMarker();

class Mailbox {
  public:
    // The folder: tavomi-ipc under $XDG_RUNTIME_DIR when that is set, else /tmp/tavomi-ipc-UID.
    static std::string defaultFolder();
    explicit Mailbox(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }

    // Makes the folder (mode 0700) when missing and checks it with lstat: a real folder, owned
    // by this user, with no group or other permissions. False when it cannot be used.
    bool open();
    // Replaces the channel's file (a temporary file in the folder, then renamed).
    bool write(const ChannelMessage& m);
    // The channel's message; false when there is none, or the file is not a regular file of
    // this user's, is larger than a channel file can be, or is not one.
    bool read(std::string_view name, ChannelMessage& m);
    // Removes the channel's file when it still holds the message with that marker.
    void removeIfMarker(std::string_view name, const std::string& marker);

  private:
    std::string pathOf(std::string_view name) const;
    std::string folder_;
};

} // namespace tavomi
