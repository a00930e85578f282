#include "tests/support/test_pc.h"

#include <stdexcept>

namespace ku::test {

std::optional<pc::dos::ProgramFiles::Found> MemoryProgramFiles::ReadProgramFile(const std::string& dos_path,
                                                                               pc::dos::DosError& error) {
    std::string key;
    for (char c : dos_path) key.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    auto it = files_.find(key);
    if (it == files_.end()) {
        error = pc::dos::DosError::FileNotFound;
        return std::nullopt;
    }
    return Found{it->first, it->second};
}

TestPc::TestPc(TestPcOptions options) : options_(options) {
    input_.SetScreenCallback([this](pc::Machine& m) { snapshots_.push_back(m.bios().ScreenText()); });
}

pc::Machine& TestPc::machine() {
    if (!machine_) {
        pc::MachineConfig config;
        config.Start = options_.Start;
        config.Mono = options_.Mono;
        config.DosMajor = options_.DosMajor;
        config.DosMinor = options_.DosMinor;
        machine_.emplace(config, programs_);
        machine_->dos().SetProgramFiles(&files_);
        machine_->SetEventSource(&input_);
        machine_->SetConsoleMirror(&stdout_);
        machine_->bios().printer().SetSink(&printer_);
    }
    return *machine_;
}

void TestPc::AddProgramFile(const std::string& path, const std::string& name) {
    files_.Add(path, pc::ProgramRegistry::FileContent(name));
}

std::optional<uint16_t> TestPc::Run(const std::string& path, const std::string& tail) {
    std::string t = tail.empty() || tail[0] == ' ' ? tail : " " + tail;
    return dos().processes().RunFromHost(path, t, last_error_);
}

void TestPc::Type(const std::string& text) {
    for (char c : text) {
        std::optional<pc::KeyEvent> key = pc::keys::FromChar(char32_t(uint8_t(c)));
        input_.Add(key ? *key : pc::KeyEvent{uint8_t(c), 0, 0});
    }
}

void TestPc::Keys(const std::string& script) {
    pc::KeyScript parsed = pc::ParseKeyScript(script);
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
