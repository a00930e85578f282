#pragma once
// A file replaced whole or not at all. Its new bytes go into a temporary file beside it; only once
// that file is written and closed is the old file deleted and the temporary file renamed into
// its place, so that at every moment either the old file or the complete new one is on the disk.
// Every DOS call goes through the toolkit's disk bracket; nothing else is touched but the two
// files, and the monitor's lock word when the program has a monitor's header to give.

#include <stdint.h>

#include "common/toolkit.h"
#include "program_interface/program_api.h"

namespace ku {

class WholeFileSave {
public:
    // Room for the file's path with its NUL.
    static constexpr uint16_t PathRoom = 128;

    // `again`: what the message line shows again after a Yes to a critical-error question (none
    // when nullptr). `monitor`: the header of a resident monitor the program is attached to, or
    // none; its lock keeps the temporary file out of the monitor's table (below).
    WholeFileSave(Toolkit& ui, const char* again, pc::FarPtr monitor = pc::FarPtr()) : ui_(ui), again_(again), monitor_(monitor) {}

    // Makes the temporary file for `path` (copied). False, with nothing on the disk changed, when
    // the path is too long, when a file of that name that DOS would refuse to replace is there
    // (read-only, a directory), or when the temporary file cannot be created; `asked_no` tells
    // that a critical error was answered No.
    bool Create(const char* path, bool* asked_no = nullptr);

    // The temporary file, open for writing, after a Create that succeeded.
    uint16_t Handle() const { return handle_; }
    const char* TemporaryName() const { return temporary_; }

    // Closes the temporary file and puts it in the place of the file. True when the new file
    // stands under its name. False when the close or the replacement failed: the old file (or no
    // file) is there as before and the temporary file is removed; only when the old file was
    // already deleted and the rename then failed does the temporary file stay, as the one copy of
    // the data.
    bool Commit(bool* asked_no = nullptr);

    // Closes and removes the temporary file; the old file stays as it was.
    void Abandon();

private:
    template <class Call>
    dos::Status Guarded(Call call, bool* asked_no = nullptr);
    void RemoveTemporary();
    dos::Status CreateUnrecorded();

    Toolkit& ui_;
    const char* again_;
    pc::FarPtr monitor_;
    char path_[PathRoom] = {};
    char temporary_[PathRoom] = {};
    uint16_t handle_ = 0;
    bool open_ = false;
};

// The temporary name of `path` into `out` (`room` bytes): the same directory and name with the
// extension "$$$", or "$$_" when the file's own extension begins with "$$$". False when it does
// not fit.
bool TemporaryNameOf(const char* path, char* out, uint16_t room);

}  // namespace ku
