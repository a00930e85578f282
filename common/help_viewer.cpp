// The help viewer: loading the manual into its three blocks, the topic scan, the window and its
// keys.
//
// Lines of the text: a line ends at CR LF, or at a CR or a LF alone. The window shows the first 76
// characters of a line; a longer line goes on in the next row, so every byte is shown and moving
// back by a row finds exactly the row that moving forward left. A long line is searched back to
// its start once; the stretch found is kept, so the next steps back along it read nothing more.
#include "common/help_viewer.h"

#include "common/bytes.h"
#include "common/keys.h"
#include "common/printing.h"
#include "common/text.h"

namespace ku {

namespace {

constexpr uint8_t Cr = 0x0D;
constexpr uint8_t Lf = 0x0A;

constexpr ColourPair BoxColour{0x21, 0x0F};
constexpr ColourPair KeyColour{0x24, 0x0F};
constexpr ColourPair TopicColour{0x2F, 0x07};
constexpr ColourPair TextColour{0x20, 0x07};

constexpr uint8_t TopicRow = 4;
constexpr uint8_t DividerRow = 8;
constexpr uint8_t FirstTextRow = 9;
constexpr uint8_t LastTextRow = 22;
constexpr uint8_t TextColumn = 2;
constexpr uint8_t TextLastColumn = 77;
constexpr uint8_t TopicColumns[3] = {2, 28, 54};
constexpr uint16_t ReadPiece = 2048;

constexpr const char* ReadingMessage = "Reading help file; please wait";
constexpr const char* NoMemoryMessage = "Not enough memory for help";
constexpr const char* HelpFileName = "KuDir.HLP";
constexpr const char* VersionWord = "Version";
constexpr uint16_t VersionWordLength = 7;
constexpr const char* InstallationHeading = "Installation Overview\r\n--";
constexpr uint16_t InstallationHeadingLength = 25;
constexpr uint8_t TitleRead = 24;

// The words whose topics open the help of each context; context 4 takes "Directory" for a topic
// line in the first block and "Main" for one after it.
constexpr const char* ContextWords[4] = {"Action", "Format", "Options", "Help"};

bool SameNoCase(const uint8_t* text, const char* word) {
    for (uint16_t i = 0; word[i] != 0; ++i)
        if (Upper(char(text[i])) != Upper(word[i])) return false;
    return true;
}

bool IsLineEnd(uint8_t c) { return c == Cr || c == Lf; }

}  // namespace

void HelpFile::ReadRange(HelpPosition from, uint8_t* out, uint16_t count) const {
    // Block 0 holds positions 0 to 61,440; block b (1, 2) positions b * 61,440 + 1 to
    // (b + 1) * 61,440. Past the end of the text the reader sees CRs, so every line ends there.
    while (count > 0) {
        if (from > length_) {
            FillBytes(out, Cr, count);
            return;
        }
        uint8_t block = 0;
        uint32_t offset = from;
        uint32_t region_last = BlockFileBytes;
        if (from > BlockFileBytes) {
            block = uint8_t((from - 1) / BlockFileBytes);
            offset = (from - 1) - block * BlockFileBytes;
            region_last = (block + 1) * BlockFileBytes;
        }
        uint32_t last = region_last < length_ ? region_last : length_;
        uint32_t run = last - from + 1;
        if (run > count) run = count;
        pc::ReadBlock(pc::FarPtr(blocks_[block], uint16_t(offset)), out, uint16_t(run));
        out += run;
        from += run;
        count = uint16_t(count - run);
    }
}

uint8_t HelpFile::ByteAt(HelpPosition at) const {
    uint8_t c;
    ReadRange(at, &c, 1);
    return c;
}

HelpPosition HelpFile::LineAt(HelpPosition at, char* out) const {
    uint8_t raw[TextWidth + 2];
    ReadRange(at, raw, sizeof raw);
    uint16_t end = 0;
    while (end < sizeof raw && !IsLineEnd(raw[end])) ++end;
    uint16_t shown = end <= TextWidth ? end : TextWidth;
    if (out != nullptr) {
        for (uint16_t i = 0; i < shown; ++i) out[i] = raw[i] == 0 ? ' ' : char(raw[i]);
        out[shown] = 0;
    }
    if (end > TextWidth) return at + TextWidth;  // the line goes on in the next row
    uint32_t used = end + 1u;
    if (raw[end] == Cr && raw[end + 1] == Lf) ++used;
    return at + used;
}

HelpPosition HelpFile::LineStartOf(HelpPosition end) {
    if (line_start_ != 0 && end >= line_start_ && end <= line_known_) return line_start_;
    // Scan back for the line end before `end`; above the known stretch of the last line found
    // the scan can stop at its end, and the LF at position 0 stops it at the latest.
    bool above = line_start_ != 0 && end > line_known_;
    HelpPosition floor = above ? line_known_ + 1 : 0;
    HelpPosition start = 0;
    for (HelpPosition stop = end + 1; stop > floor && start == 0;) {
        uint8_t chunk[64];
        uint16_t n = stop - floor >= sizeof chunk ? uint16_t(sizeof chunk) : uint16_t(stop - floor);
        HelpPosition from = stop - n;
        ReadRange(from, chunk, n);
        for (uint16_t i = n; i-- > 0;) {
            if (IsLineEnd(chunk[i])) {
                start = from + i + 1;
                break;
            }
        }
        stop = from;
    }
    if (start == 0) start = above ? line_start_ : 1;
    if (end >= start) {
        line_start_ = start;
        line_known_ = end;
    }
    return start;
}

HelpPosition HelpFile::MoveBack(HelpPosition at) {
    if (at <= 1) return 1;
    // Step over the line end of the row before; its line starts after the line end before that,
    // and its rows lie 76 characters apart from there (LineAt).
    HelpPosition end = at - 1;
    uint8_t c = ByteAt(end);
    if (c == Lf && end > 0) {
        --end;
        if (end > 0 && ByteAt(end) == Cr) --end;
    } else if (c == Cr && end > 0) {
        --end;
    }
    HelpPosition start = LineStartOf(end);
    HelpPosition row = start + (end >= start ? (end - start) / TextWidth * TextWidth : 0);
    return row < at ? row : start;
}

bool HelpFile::Load() {
    Toolkit& ui = *ui_;
    char path[128];
    JoinPath(path, sizeof path, setup_->StartDirectory, HelpFileName);
    dos::Status opened = ui.DiskOpGuard([&] { return dos::Open(path, dos::OpenMode::Read); }, ReadingMessage);
    if (!opened.Ok()) {
        ShowCannotOpen(ui, path, MessageForm::Shortened);
        *setup_->KeepMessage = 1;
        return false;
    }
    uint16_t handle = opened.Value();
    loaded_ = 1;
    for (uint8_t b = 0; b < 3; ++b) {
        dos::Status block = dos::Allocate(BlockParagraphs);
        if (!block.Ok()) {
            for (uint8_t k = 0; k < b; ++k) dos::Free(blocks_[k]);
            dos::Close(handle);
            loaded_ = 0;
            ui.ShowMessage(NoMemoryMessage);
            *setup_->KeepMessage = 1;
            return false;
        }
        blocks_[b] = block.Value();
    }
    pc::Write8(pc::FarPtr(blocks_[0], 0), Lf);
    // At most 30 pieces of 2,048 bytes into each block; the first read that brings nothing (or
    // fails) ends the text.
    uint32_t total = 0;
    bool more = true;
    for (uint8_t b = 0; b < 3 && more; ++b) {
        uint16_t base = b == 0 ? 1 : 0;
        uint32_t filled = 0;
        while (filled < BlockFileBytes) {
            uint32_t room = BlockFileBytes - filled;
            uint16_t want = room < ReadPiece ? uint16_t(room) : ReadPiece;
            dos::Status read = dos::Read(handle, pc::FarPtr(blocks_[b], uint16_t(base + filled)), want);
            if (!read.Ok() || read.Value() == 0) {
                more = false;
                break;
            }
            uint16_t got = read.Value() > want ? want : read.Value();
            filled += got;
            total += got;
        }
    }
    dos::Close(handle);
    length_ = total;
    line_start_ = line_known_ = 0;
    ScanTopics();
    last_line_ = length_ == 0 ? 1 : MoveBack(length_ + 1);
    return true;
}

void HelpFile::ScanTopics() {
    topic_count_ = 0;
    for (HelpPosition& c : contexts_) c = 1;
    installation_ = 0;
    version_ok_ = false;
    bool version_seen = false;
    uint16_t matched = 0;  // characters of "Version" matched so far
    uint8_t previous = Lf;
    uint8_t chunk[256];
    for (HelpPosition at = 1; at <= length_;) {
        uint16_t n = length_ - at + 1 >= sizeof chunk ? uint16_t(sizeof chunk) : uint16_t(length_ - at + 1);
        ReadRange(at, chunk, n);
        for (uint16_t i = 0; i < n; ++i, ++at) {
            uint8_t c = chunk[i];
            if (c == '*' && previous == Lf && topic_count_ < MaxTopics) {
                uint8_t raw[TitleRead];
                ReadRange(at + 1, raw, sizeof raw);
                HelpTopic& topic = topics_[topic_count_];
                uint8_t room = topic_count_ < 8 ? 23 : 22;
                uint8_t k = 0;
                while (k < room && !IsLineEnd(raw[k]) && raw[k] != 0) {
                    topic.Title[k] = char(raw[k]);
                    ++k;
                }
                topic.Title[k] = 0;
                TrimRight(topic.Title);
                topic.Position = at + 1;
                for (uint8_t w = 0; w < 4; ++w)
                    if (SameNoCase(raw, ContextWords[w])) contexts_[w] = topic.Position;
                if (SameNoCase(raw, at - 1 < BlockFileBytes ? "Directory" : "Main")) contexts_[4] = topic.Position;
                ++topic_count_;
            }
            if (!version_seen) {
                if (Upper(char(c)) == Upper(VersionWord[matched])) {
                    if (++matched == VersionWordLength) {
                        version_seen = true;
                        uint8_t number[5];
                        ReadRange(at + 1, number, sizeof number);
                        version_ok_ = true;
                        for (uint8_t k = 0; k < 5; ++k)
                            if (Upper(char(number[k])) != Upper(setup_->VersionText[k])) version_ok_ = false;
                    }
                } else {
                    matched = Upper(char(c)) == Upper(VersionWord[0]) ? 1 : 0;
                }
            }
            if (installation_ == 0 && c == 'I' && at - 1 < BlockFileBytes) {
                uint8_t heading[InstallationHeadingLength];
                ReadRange(at, heading, sizeof heading);
                if (EqualBytes(heading, InstallationHeading, InstallationHeadingLength)) installation_ = at;
            }
            previous = c;
        }
    }
}

HelpPosition HelpFile::OpeningPosition(HelpContext context) const {
    if (setup_->Variant == HelpVariant::Installer) return installation_ != 0 ? installation_ : 1;
    return contexts_[uint8_t(context)];
}

void HelpFile::FreeHelp() {
    if (!loaded_) return;
    for (uint16_t segment : blocks_) dos::Free(segment);
    loaded_ = 0;
}

void HelpFile::DrawTopicList() {
    Toolkit& ui = *ui_;
    for (uint8_t t = 0; t < topic_count_; ++t) {
        uint8_t row = uint8_t(TopicRow + t % 4);
        uint8_t column = TopicColumns[t / 4];
        ui.SetColour(TopicColour);
        ui.GotoRowCol(row, column);
        ui.WriteText("  ");
        ui.GotoRowCol(row, uint8_t(column + 2));
        ui.WriteText(topics_[t].Title);
        ui.SetColour(KeyColour);
        ui.GotoRowCol(row, column);
        ui.PutCell(uint8_t(t < 9 ? '1' + t : 'A' + (t - 9)));
    }
}

void HelpFile::DrawWindow() {
    Toolkit& ui = *ui_;
    bool viewer = setup_->Variant == HelpVariant::Viewer;
    ui.SetColour(BoxColour);
    ui.OpenPullDown(HelpRect);
    ui.DrawDivider(LineStyle::Single, DividerRow, HelpRect.Left, HelpRect.Right);
    ui.GotoRowCol(HelpRect.Top, 3);
    ui.WriteText(viewer ? "Major Help Topics " : "Major Help Topics");
    if (viewer) {
        ui.SetColour(KeyColour);
        ui.GotoRowCol(HelpRect.Top, 21);
        ui.WriteText("[Press ALT & number/letter]");
        ui.SetColour(BoxColour);
    }
    ui.GotoRowCol(DividerRow, 22);
    ui.WriteText("Help Text - Press ESC to Exit Help");
    if (viewer && setup_->Caller != nullptr) setup_->Caller->DrawHelpBar(HelpBar::Highlighted);
    DrawTopicList();
}

void HelpFile::WriteTextRow(uint8_t row, const char* text) {
    ui_->SetColour(TextColour);
    ui_->GotoRowCol(row, TextColumn);
    ui_->WriteCount(text, TextWidth);
}

void HelpFile::ShowPageAt(HelpPosition at) {
    Toolkit& ui = *ui_;
    top_ = next_ = at;
    lines_shown_ = 0;
    ui.SetColour(TextColour);
    for (uint8_t row = FirstTextRow; row <= LastTextRow; ++row) {
        ui.GotoRowCol(row, TextColumn);
        ui.WriteRepeated(' ', TextWidth);
    }
    char line[TextWidth + 1];
    for (uint8_t row = FirstTextRow; row <= LastTextRow; ++row) {
        next_ = LineAt(next_, line);
        WriteTextRow(row, line);
        ++lines_shown_;
        if (next_ > length_) break;
    }
}

void HelpFile::LineDown() {
    if (next_ > length_) return;
    ui_->SetColour(TextColour);
    ui_->ScrollWindow(ScrollDirection::Up, 1, FirstTextRow, TextColumn, LastTextRow, TextLastColumn);
    top_ = LineAt(top_, nullptr);
    char line[TextWidth + 1];
    next_ = LineAt(next_, line);
    WriteTextRow(LastTextRow, line);
}

void HelpFile::LineUp() {
    if (top_ <= 1) return;
    ui_->SetColour(TextColour);
    ui_->ScrollWindow(ScrollDirection::Down, 1, FirstTextRow, TextColumn, LastTextRow, TextLastColumn);
    if (lines_shown_ == TextRows)
        next_ = MoveBack(next_);
    else
        ++lines_shown_;
    top_ = MoveBack(top_);
    char line[TextWidth + 1];
    LineAt(top_, line);
    WriteTextRow(FirstTextRow, line);
}

HelpExit HelpFile::HelpViewer(Toolkit& ui, const HelpSetup& setup, HelpContext context) {
    ui_ = &ui;
    setup_ = &setup;
    ui.ShowMessage(ReadingMessage);
    if (!loaded_ && !Load()) return HelpExit::Esc;

    DrawWindow();
    ShowPageAt(OpeningPosition(context));
    ui.RedrawMessageLine();
    if (!version_ok_) {
        ui.ShowMessage(setup.VersionMessage);
        *setup.KeepMessage = 1;
    } else if (setup.Caller != nullptr) {
        setup.Caller->ShowStatusAfterHelpCheck();
    }

    bool viewer = setup.Variant == HelpVariant::Viewer;
    bool arrows = viewer && (context == HelpContext::NoMonitor || context == HelpContext::Main);
    HelpExit exit = HelpExit::Esc;
    for (;;) {
        ui.ReadKey();
        if (ui.KeyIs(key::Esc)) break;
        if (ui.KeyChar != 0) continue;
        uint16_t scan = ui.KeyScan;
        if (scan == key::Left && arrows) {
            exit = HelpExit::Left;
            ui.KeyChar = 0;
            ui.KeyScan = key::Alt('O');
            break;
        }
        if (scan == key::Right && arrows) {
            exit = HelpExit::Right;
            ui.KeyChar = key::Esc;
            ui.KeyScan = 0;
            break;
        }
        switch (scan) {
        case key::Down: LineDown(); break;
        case key::Up: LineUp(); break;
        case key::PgDn:
            for (uint8_t i = 0; i < TextRows; ++i) LineDown();
            break;
        case key::PgUp:
            for (uint8_t i = 0; i < TextRows; ++i) LineUp();
            break;
        case key::Home:
        case key::CtrlHome:
        case key::CtrlPgUp: ShowPageAt(1); break;
        case key::End:
        case key::CtrlEnd:
        case key::CtrlPgDn:
            ShowPageAt(last_line_);
            for (uint8_t i = 0; i + 1 < TextRows; ++i) LineUp();
            break;
        default: {
            // Alt+1 to Alt+9 (scan codes 78h to 80h), Alt+A, Alt+B, Alt+C: topics 1 to 12.
            int8_t topic = -1;
            if (scan >= key::Alt1 && scan <= key::Alt9) topic = int8_t(scan - key::Alt1);
            if (scan == key::Alt('A')) topic = 9;
            if (scan == key::Alt('B')) topic = 10;
            if (scan == key::Alt('C')) topic = 11;
            if (topic >= 0 && topic < topic_count_) ShowPageAt(topics_[topic].Position);
            break;
        }
        }
    }

    ui.ClosePullDown(HelpRect);
    if (viewer) {
        if (exit == HelpExit::Right && setup.Caller != nullptr) setup.Caller->DrawHelpBar(HelpBar::Plain);
        ui.SetColour(colours::Hot);
        ui.GotoRowCol(0, 55);
        ui.WriteText("[Press ALT & letter]");
    }
    return exit;
}

}  // namespace ku
