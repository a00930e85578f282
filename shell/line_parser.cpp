#include "shell/line_parser.h"

#include "common/text.h"

namespace ku::shell {

namespace {
bool IsWordEnd(char c) {
    return c == 0 || IsSpace(c) || c == '/' || c == '=' || c == ',' || c == ';' || c == '+' || c == '<' ||
           c == '>' || c == '|';
}
bool IsArgumentGap(char c) { return IsSpace(c) || c == ',' || c == ';' || c == '='; }
}  // namespace

ParseStatus ExtractRedirections(char* line, Redirections& r) {
    r = Redirections{};
    char* out = line;
    const char* p = line;
    bool quoted = false;
    while (*p) {
        if (*p == '"') quoted = !quoted;
        if (quoted || (*p != '<' && *p != '>' && *p != '|')) {
            *out++ = *p++;
            continue;
        }
        if (*p == '|') return ParseStatus::SyntaxError;
        char* target = r.Input;
        if (*p == '>') {
            target = r.Output;
            r.Append = p[1] == '>';
            if (r.Append) ++p;
        }
        ++p;
        p = SkipSpaces(p);
        size_t n = 0;
        while (*p && !IsSpace(*p) && *p != '<' && *p != '>' && *p != '|') {
            if (n + 1 < sizeof r.Output) target[n++] = *p;
            ++p;
        }
        target[n] = 0;
        if (n == 0) return ParseStatus::SyntaxError;
    }
    *out = 0;
    return ParseStatus::Ok;
}

bool SplitPipe(char* line, char* commands[], size_t max, size_t& count) {
    count = 0;
    bool quoted = false;
    char* start = line;
    for (char* p = line;; ++p) {
        if (*p == '"') quoted = !quoted;
        if (*p != 0 && (*p != '|' || quoted)) continue;
        bool end = *p == 0;
        *p = 0;
        if (*SkipSpaces(start) == 0 || count == max) return false;
        commands[count++] = start;
        if (end) return true;
        start = p + 1;
    }
}

void SplitCommand(const char* line, char* word, size_t room, const char** tail) {
    const char* p = SkipSpaces(line);
    size_t n = 0;
    while (!IsWordEnd(*p)) {
        if (n + 1 < room) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    *tail = p;
}

void SplitArguments(const char* tail, Arguments& args) {
    args.Count = 0;
    size_t used = 0;
    const char* p = tail;
    for (;;) {
        while (IsArgumentGap(*p)) ++p;
        if (!*p || args.Count == Arguments::Max) break;
        if (used + 2 >= sizeof args.Storage) break;
        char* item = args.Storage + used;
        size_t n = 0;
        // A switch is '/' and what follows up to the next gap or '/'.
        if (*p == '/') item[n++] = *p++;
        while (*p && !IsArgumentGap(*p) && *p != '/' && used + n + 1 < sizeof args.Storage) item[n++] = *p++;
        item[n] = 0;
        args.Items[args.Count++] = item;
        used += n + 1;
    }
}

void ExpandBatchLine(const char* line, const char* const params[10], LookupFn lookup, void* context, char* out,
                     size_t room) {
    TextBuilder b(out, room);
    const char* p = line;
    while (*p) {
        if (*p != '%') {
            b.Add(*p++);
            continue;
        }
        if (p[1] == '%') {
            b.Add('%');
            p += 2;
            continue;
        }
        if (IsDigit(p[1])) {
            const char* value = params[p[1] - '0'];
            if (value) b.Add(value);
            p += 2;
            continue;
        }
        const char* close = p + 1;
        while (*close && *close != '%') ++close;
        if (*close != '%') {
            ++p;  // a lone '%'
            continue;
        }
        char name[64];
        CopyText(name, sizeof name, p + 1, size_t(close - p - 1));
        UpperCase(name);
        char value[LineRoom];
        if (lookup && lookup(context, name, value, sizeof value)) b.Add(value);
        p = close + 1;
    }
}

}  // namespace ku::shell
