// DIR's listing of a folder: the long, wide and bare forms, the pauses of /P, the sorted listing
// of /O, whose entries wait in a DOS memory block sized for the folder, and the walk of /S.

#include "common/text.h"
#include "shell/interpreter.h"

namespace ku::shell {

namespace {
constexpr uint8_t SearchAttributes = dos::attr::Hidden | dos::attr::System | dos::attr::Directory;
constexpr uint32_t RecordBytes = sizeof(dos::Found);
// The records' block may be at most 64K paragraphs (the size field of 48h).
constexpr uint32_t MaxEntries = 0xFFFF0u / RecordBytes;

void FormatDate(TextBuilder& b, uint16_t date) {
    b.Number((date >> 5) & 15, 2, '0').Add('-').Number(date & 31, 2, '0').Add('-').Number(((date >> 9) + 80) % 100, 2, '0');
}

void FormatTime(TextBuilder& b, uint16_t time) {
    uint8_t hour = uint8_t(time >> 11);
    uint8_t shown = hour % 12 == 0 ? 12 : hour % 12;
    b.Number(shown, 2).Add(':').Number((time >> 5) & 63, 2, '0').Add(hour < 12 ? 'a' : 'p');
}

// A found name as base name and extension; "." and ".." are all base name.
void SplitFoundName(const char* name, char* base, char* ext) {
    const char* dot = name;
    while (*dot && *dot != '.') ++dot;
    ext[0] = 0;
    if (name[0] == '.') {
        CopyText(base, 9, name);
        return;
    }
    CopyText(base, 9, name, size_t(dot - name));
    if (*dot == '.') CopyText(ext, 4, dot + 1);
}

// Whether the listing shows `found`: never the volume label, in the bare form not "." and "..",
// and only with the attributes asked for.
bool Shown(const dos::Found& found, const DirRequest& request) {
    if (found.Attribute & dos::attr::Volume) return false;
    if (request.Bare && found.Name[0] == '.') return false;
    return (found.Attribute & request.AttrMust) == request.AttrMust && (found.Attribute & request.AttrMustNot) == 0;
}

int CompareText(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return 0;
    return uint8_t(*a) < uint8_t(*b) ? -1 : 1;
}

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One sort key of /O: N name, E extension, D date and time, S size, G directories first.
int CompareKey(char key, const dos::Found& a, const dos::Found& b) {
    char base_a[9], ext_a[4], base_b[9], ext_b[4];
    SplitFoundName(a.Name, base_a, ext_a);
    SplitFoundName(b.Name, base_b, ext_b);
    switch (key) {
    case 'N': {
        int c = CompareText(base_a, base_b);
        return c != 0 ? c : CompareText(ext_a, ext_b);
    }
    case 'E': return CompareText(ext_a, ext_b);
    case 'D': return Compare((uint32_t(a.Date) << 16) | a.Time, (uint32_t(b.Date) << 16) | b.Time);
    case 'S': return Compare(a.Size, b.Size);
    case 'G': {
        bool dir_a = (a.Attribute & dos::attr::Directory) != 0, dir_b = (b.Attribute & dos::attr::Directory) != 0;
        return dir_a == dir_b ? 0 : (dir_a ? -1 : 1);
    }
    default: return 0;
    }
}

// The entries of a sorted listing, each a record of a DOS memory block, and the order of their
// indexes in a second block.
class DirEntries {
public:
    ~DirEntries() {
        if (records_) dos::Free(records_);
        if (order_) dos::Free(order_);
    }
    bool Reserve(uint32_t count) {
        if (count > MaxEntries) return false;
        dos::Status records = dos::Allocate(uint16_t((count * RecordBytes + 15) / 16));
        if (!records.Ok()) return false;
        records_ = records.Value();
        dos::Status order = dos::Allocate(uint16_t((count * 2 + 15) / 16));
        if (!order.Ok()) return false;
        order_ = order.Value();
        return true;
    }
    void Put(uint16_t i, const dos::Found& found) const {
        pc::WriteBlock(Record(i), &found, uint16_t(RecordBytes));
        SetIndex(i, i);
    }
    // The entry in place `i` of the order.
    void Get(uint16_t i, dos::Found& found) const { pc::ReadBlock(Record(Index(i)), &found, uint16_t(RecordBytes)); }

    // Heap sort of the indexes by `keys`; the name, then the order found, settle what they leave equal.
    void Sort(uint16_t count, const char* keys) {
        keys_ = keys;
        for (uint16_t start = uint16_t(count / 2); start > 0; --start) SiftDown(uint16_t(start - 1), count);
        for (uint16_t end = count; end > 1; --end) {
            Swap(0, uint16_t(end - 1));
            SiftDown(0, uint16_t(end - 1));
        }
    }

private:
    pc::FarPtr Record(uint16_t i) const {
        uint32_t at = uint32_t(i) * RecordBytes;
        return pc::FarPtr(uint16_t(records_ + (at >> 4)), uint16_t(at & 15));
    }
    uint16_t Index(uint16_t i) const { return pc::Read16(pc::FarPtr(order_, uint16_t(i * 2))); }
    void SetIndex(uint16_t i, uint16_t value) const { pc::Write16(pc::FarPtr(order_, uint16_t(i * 2)), value); }
    void Swap(uint16_t i, uint16_t j) const {
        uint16_t t = Index(i);
        SetIndex(i, Index(j));
        SetIndex(j, t);
    }
    bool Before(uint16_t x, uint16_t y) const {
        dos::Found a, b;
        pc::ReadBlock(Record(x), &a, uint16_t(RecordBytes));
        pc::ReadBlock(Record(y), &b, uint16_t(RecordBytes));
        for (const char* k = keys_; *k; ++k) {
            bool reverse = *k == '-';
            if (reverse && !*++k) break;
            int c = CompareKey(*k, a, b);
            if (c != 0) return reverse ? c > 0 : c < 0;
        }
        int c = CompareKey('N', a, b);
        return c != 0 ? c < 0 : x < y;
    }
    // Invariant: the children of `root` below `count` are heaps ordered by Before.
    void SiftDown(uint16_t root, uint16_t count) const {
        for (;;) {
            uint32_t child = uint32_t(root) * 2 + 1;
            if (child >= count) return;
            if (child + 1 < count && Before(Index(uint16_t(child)), Index(uint16_t(child + 1)))) ++child;
            if (!Before(Index(root), Index(uint16_t(child)))) return;
            Swap(root, uint16_t(child));
            root = uint16_t(child);
        }
    }

    uint16_t records_ = 0;
    uint16_t order_ = 0;
    const char* keys_ = "";
};
}  // namespace

bool CommandInterpreter::ListDirEntries(const char* pattern, const DirRequest& request, DirPage& page,
                                        DirTotals& totals) {
    page.Column = 0;
    if (request.Order[0] != 0) {
        if (!ListSortedEntries(pattern, request, page, totals)) return false;
    } else {
        dos::Found found;
        for (Status s = dos::FindFirst(pattern, SearchAttributes, found); s.Ok() && !breaks_.Pending();
             s = dos::FindNext(found))
            if (Shown(found, request)) WriteDirEntry(found, request, page, totals);
    }
    if (breaks_.Pending()) return false;
    if (page.Column != 0) out_.WriteLine(page.Wide);
    return true;
}

// Counts the entries, takes memory for them, reads them in, sorts and lists them.
bool CommandInterpreter::ListSortedEntries(const char* pattern, const DirRequest& request, DirPage& page,
                                           DirTotals& totals) {
    dos::Found found;
    uint32_t count = 0;
    for (Status s = dos::FindFirst(pattern, SearchAttributes, found); s.Ok(); s = dos::FindNext(found))
        if (Shown(found, request)) ++count;
    if (count == 0) return true;
    DirEntries entries;
    if (!entries.Reserve(count)) {
        out_.WriteLine("Insufficient memory");
        return false;
    }
    uint32_t read = 0;
    for (Status s = dos::FindFirst(pattern, SearchAttributes, found); s.Ok() && read < count; s = dos::FindNext(found))
        if (Shown(found, request)) entries.Put(uint16_t(read++), found);
    entries.Sort(uint16_t(read), request.Order);
    for (uint32_t i = 0; i < read && !breaks_.Pending(); ++i) {
        entries.Get(uint16_t(i), found);
        WriteDirEntry(found, request, page, totals);
    }
    return true;
}

// One entry in the form asked for; the page pauses when it is full.
void CommandInterpreter::WriteDirEntry(const dos::Found& found, const DirRequest& request, DirPage& page,
                                       DirTotals& totals) {
    bool is_dir = (found.Attribute & dos::attr::Directory) != 0;
    ++totals.Files;
    // The total stops at the largest figure it can hold instead of wrapping.
    if (!is_dir) totals.Bytes = found.Size > 0xFFFFFFFFu - totals.Bytes ? 0xFFFFFFFFu : totals.Bytes + found.Size;
    char name[13];
    CopyText(name, sizeof name, found.Name);
    if (request.Lower) LowerCase(name);
    char line[96];
    TextBuilder b(line, sizeof line);
    if (request.Bare) {
        // With /S the whole path, so that each line names one file.
        if (request.Sub) {
            b.Add(page.Folder);
            if (TextLength(page.Folder) > 3) b.Add('\\');
        }
        b.Add(name);
        if (request.Lower) LowerCase(line);
    } else if (request.Wide) {
        // Five names of 16 columns to a line.
        size_t n = page.Column == 0 ? 0 : TextLength(page.Wide);
        while (n < page.Column * 16) page.Wide[n++] = ' ';
        TextBuilder cell(page.Wide + n, sizeof page.Wide - n);
        if (is_dir) cell.Add('[').Add(name).Add(']');
        else cell.Add(name);
        if (++page.Column < 5) return;
        CopyText(line, sizeof line, page.Wide);
        page.Column = 0;
    } else {
        char base[9], ext[4];
        SplitFoundName(name, base, ext);
        b.Add(base).PadTo(9).Add(ext).PadTo(12);
        if (is_dir) b.Add(" <DIR>    ");
        else b.Number(found.Size, 10);
        b.Add(' ');
        FormatDate(b, found.Date);
        b.Add("  ");
        FormatTime(b, found.Time);
    }
    out_.WriteLine(line);
    if (request.Pause && ++page.Lines >= 23) {
        CmdPause("");
        out_.NewLine();
        TextBuilder(line, sizeof line).Add("(continuing ").Add(page.Folder).Add(')');
        out_.WriteLine(line);
        page.Lines = 1;
    }
}

namespace {
bool HasShownEntry(const char* pattern, const DirRequest& request) {
    dos::Found found;
    for (Status s = dos::FindFirst(pattern, SearchAttributes, found); s.Ok(); s = dos::FindNext(found))
        if (Shown(found, request)) return true;
    return false;
}

// The subfolders of one folder, a name of 13 bytes to a paragraph of a DOS memory block, so that
// the walk below needs no search of DOS's kept open.
class SubFolders {
public:
    ~SubFolders() {
        if (names_) dos::Free(names_);
    }
    // False when DOS has no memory for the names.
    bool Read(const char* folder) {
        char pattern[PathRoom];
        JoinPath(folder, "*.*", pattern, sizeof pattern);
        dos::Found found;
        uint32_t count = 0;
        for (Status s = dos::FindFirst(pattern, SearchAttributes, found); s.Ok(); s = dos::FindNext(found))
            if (IsSubFolder(found)) ++count;
        if (count == 0) return true;
        if (count > 0xFFFF) return false;
        dos::Status block = dos::Allocate(uint16_t(count));
        if (!block.Ok()) return false;
        names_ = block.Value();
        for (Status s = dos::FindFirst(pattern, SearchAttributes, found); s.Ok() && count_ < count; s = dos::FindNext(found))
            if (IsSubFolder(found)) pc::WriteBlock(pc::FarPtr(uint16_t(names_ + count_++), 0), found.Name, 13);
        return true;
    }
    uint16_t Count() const { return count_; }
    void Name(uint16_t i, char* out) const { pc::ReadBlock(pc::FarPtr(uint16_t(names_ + i), 0), out, 13); }

private:
    static bool IsSubFolder(const dos::Found& found) {
        return (found.Attribute & dos::attr::Directory) && !(found.Attribute & dos::attr::Volume) && found.Name[0] != '.';
    }
    uint16_t names_ = 0;
    uint16_t count_ = 0;
};
}  // namespace

bool CommandInterpreter::ListDirTree(const char* folder, const char* mask, const DirRequest& request, DirPage& page,
                                     DirTotals& all) {
    char path[PathRoom];
    JoinPath(folder, mask, path, sizeof path);
    if (HasShownEntry(path, request)) {
        if (!request.Bare) {
            char line[PathRoom + 16];
            TextBuilder(line, sizeof line).Add(" Directory of ").Add(folder);
            out_.WriteLine(line);
            out_.NewLine();
            page.Lines += 2;
        }
        DirTotals totals;
        page.Folder = folder;
        if (!ListDirEntries(path, request, page, totals)) return false;
        if (!request.Bare) {
            WriteDirTotals(totals);
            out_.NewLine();
            page.Lines += 2;
        }
        all.Files += totals.Files;
        all.Bytes = totals.Bytes > 0xFFFFFFFFu - all.Bytes ? 0xFFFFFFFFu : all.Bytes + totals.Bytes;
    }
    SubFolders subs;
    if (!subs.Read(folder)) {
        out_.WriteLine("Insufficient memory");
        return false;
    }
    for (uint16_t i = 0; i < subs.Count(); ++i) {
        if (breaks_.Pending()) return false;
        char name[13];
        subs.Name(i, name);
        JoinPath(folder, name, path, sizeof path);
        // A path too long for DOS has no entries to list.
        if (TextLength(path) + 1 >= PathRoom - 13) continue;
        if (!ListDirTree(path, mask, request, page, all)) return false;
    }
    return true;
}

}  // namespace ku::shell
