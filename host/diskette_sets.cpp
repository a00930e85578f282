#include "host/diskette_sets.h"

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"

namespace ku::host {

void DisketteSets::Add(char letter, std::vector<std::string> folders) {
    Set set;
    set.Letter = letter;
    set.Protected.assign(folders.size(), false);
    set.Folders = std::move(folders);
    sets_.push_back(std::move(set));
}

const DisketteSets::Set* DisketteSets::Find(char letter) const {
    for (const Set& set : sets_)
        if (set.Letter == letter) return &set;
    return nullptr;
}

DisketteSets::Set* DisketteSets::Find(char letter) {
    return const_cast<Set*>(static_cast<const DisketteSets*>(this)->Find(letter));
}

std::optional<std::string> DisketteSets::Check(const KeyScript& script) const {
    for (const ScriptItem& item : script.Items) {
        const ScriptDiskette* disk = std::get_if<ScriptDiskette>(&item);
        if (!disk) continue;
        std::string drive = std::string(1, disk->Drive) + ":";
        const Set* set = Find(disk->Drive);
        if (!set) return drive + " is not a diskette drive";
        if (disk->Act == ScriptDiskette::Action::Change && disk->Number > set->Folders.size()) {
            size_t count = set->Folders.size();
            return "{Disk " + std::string(1, disk->Drive) + " " + std::to_string(disk->Number) + "}: drive " + drive +
                   " has " + std::to_string(count) + (count == 1 ? " diskette" : " diskettes") + " (--disk adds more)";
        }
    }
    return std::nullopt;
}

std::vector<DisketteSets::DriveState> DisketteSets::States() const {
    std::vector<DriveState> states;
    for (const Set& set : sets_) states.push_back(DriveState{set.Letter, set.Folders.size(), set.In, set.Out, set.Protected[set.In]});
    return states;
}

void DisketteSets::Show(pc::Machine& machine, const Set& set) {
    pc::dos::Drive* drive = machine.dos().files().drives().ByLetter(set.Letter);
    if (!drive) return;
    drive->Faults().NotReady = set.Out;
    drive->Faults().WriteProtected = set.Protected[set.In];
}

void DisketteSets::Apply(pc::Machine& machine, const ScriptItem& item) {
    if (const ScriptPrinter* printer = std::get_if<ScriptPrinter>(&item)) {
        machine.bios().printer().SetSwitch(printer->Switch);
        return;
    }
    const ScriptDiskette* disk = std::get_if<ScriptDiskette>(&item);
    if (!disk) return;
    Set* set = Find(disk->Drive);
    if (!set) return;
    using Action = ScriptDiskette::Action;
    switch (disk->Act) {
    case Action::Change: {
        size_t wanted = disk->Number - 1;
        if (wanted >= set->Folders.size()) return;
        if (wanted != set->In) {
            // A folder that cannot be opened (gone meanwhile) is a diskette that cannot be read:
            // the drive is not ready, and the diskette it had is the one {Insert} puts back.
            if (!machine.dos().files().drives().ChangeMedium(set->Letter, set->Folders[wanted]).Ok()) {
                set->Out = true;
                Show(machine, *set);
                return;
            }
            set->In = wanted;
        }
        set->Out = false;
        break;
    }
    case Action::Eject: set->Out = true; break;
    case Action::Insert: set->Out = false; break;
    case Action::Protect: set->Protected[set->In] = true; break;
    case Action::Unprotect: set->Protected[set->In] = false; break;
    }
    Show(machine, *set);
}

}  // namespace ku::host
