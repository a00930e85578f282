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

void Interrupts::Bind(FarPtr at, HostHandler handler, const FarPtr* chain, uint16_t owner_segment,
                      std::string label) {
    bindings_[at.Linear()] =
        std::make_shared<const Binding>(Binding{std::move(handler), chain, owner_segment, std::move(label)});
}

void Interrupts::UnbindRange(uint32_t begin, uint32_t end) {
    std::erase_if(bindings_, [&](const auto& item) { return item.first >= begin && item.first < end; });
}

std::string Interrupts::LabelAt(FarPtr at) const {
    auto it = bindings_.find(at.Linear());
    return it == bindings_.end() ? std::string() : it->second->label;
}

void Interrupts::CallFar(FarPtr target, Regs& regs, int number) {
    // Each link of a chain is a far jump to the next handler; walking it in a loop keeps long
    // chains off the host stack.
    for (;;) {
        auto it = bindings_.find(target.Linear());
        if (it == bindings_.end()) {
            std::string what = number >= 0 ? "INT " + Hex(uint32_t(number), 2) + "h" : std::string("far call");
            throw MachineFault(what + " reached " + Address(target) + ", where no code is bound (AX=" +
                               Hex(regs.AX, 4) + ")");
        }
        // Copy what the call needs: the handler may unbind itself (a resident program that frees
        // its own memory) while it runs.
        std::shared_ptr<const Binding> binding = it->second;
        const FarPtr* chain = binding->chain;
        uint16_t owner = binding->owner_segment;
        uint16_t outer_segment = running_segment_;
        if (owner != 0) running_segment_ = owner;
        HandlerResult result;
        try {
            result = binding->handler(regs);
        } catch (...) {
            running_segment_ = outer_segment;
            throw;
        }
        running_segment_ = outer_segment;
        if (result == HandlerResult::Answered || chain == nullptr) return;
        target = *chain;
    }
}

}  // namespace pc
