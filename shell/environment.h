#pragma once
// The command interpreter's environment block in DOS memory: NAME=value strings, an empty string,
// then the word 1 and the program's path. Children get a copy of it at exec. Reads and changes
// it in place; the trailer with the program path is kept behind the strings, so the resident
// monitor still finds the interpreter's name.

#include <stddef.h>
#include <stdint.h>

namespace ku::shell {

class Environment {
public:
    static constexpr uint16_t Bytes = 1024;

    // Gives the shell an environment of `Bytes` bytes: a copy of the one DOS built at exec, which
    // is then freed. False when DOS has no memory for it (the old one is kept).
    bool TakeOver(uint16_t psp);

    bool Get(const char* name, char* out, size_t room) const;
    // Sets NAME=value; an empty value removes the variable. False: out of environment space.
    bool Set(const char* name, const char* value);
    // The `index`th string (NAME=value), false past the last.
    bool Entry(size_t index, char* out, size_t room) const;

    uint16_t Segment() const { return segment_; }

private:
    // Reads the block into `work_`; returns the length of the strings part (without the final NUL).
    size_t Load() const;

    uint16_t segment_ = 0;
    uint16_t size_ = 0;
    mutable char work_[Bytes] = {};
    char next_[Bytes] = {};
};

}  // namespace ku::shell
