// The key reader: pre-typed keys first, then DOS's direct console input; and the Esc poll of
// long operations, which reads the BIOS keyboard buffer.
#include "common/keys.h"
#include "common/text.h"
#include "common/toolkit.h"

namespace ku {

void Toolkit::QueueKey(uint8_t character, uint8_t scan) {
    if (queue_count_ >= sizeof queue_ / sizeof queue_[0]) return;
    queue_[queue_count_][0] = character;
    queue_[queue_count_][1] = scan;
    ++queue_count_;
}

void Toolkit::QueueArguments(const char* tail) {
    const char* p = tail;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == 0) return;
        const char* argument = p;
        while (*p != 0 && *p != ' ' && *p != '\t') ++p;
        char first = Upper(argument[0]);
        switch (first) {
        case '/': MonoScreen = 1; break;
        case '!': break;
        case '@': {
            char letter = argument + 1 < p ? Upper(argument[1]) : 0;
            QueueKey(0, (letter >= 'A' && letter <= 'Z') ? key::Alt(letter) : 0);
            break;
        }
        case '#': QueueKey(key::Enter, 0); break;
        case '+': QueueKey(key::Space, 0); break;
        default: QueueKey(uint8_t(first), 0); break;
        }
    }
}

void Toolkit::ReadKey() {
    if (queue_read_ < queue_count_) {
        KeyChar = queue_[queue_read_][0];
        KeyScan = queue_[queue_read_][1];
        ++queue_read_;
        return;
    }
    KeyChar = uint8_t(Upper(char(dos::DirectInput())));
    KeyScan = KeyChar == 0 ? dos::DirectInput() : 0;
}

bool Toolkit::PollEscape() {
    for (;;) {
        pc::Regs peek;
        peek.AX = 0x0100;
        pc::Interrupt(0x16, peek);
        if (peek.ZF()) return false;
        pc::Regs take;
        take.AX = 0x0000;
        pc::Interrupt(0x16, take);
        if (take.AL() == key::Esc) return true;
    }
}

}  // namespace ku
