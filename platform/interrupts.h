#pragma once
// The interrupt vector table at 0000:0000 and the handlers bound to far addresses. Raising INT n
// reads vector n from guest memory and runs what is bound at that address; a handler that passes
// a call on jumps to the address in its chain slot, so chains are as real as on a PC. Owns the
// bindings; does not know BIOS or DOS.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/memory.h"
#include "program_interface/program_api.h"

namespace pc {

// A condition a real PC would crash or hang on: reported with a diagnostic, never undefined
// behaviour of the host.
class MachineFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using HostHandler = std::function<HandlerResult(Regs&)>;

// What runs an address that holds no native binding: real code, on the PC's x86 processor.
// The number of an interrupt entry whose vector is not known: a call that reached a handler
// through a jump or a far call made with an interrupt's frame.
constexpr int AnInterrupt = 0x100;

// How a call entered: "INT 21h", "interrupt" (AnInterrupt), "far call" (-1).
std::string EntryName(int number);

class RealCodeRunner {
public:
    // Runs the code at `target` with `regs` until it returns: entered as INT `number` does
    // (FLAGS, CS, IP pushed; AnInterrupt when the number is not known) or, for -1, as a far call.
    virtual void RunRealCode(FarPtr target, Regs& regs, int number) = 0;

protected:
    ~RealCodeRunner() = default;
};

// The bytes at every native binding's address: INT 3, which real code that jumps or calls there
// executes and the processor hands to the binding, then the IRET that returns from it.
constexpr uint8_t NativeStub[2] = {0xCC, 0xCF};

class Interrupts {
public:
    explicit Interrupts(Memory& memory) : memory_(memory) {}

    FarPtr Vector(uint8_t number) const { return memory_.ReadFar(FarPtr(0, uint16_t(number * 4))); }
    void SetVector(uint8_t number, FarPtr target) { memory_.WriteFar(FarPtr(0, uint16_t(number * 4)), target); }

    // Binds `handler` at `at`. `chain`, when given, is read each time the handler passes a call on.
    // `owner_segment` is the code segment the handler runs in (0 for BIOS and DOS code).
    void Bind(FarPtr at, HostHandler handler, const FarPtr* chain, uint16_t owner_segment, std::string label);
    // The same for a program's handler: a plain function and its context, called without the
    // std::function layer, since every call of every program passes through such links.
    void Bind(FarPtr at, HandlerFn fn, void* context, const FarPtr* chain, uint16_t owner_segment, std::string label);
    // Removes every binding whose address lies in [begin, end) (linear): its memory was given back.
    void UnbindRange(uint32_t begin, uint32_t end);
    bool IsBound(FarPtr at) { return Find(at.Linear()) != nullptr; }
    std::string LabelAt(FarPtr at) const;

    // Where a call reaches an address without a binding; without a runner that stops the PC.
    void SetRealCodeRunner(RealCodeRunner* runner) { real_code_ = runner; }

    // INT n: the vector's handler with the caller's registers.
    void Raise(uint8_t number, Regs& regs) { CallFar(Vector(number), regs, number); }
    // A far call into a handler chain, following PassOn links.
    void CallFar(FarPtr target, Regs& regs, int number = -1);

    // The code segment of the handler running now, 0 outside any program handler.
    uint16_t RunningSegment() const { return running_segment_; }
    void SetRunningSegment(uint16_t segment) { running_segment_ = segment; }
    // The code segment that made the innermost call still in progress (what RunningSegment was
    // when it was raised): tells a program's own call from one a resident handler makes inside it.
    uint16_t CallerSegment() const { return caller_segment_; }

private:
    struct Binding {
        HostHandler handler;  // for host handlers: what `fn` calls
        HandlerFn fn;         // always set; called with `context`
        void* context;
        const FarPtr* chain;
        uint16_t owner_segment;
        std::string label;
    };
    // Every link of every chain is looked up on every call, so a small direct-mapped cache sits
    // in front of the map. Invariant: a slot names a binding that is in the map; any change to
    // the bindings empties the cache.
    struct CacheSlot {
        uint32_t linear = 0xFFFFFFFF;
        const Binding* binding = nullptr;
    };
    static constexpr unsigned CacheBits = 6;

    // The binding at `linear`: the cache first, then the map.
    const Binding* Find(uint32_t linear) {
        // Fibonacci hashing spreads the addresses of entries 4, 8 or 16 bytes apart over the slots.
        CacheSlot& slot = cache_[(linear * 2654435769u) >> (32 - CacheBits)];
        return slot.linear == linear ? slot.binding : FindSlow(linear, slot);
    }
    const Binding* FindSlow(uint32_t linear, CacheSlot& slot);
    void Install(uint32_t linear, std::unique_ptr<const Binding> binding);
    // Takes a binding out of service. While a call runs, the handler being executed may be the
    // one removed (a resident program that frees its own memory), so it is kept until the
    // outermost call returns.
    void Retire(std::unique_ptr<const Binding> binding);
    void ClearCache() { cache_.fill(CacheSlot{}); }

    Memory& memory_;
    RealCodeRunner* real_code_ = nullptr;
    std::unordered_map<uint32_t, std::unique_ptr<const Binding>> bindings_;
    std::array<CacheSlot, 1u << CacheBits> cache_{};
    std::vector<std::unique_ptr<const Binding>> retired_;
    int call_depth_ = 0;
    uint16_t running_segment_ = 0;
    uint16_t caller_segment_ = 0;
};

}  // namespace pc
