// libFuzzer target of the file services: random DOS names go to canonicalisation (60h) and to
// every call that takes a name (open, create, delete, make/remove/change directory, rename,
// attributes, find first) on a drive whose folder holds links that point out of it. Every host
// path the drive touches is checked to lie under the drive's folder, and a file outside the
// folder must never change.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/files.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::dos;

[[noreturn]] void Escaped(const std::string& what) {
    std::fprintf(stderr, "jail broken: %s\n", what.c_str());
    std::abort();
}

// Passes every call on and checks where it went.
class CheckedFs : public ForwardingHostFs {
public:
    CheckedFs(std::unique_ptr<HostFs> inner, std::string root) : ForwardingHostFs(std::move(inner)), root_(std::move(root)) {}

    HostResult<int> Open(int root, const std::string& relative, const HostOpen& how) override {
        CheckName(relative);
        auto r = ForwardingHostFs::Open(root, relative, how);
        if (r.Ok()) CheckDescriptor(r.Value());
        return r;
    }
    // Calls that follow the name to what it names: when they succeed, that lies under the root.
    HostResult<HostListing> List(int root, const std::string& d) override {
        CheckName(d);
        return Reached(d, ForwardingHostFs::List(root, d));
    }
    HostResult<HostListing> ListMatching(int root, const std::string& d,
                                                    const std::function<bool(const std::string&)>& wanted) override {
        CheckName(d);
        return Reached(d, ForwardingHostFs::ListMatching(root, d, wanted));
    }
    HostResult<DirStamp> Stamp(int root, const std::string& d) override {
        CheckName(d);
        return Reached(d, ForwardingHostFs::Stamp(root, d));
    }
    HostResult<HostStat> Stat(int root, const std::string& r) override {
        CheckName(r);
        return Reached(r, ForwardingHostFs::Stat(root, r));
    }
    HostResult<void> SetWritable(int root, const std::string& r, bool w) override {
        CheckName(r);
        return Reached(r, ForwardingHostFs::SetWritable(root, r, w));
    }
    std::optional<std::string> GetAttribute(int root, const std::string& r, const std::string& n) override {
        CheckName(r);
        auto value = ForwardingHostFs::GetAttribute(root, r, n);
        if (value) CheckReached(r);
        return value;
    }
    bool SetAttribute(int root, const std::string& r, const std::string& n, const std::string& v) override {
        CheckName(r);
        bool done = ForwardingHostFs::SetAttribute(root, r, n, v);
        if (done) CheckReached(r);
        return done;
    }
    void RemoveAttribute(int root, const std::string& r, const std::string& n) override {
        CheckName(r);
        ForwardingHostFs::RemoveAttribute(root, r, n);
    }
    std::vector<std::optional<std::string>> GetAttributes(int root, const std::string& d,
                                                          const std::vector<std::string>& entries,
                                                          const std::string& n) override {
        CheckName(d);
        for (const std::string& e : entries)
            if (e.find('/') != std::string::npos || e == "..") Escaped("entry name " + e);
        auto values = ForwardingHostFs::GetAttributes(root, d, entries, n);
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i]) CheckReached(d.empty() ? entries[i] : d + "/" + entries[i]);
        return values;
    }
    // Calls that act on the name itself (a link is removed or renamed, never followed): the folder
    // it lies in must be under the root; a new directory must lie under it too.
    HostResult<void> MakeDirectory(int root, const std::string& r) override {
        CheckName(r);
        return Reached(r, ForwardingHostFs::MakeDirectory(root, r));
    }
    HostResult<void> RemoveDirectory(int root, const std::string& r) override {
        CheckName(r);
        return InFolder(r, ForwardingHostFs::RemoveDirectory(root, r));
    }
    HostResult<void> Remove(int root, const std::string& r) override {
        CheckName(r);
        return InFolder(r, ForwardingHostFs::Remove(root, r));
    }
    HostResult<void> Rename(int root, const std::string& a, const std::string& b) override {
        CheckName(a);
        CheckName(b);
        auto result = ForwardingHostFs::Rename(root, a, b);
        if (result.Ok()) {
            CheckFolder(a);
            CheckFolder(b);
        }
        return result;
    }

private:
    // The name the DOS layer passes is a plain relative path. Where it leads is checked once a
    // call has succeeded: a call that the kernel refused touched nothing.
    void CheckName(const std::string& relative) {
        if (!relative.empty() && (relative[0] == '/' || relative.find("..") != std::string::npos))
            Escaped("relative path " + relative);
    }
    // The folder a name lies in (every component but the last, links followed) is under the root.
    void CheckFolder(const std::string& relative) {
        std::error_code error;
        fs::path real = fs::weakly_canonical((fs::path(root_) / relative).parent_path(), error);
        if (!error && !Under(real.string())) Escaped(relative + " lies in " + real.string());
    }
    template <class T>
    T InFolder(const std::string& relative, T result) {
        if (result.Ok()) CheckFolder(relative);
        return result;
    }
    // What the name leads to, links followed, lies under the root.
    void CheckReached(const std::string& relative) {
        std::error_code error;
        fs::path real = fs::weakly_canonical(fs::path(root_) / relative, error);
        if (!error && !Under(real.string())) Escaped(relative + " reached " + real.string());
    }
    template <class T>
    T Reached(const std::string& relative, T result) {
        if (result.Ok()) CheckReached(relative);
        return result;
    }
    void CheckDescriptor(int fd) {
        char target[PATH_MAX];
        ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n < 0) Escaped("cannot read the descriptor's path");
        target[n] = 0;
        if (!Under(target)) Escaped(std::string("opened ") + target);
    }
    bool Under(const std::string& path) const { return path == root_ || path.rfind(root_ + "/", 0) == 0; }

    std::string root_;
};

struct World {
    std::string base, root, outside, secret;
    pc::ProgramRegistry programs;
    std::unique_ptr<CheckedFs> checked;  // outlives the machine, whose drive uses it
    std::unique_ptr<pc::Machine> machine;
    uint16_t scratch = 0;

    World() {
        char pattern[] = "/tmp/kupc-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        base = fs::canonical(pattern).string();
        root = base + "/root";
        outside = base + "/outside";
        secret = outside + "/SECRET.TXT";
        Reset();
    }
    void Reset() {
        machine.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::create_directories(root + "/SUB");
        fs::create_directories(outside);
        std::ofstream(secret) << "secret";
        std::ofstream(root + "/SUB/IN.TXT") << "in";
        std::ofstream(root + "/Long File Name.txt") << "long";
        fs::create_directory_symlink(outside, root + "/ESCAPE");
        fs::create_directory_symlink("../outside", root + "/REL");
        fs::create_symlink(secret, root + "/LINK.TXT");
        fs::create_directory_symlink("..", root + "/SUB/UP");
        pc::MachineConfig config;
        machine = std::make_unique<pc::Machine>(config, programs);
        checked = std::make_unique<CheckedFs>(MakeHostFs(), root);
        if (!machine->dos().files().drives().Map('C', *checked, root).Ok()) std::abort();
        pc::Regs r;
        r.AX = 0x4800;
        r.BX = 0x1000;
        machine->Raise(0x21, r);
        scratch = r.AX;
    }
    void CheckOutside() {
        std::ifstream in(secret);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text != "secret") Escaped("the file outside changed");
        size_t count = 0;
        for (const auto& e : fs::directory_iterator(outside)) count += e.path().filename() != "";
        if (count != 1) Escaped("a file appeared outside");
    }
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    static int runs = 0;
    if (++runs % 2000 == 0) w.Reset();  // keep the folder from filling up
    pc::Memory& m = w.machine->memory;
    // Input: records of an operation byte and a name up to the next NUL.
    size_t at = 0;
    for (int step = 0; step < 16 && at < size; ++step) {
        uint8_t op = data[at++];
        std::string name, second;
        while (at < size && data[at] != 0 && name.size() < 120) name.push_back(char(data[at++]));
        ++at;
        while (at < size && data[at] != 0 && second.size() < 120) second.push_back(char(data[at++]));
        ++at;
        m.WriteString(pc::FarPtr(w.scratch, 0), name);
        m.WriteString(pc::FarPtr(w.scratch, 0x100), second);
        pc::Regs r;
        r.DS = r.ES = w.scratch;
        r.DX = 0;
        r.SI = 0;
        r.DI = 0x200;
        switch (op % 10) {
        case 0: r.AX = 0x6000; break;
        case 1: r.AX = uint16_t(0x3D00 | (op >> 4 & 3)); break;
        case 2: r.AX = 0x3C00; break;
        case 3: r.AX = 0x4100; break;
        case 4: r.AX = 0x3900; break;
        case 5: r.AX = 0x3A00; break;
        case 6: r.AX = 0x3B00; break;
        case 7: r.AX = 0x5600; r.DI = 0x100; break;
        case 8: r.AX = 0x4301; r.CX = op >> 7; break;
        default: r.AX = 0x4E00; r.CX = 0x16; break;
        }
        // Reading CON waits for keys that never come: the PC powers off, which ends this step.
        try {
            w.machine->Raise(0x21, r);
        } catch (const pc::PowerOff&) {
            continue;
        }
        if (!r.CF() && (op % 10 == 1 || op % 10 == 2)) {
            // Read it and write it: the bytes must not be the secret's, and closing is clean.
            pc::Regs rw;
            rw.AX = 0x3F00;
            rw.BX = r.AX;
            rw.CX = 16;
            rw.DS = w.scratch;
            rw.DX = 0x400;
            try {
                w.machine->Raise(0x21, rw);
            } catch (const pc::PowerOff&) {
            }
            if (!rw.CF() && m.ReadString(pc::FarPtr(w.scratch, 0x400), 6) == "secret") Escaped("read the secret");
            rw.AX = 0x4000;
            rw.CX = 3;
            w.machine->Raise(0x21, rw);
            rw.AX = 0x3E00;
            w.machine->Raise(0x21, rw);
        }
    }
    pc::Regs home;
    home.AX = 0x3B00;
    home.DS = w.scratch;
    home.DX = 0x300;
    m.WriteString(pc::FarPtr(w.scratch, 0x300), "C:\\");
    w.machine->Raise(0x21, home);
    w.CheckOutside();
    return 0;
}
