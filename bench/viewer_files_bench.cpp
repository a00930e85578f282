// What sorting and the saved directory cost in the viewer, as ratios to a KuDir that starts and
// quits with an empty table, in paired rounds in one run: KuDir started with 700 entries, sorted
// by each of the seven keys and quit; started, saved to KuDir.SAV and quit; started, loaded 700
// records from KuDir.SAV into the monitor and quit. Each figure is a whole run of the program,
// so "extra" is what the command adds to a start and quit with 700 entries. The fastest round of
// each is kept.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/resident_layout.h"
#include "monitor/monitor.h"
#include "tests/support/test_pc.h"
#include "viewer/viewer.h"

namespace {

// A PC with KuRes holding 700 records, varied in every key; the lock keeps the runs from
// recording more. One PC serves both sides of a pair: the empty table is the same table with its
// count set to 0.
class BenchPc {
public:
    BenchPc() {
        pc_.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
        pc_.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
        pc_.AddProgramFile("C:\\KURES.COM", "KURES");
        pc_.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
        if (pc_.Run("C:\\KURES.COM", "700") != 0x0300) throw std::runtime_error("KuRes did not install");
        pc::FarPtr scratch(0x0050, 0);
        pc_.memory().WriteBlock(scratch, ku::resident::SignatureText, 8);
        pc::Regs r;
        r.AX = ku::resident::ProbeFunction;
        r.DS = scratch.Segment;
        r.SI = scratch.Offset;
        pc_.machine().Raise(0x2F, r);
        if (r.AX != ku::resident::ProbeAnswer) throw std::runtime_error("KuRes does not answer");
        header_ = pc::FarPtr(r.ES, r.DI);
        pc::FarPtr table = pc_.memory().ReadFar(header_ + 120);
        const char* programs[] = {"EDIT", "WORK", "COMMAND", "WP"};
        const char* extensions[] = {"TXT", "EXE", "COM", "DOC", "BAT"};
        for (uint16_t i = 0; i < 700; ++i) {
            // A scrambled number, so that no key finds the list already in order.
            uint16_t k = uint16_t((i * 397u) % 700u);
            ku::DirEntry e{};
            e.AccessFlags = uint8_t(1 + k % 4);
            e.UsageCount = uint16_t(1 + (k * 7u) % 300u);
            e.AccessMonth = uint8_t(1 + k % 12);
            e.AccessDay = uint8_t(1 + k % 28);
            e.AccessHour = uint8_t(k % 24);
            e.AccessMinute = uint8_t(k % 60);
            std::strncpy(e.ProgramName, programs[k % 4], 8);
            e.Drive = char('C' + k % 3);
            std::snprintf(e.Directory, sizeof e.Directory, "\\DIR%02u\\SUB%u\\", unsigned(k % 40), unsigned(k % 7));
            char name[9];
            std::snprintf(name, sizeof name, "F%05u", unsigned(k));
            std::memcpy(e.FileName, name, 6);
            std::memcpy(e.Extension, extensions[k % 5], std::strlen(extensions[k % 5]));
            pc_.memory().WriteStruct(table + uint16_t(i * 93), e);
        }
        Lock();
    }
    void SetCount(uint16_t count) { pc_.memory().Write16(header_ + 10, count); }
    void Lock() { pc_.memory().Write16(header_ + 12, 1); }
    // One run of KuDir with `keys`; its time in microseconds.
    double Run(const std::string& keys) {
        pc_.Keys(keys);
        auto t0 = std::chrono::steady_clock::now();
        if (pc_.Run("C:\\KU\\KUDIR.EXE") != 0) throw std::runtime_error("KuDir failed");
        auto t1 = std::chrono::steady_clock::now();
        Lock();  // a load gives the lock back
        return std::chrono::duration<double, std::micro>(t1 - t0).count();
    }

private:
    ku::test::TestPc pc_;
    pc::FarPtr header_;
};

void BM_SortSaveLoadNextToAnEmptyStart(benchmark::State& state) {
    BenchPc pc;
    pc.SetCount(700);
    pc.Run("{Alt+A}{Alt+S}{Esc}Y");  // the KuDir.SAV that the loads read
    const char keys[] = "IDNEAUP";
    // The fastest of the rounds for each run: the machine's load only ever adds time.
    double base = 1e18, start700 = 1e18, sort[7], save = 1e18, load = 1e18;
    for (double& s : sort) s = 1e18;
    auto keep = [](double& best, double t) { best = t < best ? t : best; };
    for (auto _ : state) {
        pc.SetCount(0);
        keep(base, pc.Run("{Esc}Y"));
        pc.SetCount(700);
        keep(start700, pc.Run("{Esc}Y"));
        for (int k = 0; k < 7; ++k) keep(sort[k], pc.Run(std::string("{Alt+F}{Alt+") + keys[k] + "}{Esc}Y"));
        keep(save, pc.Run("{Alt+A}{Alt+S}{Esc}Y"));
        keep(load, pc.Run("{Alt+A}{Alt+L}Y{Esc}Y"));
    }
    state.counters["empty_start_us"] = base;
    state.counters["start700_x"] = start700 / base;
    for (int k = 0; k < 7; ++k) {
        state.counters[std::string("sort_") + keys[k] + "_x"] = sort[k] / base;
        state.counters[std::string("sort_") + keys[k] + "_extra_x"] = (sort[k] - start700) / base;
    }
    state.counters["save700_x"] = save / base;
    state.counters["save700_extra_x"] = (save - start700) / base;
    state.counters["load700_x"] = load / base;
    state.counters["load700_extra_x"] = (load - start700) / base;
}
BENCHMARK(BM_SortSaveLoadNextToAnEmptyStart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
