// The command, function and settings tables: spellings bound to handlers, in registration order.
#pragma once

#include "core/text.h"

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace tavomi {

class Interp;
struct Statement;

using CommandHandler = void (*)(Interp&, Statement&);
using FunctionHandler = Text (*)(Interp&, const Text& args);
using SettingHandler = void (*)(Interp&, Statement&);

struct CmdEntry {
    Text name;     // the spelling
    Text key;      // first spelling of the registration that owns the handler
    int flags = 0; // commands: registered number; functions: required argument count
    std::vector<Text> joshi;
    CommandHandler command = nullptr;
    FunctionHandler function = nullptr;
    SettingHandler setting = nullptr;
    bool perfectMatch = false;
    bool bound = false; // false while the family that serves this spelling has not landed
};

class Table {
  public:
    CmdEntry& add(CmdEntry entry); // a spelling registered twice keeps its first entry
    const CmdEntry* find(TextView name) const;
    const std::vector<std::unique_ptr<CmdEntry>>& entries() const { return entries_; }

  private:
    std::vector<std::unique_ptr<CmdEntry>> entries_;
    std::unordered_map<Text, CmdEntry*> index_;
};

struct Vocabulary {
    Table commands, functions, settings;
};

// What a family of built-ins binds to the spellings of the vocabulary. The key is the first
// spelling of the owning registration; particles are separated by blanks or commas.
struct CommandBinding {
    const char16_t* key;
    CommandHandler handler;
    const char16_t* particles;
    int number;
};
struct FunctionBinding {
    const char16_t* key;
    FunctionHandler handler;
    const char16_t* particles;
    int required;
};
struct SettingBinding {
    const char16_t* key;
    SettingHandler handler;
};

class VocabularyBuilder {
  public:
    void bind(std::span<const CommandBinding> b) {
        commands_.insert(commands_.end(), b.begin(), b.end());
    }
    void bind(std::span<const FunctionBinding> b) {
        functions_.insert(functions_.end(), b.begin(), b.end());
    }
    void bind(std::span<const SettingBinding> b) {
        settings_.insert(settings_.end(), b.begin(), b.end());
    }
    // Lays the registration lists out in their fixed order and attaches the bound handlers.
    std::shared_ptr<const Vocabulary> build() const;
    // Keys that some family bound but no registration owns (a fault in a family's table).
    std::vector<Text> unknownKeys() const;
    // What the families bound so far, in binding order.
    std::span<const CommandBinding> commands() const { return commands_; }
    std::span<const FunctionBinding> functions() const { return functions_; }
    std::span<const SettingBinding> settings() const { return settings_; }

  private:
    std::vector<CommandBinding> commands_;
    std::vector<FunctionBinding> functions_;
    std::vector<SettingBinding> settings_;
};

// The registration lists, in order.
struct Registration {
    std::vector<Text> spellings;
    Text key;
    bool perfectMatch = false;
};
std::vector<Registration> commandRegistrations();
std::vector<Registration> functionRegistrations();
std::vector<Registration> settingRegistrations();

// Particles text as the registration rule reads it.
std::vector<Text> parseParticles(const Text& particles);

} // namespace tavomi
