#include "monitor/path_split.h"

#include "common/bytes.h"
#include "common/text.h"

namespace ku::monitor {

namespace {
// Copies at most `width` characters; a blank and everything after it become NUL, as does the
// rest of the field.
void CopyUpToBlank(char* field, uint16_t width, const char* from, uint16_t count) {
    FillBytes(field, 0, width);
    if (count > width) count = width;
    for (uint16_t i = 0; i < count && from[i] != ' '; ++i) field[i] = from[i];
}
}  // namespace

SplitResult SplitPath(const char* path, uint16_t length, DirEntry& entry) {
    SplitResult result{false, false};
    uint16_t directory_start = 0;
    if (length >= 2 && path[1] == ':') {
        entry.Drive = path[0];
        directory_start = 2;
        result.DriveGiven = true;
    } else {
        entry.Drive = ' ';
    }
    FillBytes(entry.Directory, 0, sizeof entry.Directory + sizeof entry.FileName + sizeof entry.Extension);

    // Scan back from the end. `steps` counts the characters passed, except that a dot sets it
    // back to at most 3, so that eight name characters before a dot still fit in the 12 looked
    // at; the base name is [base_start, base_end] once the scan stops.
    int i = int(length) - 1;
    int steps = 0;
    int base_end = i;
    int base_start = 0;
    for (;;) {
        char c = path[i];
        if (c == '\\' || c == ':') {
            base_start = i + 1;
            break;
        }
        if (c == '.') {
            if (steps > 3) steps = 3;
            CopyUpToBlank(entry.Extension, sizeof entry.Extension, path + i + 1, uint16_t(steps));
            base_end = i >= 1 ? i - 1 : 0;
        }
        if (i == 0 || steps == 11) {
            base_start = i;
            break;
        }
        --i;
        ++steps;
    }

    if (base_end >= base_start)
        CopyUpToBlank(entry.FileName, sizeof entry.FileName, path + base_start, uint16_t(base_end - base_start + 1));
    if (base_start > int(directory_start)) {
        result.DirectoryGiven = true;
        CopyUpToBlank(entry.Directory, sizeof entry.Directory, path + directory_start,
                      uint16_t(base_start - int(directory_start)));
    }
    return result;
}

uint8_t FcbToText(char* buffer) {
    uint8_t drive = uint8_t(buffer[0]);
    char text[13];
    uint16_t n = 0;
    for (uint16_t i = 0; i < 8 && buffer[1 + i] != ' '; ++i) text[n++] = buffer[1 + i];
    if (buffer[9] != ' ') {
        text[n++] = '.';
        for (uint16_t i = 0; i < 3 && buffer[9 + i] != ' '; ++i) text[n++] = buffer[9 + i];
    }
    text[n++] = 0;
    CopyBytes(buffer, text, n);
    return drive;
}

void DirectoryFromCurrent(const char* answer, char (&directory)[66]) {
    uint16_t length = TextLength(answer, 64);
    FillBytes(directory, 0, sizeof directory);
    uint16_t n = 0;
    if (length == 0 || answer[0] != '\\') directory[n++] = '\\';
    for (uint16_t i = 0; i < length; ++i) directory[n++] = answer[i];
    if (n > 1 && directory[n - 1] != '\\') directory[n++] = '\\';
}

void ProgramNameFromPath(const char* path, char (&name)[8]) {
    uint16_t length = TextLength(path, 81);
    uint16_t start = length;
    while (start > 0 && path[start - 1] != '\\' && path[start - 1] != ':') --start;
    uint16_t end = length;
    for (uint16_t k = length; k > start; --k) {
        if (path[k - 1] == '.') {
            end = uint16_t(k - 1);
            break;
        }
    }
    FillBytes(name, 0, sizeof name);
    uint16_t count = uint16_t(end - start);
    if (count > sizeof name) count = sizeof name;
    CopyBytes(name, path + start, count);
    UpperCase(name, sizeof name);
}

bool IsExcluded(const char (&name)[8], const ExclusionList& list) {
    for (const ExclusionSlot& slot : list.Slots)
        if (EqualBytes(slot.Name, name, sizeof name)) return true;
    return false;
}

}  // namespace ku::monitor
