#pragma once
// The diskettes in the user's hands: for each diskette drive the set of host folders that can be
// put into it (the one it started with first), which one is in, whether it is out, and the
// write-protect tab of each. Carries out the key script's diskette and printer items on the PC:
// a swap changes the drive's medium, a diskette taken out leaves the drive not ready, a protected
// diskette makes every write a write-protect error.

#include <optional>
#include <string>
#include <vector>

#include "host/input/key_script.h"
#include "platform/machine.h"

namespace ku::host {

class DisketteSets {
public:
    // How one drive's diskettes stand, as the panel shows them.
    struct DriveState {
        char Letter = 'A';
        size_t Count = 1;        // diskettes in the set
        size_t In = 0;           // the one in the drive (from 0), or the one taken out
        bool Out = false;        // taken out: the drive is not ready
        bool Protected = false;  // that diskette's write-protect tab
    };

    // The set of drive `letter`: its first diskette (the folder it is mapped to) and the rest.
    void Add(char letter, std::vector<std::string> folders);

    // Why the script cannot be played with these drives (a drive that is no diskette drive, a
    // diskette number beyond the set); nothing when it can.
    std::optional<std::string> Check(const KeyScript& script) const;

    // Carries out a diskette or printer item. A diskette that cannot be put in (its folder gone)
    // leaves the drive empty: not ready. Any other item is ignored.
    void Apply(pc::Machine& machine, const ScriptItem& item);

    std::vector<DriveState> States() const;

private:
    struct Set {
        char Letter = 'A';
        std::vector<std::string> Folders;
        std::vector<bool> Protected;  // the tab of each diskette
        size_t In = 0;                // which one is in the drive, or was taken out
        bool Out = false;
    };
    const Set* Find(char letter) const;
    Set* Find(char letter);
    // The drive's faults as the set now stands.
    static void Show(pc::Machine& machine, const Set& set);

    std::vector<Set> sets_;
};

}  // namespace ku::host
