#include "shell/name_batch.h"

#include "common/text.h"

namespace ku::shell {

Status CollectNames(const char* pattern, size_t skip, NameBatch& batch) {
    batch.Count = 0;
    batch.More = false;
    dos::Found found;
    Status s = dos::FindFirst(pattern, dos::attr::ReadOnly, found);
    Status first = s;
    size_t seen = 0;
    for (; s.Ok(); s = dos::FindNext(found)) {
        if (found.Attribute & dos::attr::Directory) continue;
        if (seen++ < skip) continue;
        if (batch.Count == NameBatch::Capacity) {
            batch.More = true;
            break;
        }
        CopyText(batch.Names[batch.Count++], 13, found.Name);
    }
    return first;
}

size_t CountNames(const char* pattern) {
    dos::Found found;
    size_t count = 0;
    for (Status s = dos::FindFirst(pattern, dos::attr::ReadOnly, found); s.Ok(); s = dos::FindNext(found))
        if (!(found.Attribute & dos::attr::Directory)) ++count;
    return count;
}

}  // namespace ku::shell
