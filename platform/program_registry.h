#pragma once
// The registry of programs by name. A program file on a drive is a small file that names its
// program ("KUPC PROGRAM NAME"), so a byte-for-byte copy of it runs the same program; a real DOS
// executable of the package (an MZ file) carries the same mark in its header.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "program_interface/program_api.h"

namespace pc {

// Owns one run's program object.
class ProgramInstance {
public:
    virtual ~ProgramInstance() = default;
    virtual Program& Get() = 0;
};

struct ProgramEntry {
    std::string Name;
    ProgramLayout Layout;
    std::function<std::unique_ptr<ProgramInstance>()> Create;
};

class ProgramRegistry {
public:
    template <class T>
    void Register(const std::string& name, ProgramLayout layout = {}) {
        struct Holder : ProgramInstance {
            T program;
            Program& Get() override { return program; }
        };
        Add(ProgramEntry{name, layout, [] { return std::unique_ptr<ProgramInstance>(new Holder()); }});
    }
    void Add(ProgramEntry entry);
    const ProgramEntry* Find(std::string_view name) const;

    // The bytes of a program file that starts `name`.
    static std::string FileContent(std::string_view name);
    // The program a file's bytes name, if they are a program file.
    static std::optional<std::string> NameInFile(std::string_view bytes);

private:
    std::map<std::string, ProgramEntry, std::less<>> entries_;
};

}  // namespace pc
