// libFuzzer target of the viewer's text files: random bytes become KuDir.CFG and KuDir.SAV in
// the start directory, and the viewer runs with pre-typed keys that read the configuration, load
// the saved directory into a small resident monitor, save it again and quit. Nothing may crash or
// write out of bounds (AddressSanitizer watches the host side of every far access), the viewer
// must end normally, the memory block chain must stay whole and the monitor's count must stay
// within its table.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/resident_layout.h"
#include "monitor/monitor.h"
#include "platform/dos/files.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/processes.h"
#include "platform/machine.h"
#include "platform/program_registry.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "viewer fault: %s\n", what);
    std::abort();
}

struct World {
    std::string root;
    pc::ProgramRegistry programs;
    std::unique_ptr<pc::Machine> machine;

    World() {
        char pattern[] = "/tmp/kupc-vfuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        programs.Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
        programs.Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
        std::ofstream(root + "/KURES.COM", std::ios::binary) << pc::ProgramRegistry::FileContent("KURES");
        std::ofstream(root + "/KUDIR.EXE", std::ios::binary) << pc::ProgramRegistry::FileContent("KUDIR");
        Reset();
    }
    // A fresh PC with a resident monitor of 10 slots, so that long files run past its table.
    void Reset() {
        machine.reset();
        pc::MachineConfig config;
        machine = std::make_unique<pc::Machine>(config, programs);
        if (!machine->dos().files().drives().Map('C', root).Ok()) std::abort();
        auto stayed = machine->dos().processes().RunFromHost("C:\\KURES.COM", " 10");
        if (!stayed.Ok() || stayed.Value() != 0x0300) Fault("KuRes did not stay");
    }
    void Write(const std::string& name, const uint8_t* data, size_t size) {
        std::ofstream(root + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
    }
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    // The first byte says how much of the rest is KuDir.CFG; the remainder is KuDir.SAV.
    size_t config = size == 0 ? 0 : std::min<size_t>(size - 1, size_t(data[0]) * 2);
    const uint8_t* rest = size == 0 ? data : data + 1;
    w.Write("KUDIR.CFG", rest, config);
    w.Write("KUDIR.SAV", rest + config, size == 0 ? 0 : size - 1 - config);
    static int runs = 0;
    if (++runs % 1000 == 0) w.Reset();
    pc::Machine& machine = *w.machine;
    std::optional<uint16_t> code;
    try {
        auto ran = machine.dos().processes().RunFromHost("C:\\KUDIR.EXE", " @A @L Y @A @S @X Y");
        if (ran.Ok()) code = ran.Value();
    } catch (const pc::PowerOff&) {
        Fault("the viewer waited for a key");
    }
    if (code != 0) Fault("the viewer did not end with exit code 0");
    if (!machine.dos().blocks().Walk()) Fault("the memory block chain is damaged");

    // The monitor's header through its multiplex answer.
    pc::FarPtr signature(0x0050, 0);
    machine.memory.WriteBlock(signature, ku::resident::SignatureText, 8);
    pc::Regs r;
    r.AX = ku::resident::ProbeFunction;
    r.DS = signature.Segment;
    r.SI = signature.Offset;
    machine.Raise(0x2F, r);
    if (r.AX != ku::resident::ProbeAnswer) Fault("the monitor is gone");
    ku::ResidentHeader header = machine.memory.ReadStruct<ku::ResidentHeader>(pc::FarPtr(r.ES, r.DI));
    if (header.EntryCount > header.Capacity || header.Capacity != 10) Fault("the monitor's header is damaged");
    if (header.ViewerLock != 0) Fault("the viewer left its lock up");
    return 0;
}
