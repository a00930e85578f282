#pragma once
// Wildcard commands (COPY, DEL, REN) take their names from a search in batches: a batch of names
// is found first and then worked on, so no folder changes while a search walks it. A batch
// starts after the names already handled, which stay where they were in the folder's order.

#include <stddef.h>

#include "shell/shell_transfer_area.h"

namespace ku::shell {

struct NameBatch {
    static constexpr size_t Capacity = 32;
    char Names[Capacity][13] = {};
    size_t Count = 0;
    bool More = false;  // the search had more names than fit
};

// Files (read-only ones included, folders not) matching `pattern`, after the first `skip` of
// them. The status is the search's first answer: an error when nothing matched.
Status CollectNames(const char* pattern, size_t skip, NameBatch& batch);
// How many files match `pattern`.
size_t CountNames(const char* pattern);

}  // namespace ku::shell
