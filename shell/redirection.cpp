// Redirection of standard input and output: the files opened onto handles 0 and 1, and the saved
// handles given back.

#include "shell/redirection.h"

#include "common/dos_api.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

bool Redirection::Apply(const Redirections& r) {
    if (r.Input[0]) {
        Status in = dos::Open(r.Input, dos::OpenMode::Read);
        if (!in.ok) {
            out_.WriteLine("File not found");
            return false;
        }
        Status saved = dos::Duplicate(0);
        saved_input_ = saved.ok ? saved.value : 0xFFFF;
        dos::ForceDuplicate(in.value, 0);
        dos::Close(in.value);
    }
    if (r.Output[0]) {
        Status out{false, 0};
        if (r.Append) {
            out = dos::Open(r.Output, dos::OpenMode::Write);
            if (out.ok) dos::Seek(out.value, dos::SeekFrom::End, 0);
        }
        if (!out.ok) out = dos::Create(r.Output, 0);
        if (!out.ok) {
            Undo();
            out_.ErrorMessage(out.Error());
            return false;
        }
        Status saved = dos::Duplicate(1);
        saved_output_ = saved.ok ? saved.value : 0xFFFF;
        dos::ForceDuplicate(out.value, 1);
        dos::Close(out.value);
    }
    return true;
}

void Redirection::Undo() {
    if (saved_output_ != 0xFFFF) {
        dos::ForceDuplicate(saved_output_, 1);
        dos::Close(saved_output_);
        saved_output_ = 0xFFFF;
    }
    if (saved_input_ != 0xFFFF) {
        dos::ForceDuplicate(saved_input_, 0);
        dos::Close(saved_input_);
        saved_input_ = 0xFFFF;
    }
}

}  // namespace ku::shell
