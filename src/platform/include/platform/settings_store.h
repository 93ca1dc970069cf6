// The per-user settings store: a registry-like tree of keys and typed values, one text file per
// root under $XDG_CONFIG_HOME/tavomi/ (default ~/.config/tavomi/). Key and value names are
// compared without letter case and keep the case they were first written with. Every change is
// written atomically (temporary file + rename, mode 0600) under an exclusive flock, after
// re-reading the file, so two interpreters never lose each other's writes; a read re-reads the
// file when another process replaced it. Nothing outside the user's folder is ever written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavomi {

struct SettingsValue {
    enum Type { Text = 1, Expandable = 2, Binary = 3, Number = 4, MultiLine = 7 };
    Type type = Text;
    std::u16string text;               // Text, Expandable
    std::vector<std::u16string> lines; // MultiLine
    uint32_t number = 0;               // Number
    std::string bytes;                 // Binary

    static SettingsValue ofText(std::u16string t, Type type = Text) {
        SettingsValue v;
        v.type = type;
        v.text = std::move(t);
        return v;
    }
    bool operator==(const SettingsValue&) const = default;
};

class SettingsStore {
  public:
    // Keeps its files in `folder` (created with mode 0700 when first written).
    explicit SettingsStore(std::string folder);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // $XDG_CONFIG_HOME/tavomi, or ~/.config/tavomi when it is unset or not absolute.
    static std::string defaultFolder();
    // The root named in upper case (HKEY_CURRENT_USER, ...), or empty when it is none.
    static std::u16string canonicalRoot(const std::u16string& root);

    // Key paths separate their keys with "\"; empty parts are ignored. The root must be a
    // canonical root name; every call with another root fails.
    std::optional<SettingsValue> read(const std::u16string& root, const std::u16string& key,
                                      const std::u16string& name);
    bool keyExists(const std::u16string& root, const std::u16string& key);
    // Creates missing keys on the way; false when the file cannot be written.
    bool write(const std::u16string& root, const std::u16string& key, const std::u16string& name,
               const SettingsValue& value);
    // False when the value was missing or the file cannot be written.
    bool removeValue(const std::u16string& root, const std::u16string& key,
                     const std::u16string& name);
    // Removes the key; without `tree` only a key without subkeys. The root itself is never
    // removed. False when missing, refused or not written.
    bool removeKey(const std::u16string& root, const std::u16string& key, bool tree);
    // Names in enumeration order (subkeys sorted without case, values in creation order);
    // nullopt when the key does not exist.
    std::optional<std::vector<std::u16string>> subkeys(const std::u16string& root,
                                                       const std::u16string& key);
    std::optional<std::vector<std::u16string>> valueNames(const std::u16string& root,
                                                          const std::u16string& key);

    // Program settings: application, section and key, kept under the key that
    // programSettingsKey names in HKEY_CURRENT_USER.
    static std::u16string programSettingsKey(const std::u16string& app,
                                             const std::u16string& section);
    std::optional<std::u16string> programSetting(const std::u16string& app,
                                                 const std::u16string& section,
                                                 const std::u16string& key);
    // An empty key removes the whole section.
    bool setProgramSetting(const std::u16string& app, const std::u16string& section,
                           const std::u16string& key, const std::u16string& value);
    bool removeProgramSetting(const std::u16string& app, const std::u16string& section,
                              const std::u16string& key);

    // Keys nest at most this deep below their root: a deeper key is never written (write
    // fails), and a deeper header in a file is kept as unreadable text.
    static constexpr size_t kMaxKeyDepth = 512;

    // The file that holds a root (for tests and diagnostics).
    std::string fileOf(const std::u16string& root) const;

    struct Node;

  private:
    struct RootState;
    RootState* load(const std::u16string& root);
    template <class F> bool change(const std::u16string& root, F&& edit);

    std::string folder_;
    std::map<std::u16string, std::unique_ptr<RootState>> roots_;
};

// Case-insensitive comparison key of a key or value name: Latin (with Latin-1 and full-width
// forms), Greek and Cyrillic letters in upper case.
std::u16string settingsFold(const std::u16string& name);

} // namespace tavomi
