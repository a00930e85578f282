#include "tests/support/test_pc.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ku::test {

TestPcOptions OptionsFor(Build build, TestPcOptions options) {
    options.RealModePackage = build == Build::RealMode;
    return options;
}

std::string BuildName(const ::testing::TestParamInfo<Build>& info) {
    return info.param == Build::RealMode ? "RealMode" : "Native";
}

void PrintTo(Build build, std::ostream* out) { *out << (build == Build::RealMode ? "RealMode" : "Native"); }

std::string RealProgramFolder() { return KU_DOS_PROGRAM_DIR; }

std::optional<std::string> RealProgramBytes(const std::string& name) {
    if (name != "KURES" && name != "KUDIR" && name != "KUINSTAL") return std::nullopt;
    std::string path = RealProgramFolder() + "/" + name + ".EXE";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the real DOS executable " + path + " is missing: build dos_programs");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t RealImageParagraphs(const std::string& name) {
    std::optional<std::string> bytes = RealProgramBytes(name);
    if (!bytes || bytes->size() < 0x1C || bytes->compare(0, 2, "MZ") != 0)
        throw std::invalid_argument(name + " has no real executable");
    auto word = [&](size_t at) { return uint32_t(uint8_t((*bytes)[at])) | uint32_t(uint8_t((*bytes)[at + 1])) << 8; };
    uint32_t last = word(0x02), pages = word(0x04), header = word(0x08), min_extra = word(0x0A);
    uint32_t file_bytes = pages * 512 - (last == 0 ? 0 : 512 - last);
    uint32_t module = (file_bytes - header * 16 + 15) / 16;
    return uint16_t(0x10 + module + min_extra);
}

TestPc::TestPc(TestPcOptions options) : options_(options) {
    input_.SetScreenCallback([this](pc::Machine& m) {
        snapshots_.push_back(m.bios().ScreenText());
        states_.push_back(State());
        if (on_screen_) on_screen_();
        auto action = at_screen_.find(states_.size() - 1);
        if (action != at_screen_.end()) action->second();
    });
}

ScreenState TestPc::State() {
    pc::Machine& m = machine();
    ScreenState state;
    state.Text = m.bios().ScreenText();
    state.Attributes = m.bios().ScreenAttributes();
    state.Mode = m.memory.Read8(pc::FarPtr(0x40, 0x49));
    uint16_t position = m.memory.Read16(pc::FarPtr(0x40, 0x50));
    state.CursorRow = uint8_t(position >> 8);
    state.CursorColumn = uint8_t(position);
    state.CursorShape = m.memory.Read16(pc::FarPtr(0x40, 0x60));
    return state;
}

pc::Machine& TestPc::machine() {
    if (!machine_) {
        pc::MachineConfig config;
        config.Start = options_.Start;
        config.Mono = options_.Mono;
        config.DosMajor = options_.DosMajor;
        config.DosMinor = options_.DosMinor;
        config.RealModePackage = options_.RealModePackage;
        machine_.emplace(config, programs_);
        machine_->SetEventSource(&input_);
        machine_->SetConsoleMirror(&stdout_);
        machine_->bios().printer().SetSink(&printer_);
    }
    return *machine_;
}

TestPc::~TestPc() {
    machine_.reset();  // closes the drives' folders first
    for (const auto& [letter, folder] : folders_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string TestPc::MapDrive(char letter, const TestDrive& options) {
    char pattern[] = "/tmp/kupc-drive-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    if (auto old = folders_.find(upper); old != folders_.end()) {
        std::error_code ignored;
        std::filesystem::remove_all(old->second, ignored);
    }
    folders_[upper] = pattern;
    pc::dos::DriveOptions drive;
    drive.Removable = options.Floppy;
    drive.ReadOnly = options.ReadOnly;
    drive.SizeLimit = options.SizeLimit;
    drive.Label = options.Label;
    if (auto mapped = dos().files().drives().Map(upper, pattern, drive); !mapped.Ok())
        throw std::runtime_error(mapped.Error());
    return pattern;
}

std::string TestPc::HostFolder(char letter) const {
    auto it = folders_.find(char(std::toupper(static_cast<unsigned char>(letter))));
    if (it == folders_.end()) throw std::invalid_argument(std::string("drive ") + letter + ": is not mapped");
    return it->second;
}

pc::dos::DriveFaults& TestPc::Faults(char letter) {
    pc::dos::Drive* drive = dos().files().drives().ByLetter(letter);
    if (!drive) throw std::invalid_argument(std::string("drive ") + letter + ": is not mapped");
    return drive->Faults();
}

void TestPc::WriteHostFile(char letter, const std::string& relative, const std::string& bytes) {
    std::filesystem::path path = std::filesystem::path(HostFolder(letter)) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> TestPc::ReadHostFile(char letter, const std::string& relative) const {
    std::ifstream in(std::filesystem::path(HostFolder(letter)) / relative, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TestPc::AddProgramFile(const std::string& path, const std::string& name) {
    if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/'))
        throw std::invalid_argument("program file path needs a drive and a root: " + path);
    char letter = char(std::toupper(static_cast<unsigned char>(path[0])));
    machine();
    if (folders_.count(letter) == 0) MapDrive(letter);
    std::string relative;
    for (char c : path.substr(3)) relative.push_back(c == '\\' ? '/' : char(std::toupper(static_cast<unsigned char>(c))));
    std::optional<std::string> real = options_.RealModePackage ? RealProgramBytes(name) : std::nullopt;
    WriteHostFile(letter, relative, real ? *real : pc::ProgramRegistry::FileContent(name));
}

void TestPc::UseBuild(Build build) {
    if (machine_) throw std::logic_error("the build is chosen before the machine is made");
    options_.RealModePackage = build == Build::RealMode;
}

std::optional<uint16_t> TestPc::Run(const std::string& path, const std::string& tail) {
    std::string t = tail.empty() || tail[0] == ' ' ? tail : " " + tail;
    auto code = dos().processes().RunFromHost(path, t);
    last_error_ = code.Error();
    if (!code.Ok()) return std::nullopt;
    return code.Value();
}

void TestPc::Type(const std::string& text) {
    for (char c : text) {
        std::optional<pc::KeyEvent> key = ku::host::keys::FromChar(char32_t(uint8_t(c)));
        input_.Add(key ? *key : pc::KeyEvent{uint8_t(c), 0, 0});
    }
}

void TestPc::Keys(const std::string& script) {
    ku::host::KeyScript parsed = ku::host::ParseKeyScript(script);
    if (!parsed.Ok()) throw std::invalid_argument(parsed.Error->Message);
    input_.Add(parsed.Items);
}

void TestPc::Tick(int count) {
    for (int i = 0; i < count; ++i) machine().TimerTick();
}

std::vector<pc::dos::BlockInfo> TestPc::Chain() {
    auto chain = dos().blocks().Walk();
    if (!chain) throw std::runtime_error("memory block chain is damaged");
    return *chain;
}

}  // namespace ku::test
