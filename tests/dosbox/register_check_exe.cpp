// REGCHECK.EXE: checks that a resident monitor's interrupt entries give back every register a
// caller does not expect to change, 32-bit halves and FS and GS included, and that the start-up
// code ran the global constructors. It raises INT 21h
// function 19h (the monitor passes it on to DOS, which changes AL only) and the multiplex probe
// (the monitor answers it, changing AX, ES and DI only) with known values in all the others, and
// writes "ok" or the names of the registers that came back changed. Real-mode only: the check
// is in inline assembly, which no program interface call could make.

#include "common/dos_api.h"
#include "common/resident_layout.h"
#include "common/text.h"
#include "realmode/program_image.h"

namespace {

struct Seen {
    uint32_t Eax, Ebx, Ecx, Edx, Esi, Edi, Ebp;
    uint16_t Ds, Es, Fs, Gs;
};

// What the registers hold before the interrupt; their low halves differ from the high ones.
constexpr uint32_t Ebx = 0x1111A1A1, Ecx = 0x2222B2B2, Edx = 0x3333C3C3, Edi = 0x5555E5E5, Ebp = 0x6666F6F6;
constexpr uint32_t EsiHigh = 0x44440000, EaxHigh = 0x77770000;
constexpr uint16_t Es = 0x1234, Fs = 0x2345, Gs = 0x3456;

Seen seen;
uint32_t in_eax;
uint32_t in_esi;

// Raises INT `Vector` with EAX = `eax` and ESI = `esi`, every other register set as above, and
// keeps what each holds afterwards in `seen`. The results are written through SS, which the
// interrupt cannot have changed, in case DS came back wrong.
template <uint8_t Vector>
void Raise(uint32_t eax, uint32_t esi) {
    in_eax = eax;
    in_esi = esi;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "movw %[es], %%ax\n\t"
        "movw %%ax, %%es\n\t"
        "movw %[fs], %%ax\n\t"
        "movw %%ax, %%fs\n\t"
        "movw %[gs], %%ax\n\t"
        "movw %%ax, %%gs\n\t"
        "movl %[in_eax], %%eax\n\t"
        "movl %[in_esi], %%esi\n\t"
        "movl %[ebx], %%ebx\n\t"
        "movl %[ecx], %%ecx\n\t"
        "movl %[edx], %%edx\n\t"
        "movl %[edi], %%edi\n\t"
        "movl %[ebp], %%ebp\n\t"
        "int %[vector]\n\t"
        "movl %%eax, %%ss:%[o_eax]\n\t"
        "movl %%ebx, %%ss:%[o_ebx]\n\t"
        "movl %%ecx, %%ss:%[o_ecx]\n\t"
        "movl %%edx, %%ss:%[o_edx]\n\t"
        "movl %%esi, %%ss:%[o_esi]\n\t"
        "movl %%edi, %%ss:%[o_edi]\n\t"
        "movl %%ebp, %%ss:%[o_ebp]\n\t"
        "movw %%ds, %%ss:%[o_ds]\n\t"
        "movw %%es, %%ss:%[o_es]\n\t"
        "movw %%fs, %%ss:%[o_fs]\n\t"
        "movw %%gs, %%ss:%[o_gs]\n\t"
        "pushw %%ss\n\t"
        "popw %%ds\n\t"
        "popw %%es\n\t"
        "popl %%ebp\n\t"
        : [o_eax] "=m"(seen.Eax), [o_ebx] "=m"(seen.Ebx), [o_ecx] "=m"(seen.Ecx), [o_edx] "=m"(seen.Edx),
          [o_esi] "=m"(seen.Esi), [o_edi] "=m"(seen.Edi), [o_ebp] "=m"(seen.Ebp), [o_ds] "=m"(seen.Ds),
          [o_es] "=m"(seen.Es), [o_fs] "=m"(seen.Fs), [o_gs] "=m"(seen.Gs)
        : [in_eax] "m"(in_eax), [in_esi] "m"(in_esi), [es] "i"(Es), [fs] "i"(Fs), [gs] "i"(Gs), [ebx] "i"(Ebx),
          [ecx] "i"(Ecx), [edx] "i"(Edx), [edi] "i"(Edi), [ebp] "i"(Ebp), [vector] "i"(Vector)
        : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
}

uint16_t Ds() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// Adds the name of each register that does not hold what it should.
void Compare(ku::TextBuilder& out, const char* call, uint32_t eax_mask, uint32_t eax, uint32_t esi, uint16_t es,
             uint32_t edi_mask) {
    struct Check {
        const char* name;
        uint32_t got, want;
    };
    const Check checks[] = {
        {"EAX", seen.Eax & eax_mask, eax & eax_mask}, {"EBX", seen.Ebx, Ebx},
        {"ECX", seen.Ecx, Ecx},                       {"EDX", seen.Edx, Edx},
        {"ESI", seen.Esi, esi},                       {"EDI", seen.Edi & edi_mask, Edi & edi_mask},
        {"EBP", seen.Ebp, Ebp},                       {"DS", seen.Ds, Ds()},
        {"ES", seen.Es, es},                          {"FS", seen.Fs, Fs},
        {"GS", seen.Gs, Gs},
    };
    for (const Check& c : checks)
        if (c.got != c.want) out.Add(call).Add(' ').Add(c.name).Add(' ');
}

// A global with a constructor that runs code: the start-up code must have run it before Main.
struct StartedBefore {
    uint16_t Psp;
    StartedBefore() : Psp(ku::dos::CurrentPsp()) {}
};
StartedBefore started_before;

class RegisterCheck : public pc::Program {
public:
    uint8_t Main() override {
        char text[160];
        ku::TextBuilder out(text, sizeof text);
        if (started_before.Psp == 0 || started_before.Psp != ku::dos::CurrentPsp()) out.Add("constructors ");
        // Passed on to DOS: 19h changes AL only.
        Raise<0x21>(EaxHigh | 0x1900, EsiHigh | 0x0100);
        Compare(out, "pass-on", 0xFFFFFF00, EaxHigh | 0x1900, EsiHigh | 0x0100, Es, 0xFFFFFFFF);
        // Answered by the monitor: AX, ES and DI are its answer, the rest the caller's.
        pc::FarPtr signature = pc::TransferArea();
        pc::WriteBlock(signature, ku::resident::SignatureText, sizeof ku::resident::SignatureText);
        Raise<0x2F>(EaxHigh | ku::resident::ProbeFunction, EsiHigh | signature.Offset);
        Compare(out, "answered", 0xFFFF0000, EaxHigh, EsiHigh | signature.Offset, uint16_t(seen.Es), 0xFFFF0000);
        bool answered = uint16_t(seen.Eax) == ku::resident::ProbeAnswer;
        if (!answered) out.Add("no monitor answered ");
        if (out.Size() == 0) out.Add("ok");
        out.Add("\r\n");
        ku::dos::WriteStdout(out.Text());
        return out.Size() == 4 ? 0 : 1;
    }
};

RegisterCheck check;
alignas(16) uint8_t transfer[0x340];
alignas(16) uint8_t data[16];
[[gnu::section(".ku_stack"), gnu::used]] alignas(16) uint8_t stack[0x800];
[[gnu::section(".ku_mark"), gnu::used]] const char mark[] = "KUPC PROGRAM REGCHECK\r\n\x1A";

}  // namespace

extern "C" const char ku_cpu_message[] = "RegCheck needs an 80386 or later. Bye....\r\n$";
const pc::realmode::ProgramImage pc::realmode::Image{&check, transfer, data};
