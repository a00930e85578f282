// Redirection of standard input and output: the files opened onto handles 0 and 1, and the saved
// handles given back.

#include "shell/redirection.h"

#include "common/dos_api.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

bool Redirection::Apply(const Redirections& r) {
    if (r.Input[0]) {
        Status in = dos::Open(r.Input, dos::OpenMode::Read);
        if (!in.Ok()) {
            out_.WriteLine("File not found");
            return false;
        }
        Status saved = dos::Duplicate(0);
        saved_input_ = saved.Ok() ? saved.Value() : 0xFFFF;
        dos::ForceDuplicate(in.Value(), 0);
        dos::Close(in.Value());
    }
    if (r.Output[0]) {
        Status out{dos::DosError::FileNotFound};  // no file opened yet
        if (r.Append) {
            out = dos::Open(r.Output, dos::OpenMode::Write);
            if (out.Ok()) dos::Seek(out.Value(), dos::SeekFrom::End, 0);
        }
        if (!out.Ok()) out = dos::Create(r.Output, 0);
        if (!out.Ok()) {
            Undo();
            out_.ErrorMessage(out.Error());
            return false;
        }
        Status saved = dos::Duplicate(1);
        saved_output_ = saved.Ok() ? saved.Value() : 0xFFFF;
        dos::ForceDuplicate(out.Value(), 1);
        dos::Close(out.Value());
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
