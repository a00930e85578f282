#include "platform/interrupts.h"

#include <cstdio>
#include <vector>

namespace pc {

namespace {
std::string Hex(uint32_t v, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, v);
    return buffer;
}
std::string Address(FarPtr p) { return Hex(p.Segment, 4) + ":" + Hex(p.Offset, 4); }
}  // namespace

std::string EntryName(int number) {
    if (number == AnInterrupt) return "interrupt";
    return number >= 0 ? "INT " + Hex(uint32_t(number), 2) + "h" : std::string("far call");
}

void Interrupts::Bind(FarPtr at, HostHandler handler, const FarPtr* chain, uint16_t owner_segment,
                      std::string label) {
    // Host handlers are called through the same plain-function slot as program handlers, with
    // the std::function as their context.
    auto binding = std::make_unique<Binding>(Binding{std::move(handler), nullptr, nullptr, chain, owner_segment,
                                                     std::move(label)});
    binding->fn = [](void* context, Regs& regs) { return (*static_cast<HostHandler*>(context))(regs); };
    binding->context = &binding->handler;
    Install(at.Linear(), std::move(binding));
}

void Interrupts::Bind(FarPtr at, HandlerFn fn, void* context, const FarPtr* chain, uint16_t owner_segment,
                      std::string label) {
    Install(at.Linear(),
            std::make_unique<const Binding>(Binding{nullptr, fn, context, chain, owner_segment, std::move(label)}));
}

void Interrupts::Install(uint32_t linear, std::unique_ptr<const Binding> binding) {
    memory_.WriteBlock(FarPtr(uint16_t(linear >> 4), uint16_t(linear & 0xF)), NativeStub, sizeof NativeStub);
    std::unique_ptr<const Binding>& slot = bindings_[linear];
    if (slot) Retire(std::move(slot));
    slot = std::move(binding);
    ClearCache();
}

void Interrupts::UnbindRange(uint32_t begin, uint32_t end) {
    for (auto it = bindings_.begin(); it != bindings_.end();) {
        if (it->first >= begin && it->first < end) {
            Retire(std::move(it->second));
            it = bindings_.erase(it);
        } else {
            ++it;
        }
    }
    ClearCache();
}

void Interrupts::Retire(std::unique_ptr<const Binding> binding) {
    if (call_depth_ > 0) retired_.push_back(std::move(binding));
}

std::string Interrupts::LabelAt(FarPtr at) const {
    auto it = bindings_.find(at.Linear());
    return it == bindings_.end() ? std::string() : it->second->label;
}

const Interrupts::Binding* Interrupts::FindSlow(uint32_t linear, CacheSlot& slot) {
    auto it = bindings_.find(linear);
    if (it == bindings_.end()) return nullptr;
    slot = CacheSlot{linear, it->second.get()};
    return slot.binding;
}

void Interrupts::CallFar(FarPtr target, Regs& regs, int number) {
    // Restores the caller's running segment however the call ends, and frees the bindings
    // retired during the call once no handler can be running any more.
    struct CallScope {
        Interrupts& self;
        uint16_t outer_segment;
        uint16_t outer_caller;
        explicit CallScope(Interrupts& interrupts)
            : self(interrupts), outer_segment(interrupts.running_segment_), outer_caller(interrupts.caller_segment_) {
            self.caller_segment_ = outer_segment;
            ++self.call_depth_;
        }
        ~CallScope() {
            self.running_segment_ = outer_segment;
            self.caller_segment_ = outer_caller;
            if (--self.call_depth_ == 0) self.retired_.clear();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
    } scope(*this);
    // Each link of a chain is a far jump to the next handler; walking it in a loop keeps long
    // chains off the host stack.
    for (;;) {
        const Binding* binding = Find(target.Linear());
        if (!binding && real_code_) {
            // Real code runs in its own segment: it is its own caller, as a resident program's is.
            running_segment_ = target.Segment;
            real_code_->RunRealCode(target, regs, number);
            return;
        }
        if (!binding) {
            throw MachineFault(EntryName(number) + " reached " + Address(target) + ", where no code is bound (AX=" +
                               Hex(regs.AX, 4) + ")");
        }
        // Read what the call needs before it runs: the handler may unbind itself.
        const FarPtr* chain = binding->chain;
        // Each handler runs in its own code segment; BIOS and DOS code in none (0). The caller's
        // segment comes back when the whole call returns.
        running_segment_ = binding->owner_segment;
        HandlerResult result = binding->fn(binding->context, regs);
        if (result == HandlerResult::Answered || chain == nullptr) return;
        target = *chain;
    }
}

}  // namespace pc
