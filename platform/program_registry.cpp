#include "platform/program_registry.h"

#include <cctype>

namespace pc {

namespace {
constexpr std::string_view Magic = "KUPC PROGRAM ";
// The fields every MZ header has; the header's size in paragraphs is the word at offset 8.
constexpr size_t MzFixedHeaderBytes = 0x1C;

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

void ProgramRegistry::Add(ProgramEntry entry) {
    entry.Name = Upper(entry.Name);
    std::string key = entry.Name;
    entries_[key] = std::move(entry);
}

const ProgramEntry* ProgramRegistry::Find(std::string_view name) const {
    auto it = entries_.find(Upper(name));
    return it == entries_.end() ? nullptr : &it->second;
}

std::string ProgramRegistry::FileContent(std::string_view name) {
    // Ends with Ctrl+Z so that TYPE stops at the end of the readable part.
    return std::string(Magic) + Upper(name) + "\r\n\x1A";
}

std::optional<std::string> ProgramRegistry::NameInFile(std::string_view bytes) {
    std::string_view marked = bytes;
    if (bytes.substr(0, 2) == "MZ") {
        // A real DOS executable carries the mark in its header after the fixed fields: DOS loads
        // no part of the header, so the same file runs on a PC and here.
        if (bytes.size() < MzFixedHeaderBytes) return std::nullopt;
        size_t header = size_t(uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8)) * 16;
        if (header < MzFixedHeaderBytes || header > bytes.size()) return std::nullopt;
        std::string_view extra = bytes.substr(MzFixedHeaderBytes, header - MzFixedHeaderBytes);
        size_t at = extra.find(Magic);
        if (at == std::string_view::npos) return std::nullopt;
        marked = extra.substr(at);
    }
    if (marked.substr(0, Magic.size()) != Magic) return std::nullopt;
    std::string_view rest = marked.substr(Magic.size());
    size_t end = rest.find_first_of("\r\n\x1A");
    std::string name(rest.substr(0, end));
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace pc
