#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/pic.h"
#include "platform/ports.h"

namespace {

// One step on the controller: raise a line, write or read a port, or acknowledge (INTA).
struct Step {
    enum Kind { Request, Out, In, Ack } kind;
    uint16_t a = 0;
    uint8_t b = 0;
};
Step Irq(int line) { return {Step::Request, uint16_t(line)}; }
Step Out(uint16_t port, uint8_t value) { return {Step::Out, port, value}; }
Step In(uint16_t port) { return {Step::In, port}; }
constexpr Step Inta{Step::Ack};
constexpr int None = -1;

struct PicCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> seen;  // each In and Ack in order; None for an INTA with nothing pending
};

std::vector<int> Play(const std::vector<Step>& steps) {
    pc::Ports ports;
    pc::Pic pic;
    pic.Map(ports);
    ports.Out(0x21, 0x00);  // every line unmasked unless the case masks some
    std::vector<int> seen;
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::Request: pic.Request(s.a); break;
        case Step::Out: ports.Out(s.a, s.b); break;
        case Step::In: seen.push_back(ports.In(s.a)); break;
        case Step::Ack: {
            std::optional<uint8_t> vector = pic.Acknowledge();
            seen.push_back(vector ? *vector : None);
            break;
        }
        }
    }
    return seen;
}

TEST(Pic, DeliversMasksAndEndsInterruptsAsAn8259AInFullyNestedMode) {
    const PicCase cases[] = {
        {"IRQ n gives vector 08h + n", {Irq(0), Inta, Irq(1), Out(0x20, 0x20), Inta}, {0x08, 0x09}},
        {"nothing requested", {Inta}, {None}},
        {"a request is taken once", {Irq(1), Inta, Out(0x20, 0x20), Inta}, {0x09, None}},
        {"the lowest line first",
         {Irq(4), Irq(1), Irq(3), Inta, Out(0x20, 0x20), Inta, Out(0x20, 0x20), Inta}, {0x09, 0x0B, 0x0C}},
        {"a line in service holds its own next request until the end of interrupt",
         {Irq(1), Inta, Irq(1), Inta, Out(0x20, 0x20), Inta}, {0x09, None, 0x09}},
        {"a line in service holds lower lines", {Irq(0), Inta, Irq(1), Inta, Out(0x20, 0x20), Inta}, {0x08, None, 0x09}},
        {"a higher line interrupts a lower one's service", {Irq(1), Inta, Irq(0), Inta}, {0x09, 0x08}},
        {"a non-specific end ends the highest priority in service",
         {Irq(1), Inta, Irq(0), Inta, Out(0x20, 0x20), Irq(0), Inta, Out(0x20, 0x20), Out(0x20, 0x20), Irq(1), Inta},
         {0x09, 0x08, 0x08, 0x09}},
        {"a specific end ends that line only",
         {Irq(1), Inta, Irq(0), Inta, Out(0x20, 0x61), Irq(1), Inta, Out(0x20, 0x60), Inta}, {0x09, 0x08, None, 0x09}},
        {"a masked line waits until unmasked", {Out(0x21, 0x02), Irq(1), Inta, In(0x21), Out(0x21, 0x00), Inta},
         {None, 0x02, 0x09}},
        {"a masked line lets a lower one through", {Out(0x21, 0x01), Irq(0), Irq(1), Inta}, {0x09}},
        {"OCW3 selects the request or in-service register",
         {Irq(0), Irq(3), In(0x20), Inta, Out(0x20, 0x0B), In(0x20), Out(0x20, 0x0A), In(0x20)}, {0x09, 0x08, 0x01, 0x08}},
        {"initialization moves the vectors and clears the mask",
         {Out(0x21, 0xFF), Out(0x20, 0x11), Out(0x21, 0x50), Out(0x21, 0x04), Out(0x21, 0x01), In(0x21), Irq(2), Inta},
         {0x00, 0x52}},
        {"the slave keeps its mask and raises nothing",
         {Out(0xA1, 0x9D), In(0xA1), Out(0xA0, 0x20), In(0xA0), Inta}, {0x9D, 0x00, None}},
    };
    for (const PicCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Play(c.steps), c.seen);
    }
}

TEST(Pic, TellsWhenAnInterruptHasBecomePending) {
    pc::Ports ports;
    pc::Pic pic;
    pic.Map(ports);
    struct Seen {
        pc::Pic* pic;
        std::vector<std::optional<uint8_t>> pending;
    } seen{&pic, {}};
    pic.SetChanged([](void* context) {
        auto* s = static_cast<Seen*>(context);
        s->pending.push_back(s->pic->PendingVector());
    }, &seen);
    pic.Request(1);
    ASSERT_TRUE(pic.Acknowledge());
    pic.Request(1);         // held: line 1 is in service
    ports.Out(0x20, 0x20);  // its end lets the held request in
    ports.Out(0x21, 0xFF);  // masked
    EXPECT_EQ(seen.pending, (std::vector<std::optional<uint8_t>>{0x09, 0x09}));
    EXPECT_EQ(pic.master().Mask(), 0xFF);
}

TEST(Pic, BootMaskEnablesTheTimerKeyboardCascadeAndDiskette) {
    pc::Pic pic;
    EXPECT_EQ(pic.master().Mask(), 0xB8);
    pic.Request(3);
    pic.Request(7);
    EXPECT_FALSE(pic.PendingVector());
    pic.Request(6);
    EXPECT_EQ(pic.PendingVector(), 0x0E);
}

}  // namespace
