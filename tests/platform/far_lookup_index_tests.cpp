// The PC's index of far lookups answers as the scan does, whatever changes between two lookups: a
// table of 100 records of 93 bytes with an 8-byte name at offset 82 of each, as the monitor's
// table has, is looked up twice (so that it is indexed), changed one way, and looked up again.
// The ways: nothing; a byte, a block or a fill over a name; writes beside the names, up to the
// byte before one and from a name's last byte on; a record added; real code writing a name, seen
// after its run and by lookups made from inside it.

#include "platform/far_lookup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu/cpu.h"

namespace {

using pc::FarPtr;

constexpr uint16_t TableSegment = 0x5000;
constexpr uint16_t Records = 100;
constexpr uint16_t Stride = 93;
constexpr uint16_t NameAt = 82;
constexpr uint16_t NameSize = 8;

constexpr FarPtr Program(0x1000, 0);
constexpr FarPtr ReturnAddress(0xF000, 0xFFF0);

FarPtr RecordAt(uint16_t record, uint16_t offset = 0) { return FarPtr(TableSegment, uint16_t(record * Stride + offset)); }
uint16_t NameByte(uint16_t record, uint16_t k) { return uint16_t(record * Stride + NameAt + k); }

// Answers every INT by running `on_int`: a lookup made from inside the run.
struct LookupHost : pc::CpuHost {
    std::function<void()> on_int = [] {};
    pc::InterruptAction OnInterrupt(uint8_t, pc::CpuRegisters&) override {
        on_int();
        return pc::InterruptAction::Handled;
    }
    void OnNativeCode(FarPtr, pc::CpuRegisters&) override {}
    uint8_t In(uint16_t) override { return 0xFF; }
    void Out(uint16_t, uint8_t) override {}
    void WaitForEvent() override {}
    void OnHostCall(pc::CpuRegisters&) override {}
};

// The table in a PC's memory, with its lookups and a processor.
struct Table {
    Table() {
        for (uint16_t i = 0; i < Records; ++i) {
            char text[NameSize + 1];
            std::snprintf(text, sizeof text, "N%03u", unsigned(i));
            Rename(i, text);
        }
    }

    void Rename(uint16_t record, const char* text) {
        char name[NameSize] = {};
        std::memcpy(name, text, std::strlen(text));
        memory.WriteBlock(RecordAt(record, NameAt), name, NameSize);
    }
    void Write(uint16_t record, uint16_t offset, const char* bytes) {
        memory.WriteBlock(RecordAt(record, offset), bytes, uint32_t(std::strlen(bytes)));
    }

    uint16_t Find(const char* key, uint16_t from = 0, uint16_t count = Records) {
        char name[NameSize] = {};
        std::memcpy(name, key, std::strlen(key));
        return lookups.Find(RecordAt(from, NameAt), count, Stride, name, NameSize);
    }

    // Real code: each of `writes` as MOV BYTE [offset], value in the table's segment followed by
    // an INT 60h, then RETF.
    void RunWrites(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
        std::vector<uint8_t> code = {0xB8, uint8_t(TableSegment & 0xFF), uint8_t(TableSegment >> 8), 0x8E, 0xD8};
        for (auto [offset, value] : writes)
            code.insert(code.end(), {0xC6, 0x06, uint8_t(offset & 0xFF), uint8_t(offset >> 8), value, 0xCD, 0x60});
        code.push_back(0xCB);
        memory.WriteBlock(Program, code.data(), uint32_t(code.size()));
        pc::CpuRegisters regs;
        regs.SS = 0x9000;
        regs.ESP = 0xFFF0;
        ASSERT_EQ(cpu.CallFar(Program, regs).Stop, pc::CpuStop::Returned);
    }

    pc::Memory memory;
    pc::FarLookups lookups{memory};
    LookupHost host;
    pc::Cpu cpu{memory, host, ReturnAddress};
};

struct Case {
    const char* Name;
    void (*Change)(Table&);
    const char* Key;
    uint16_t From;
    uint16_t Count;
    uint16_t Found;  // Count: none
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

const Case Cases[] = {
    {"NothingWritten", [](Table&) {}, "N050", 0, Records, 50},
    {"TwoBytesOfAnEarlierName",
     [](Table& t) {
         t.memory.Write8(RecordAt(10, NameAt + 2), '5');
         t.memory.Write8(RecordAt(10, NameAt + 3), '0');
     },
     "N050", 0, Records, 10},
    {"ABlockOverAWholeRecord",
     [](Table& t) {
         std::vector<char> record(Stride, 'x');
         std::memcpy(record.data() + NameAt, "N050\0\0\0\0", NameSize);
         t.memory.WriteBlock(RecordAt(20), record.data(), Stride);
     },
     "N050", 0, Records, 20},
    {"AFillOverThreeRecords", [](Table& t) { t.memory.Fill(RecordAt(5), 0, 3 * Stride); }, "N006", 0, Records, Records},
    {"EverythingButTheNames",
     [](Table& t) {
         for (uint16_t i = 0; i < Records; ++i) t.memory.Fill(RecordAt(i, NameAt + NameSize), 'y', Stride - NameSize);
     },
     "N050", 0, Records, 50},
    {"ABlockUpToTheByteBeforeAName", [](Table& t) { t.Write(10, NameAt - 11, "xxxxxxxxxxx"); }, "N010", 0, Records, 10},
    {"ABlockReachingANamesFirstByte", [](Table& t) { t.Write(10, NameAt - 11, "xxxxxxxxxxxX"); }, "N010", 0, Records,
     Records},
    {"ABlockFromANamesLastByteOn", [](Table& t) { t.Write(10, NameAt + NameSize - 1, "Zxxx"); }, "N010", 0, Records,
     Records},
    {"ARecordAdded", [](Table& t) { t.Rename(Records, "NEW"); }, "NEW", 0, Records + 1, Records},
    {"TheSameNameEarlier", [](Table& t) { t.Rename(45, "N050"); }, "N050", 0, Records, 45},
    {"TheSameNameEarlierLookedUpFromAfterIt", [](Table& t) { t.Rename(45, "N050"); }, "N050", 46, Records - 46, 4},
    {"RealCodeWroteAName", [](Table& t) { t.RunWrites({{NameByte(7, 2), '5'}, {NameByte(7, 3), '0'}}); }, "N050", 0,
     Records, 7},
};

class FarLookupIndexCase : public ::testing::TestWithParam<Case> {};

TEST_P(FarLookupIndexCase, AnswersAsTheScanAfterTheChange) {
    const Case& c = GetParam();
    Table t;
    // Twice before the change: the second lookup finds the table as the first left it.
    EXPECT_EQ(t.Find("N050"), 50);
    EXPECT_EQ(t.Find("N050"), 50);
    EXPECT_EQ(t.Find("N099"), 99);
    c.Change(t);
    char key[NameSize] = {};
    std::memcpy(key, c.Key, std::strlen(c.Key));
    FarPtr first = RecordAt(c.From, NameAt);
    uint16_t scanned = t.lookups.Scan(first, c.Count, Stride, key, NameSize);
    EXPECT_EQ(scanned, c.Found) << "the case itself";
    EXPECT_EQ(t.Find(c.Key, c.From, c.Count), c.Found);
    EXPECT_EQ(t.Find(c.Key, c.From, c.Count), c.Found) << "asked again";
}

INSTANTIATE_TEST_SUITE_P(Changes, FarLookupIndexCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.Name); });

TEST(FarLookupIndex, ALookupFromInsideARunSeesWhatTheRunWroteJustBefore) {
    Table t;
    EXPECT_EQ(t.Find("N050"), 50);
    EXPECT_EQ(t.Find("N050"), 50);
    std::vector<uint16_t> seen;
    t.host.on_int = [&] { seen.push_back(t.Find("N050")); };
    // A byte that stays as it was; record 30 becomes N050; a byte that stays; record 20 becomes N050.
    t.RunWrites({{NameByte(30, 1), '0'}, {NameByte(30, 2), '5'}, {NameByte(30, 3), '0'}, {NameByte(20, 2), '5'}});
    EXPECT_EQ(seen, (std::vector<uint16_t>{50, 30, 30, 20}));
    EXPECT_EQ(t.Find("N050"), 20);
}

}  // namespace
