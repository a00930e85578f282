#pragma once
// The help viewer of the interactive programs: the manual KuDir.HLP read once into three DOS
// blocks, its topics listed above a 14-line text window, moved by line, page and topic, opened at
// the topic of the menu that asked for help. The viewer's and the installer's help are one code
// with two variants. Draws through the toolkit; asks its caller (HelpCaller) for the menu bar and
// the monitor status, which belong to the viewer.

#include <stdint.h>

#include "common/toolkit.h"

namespace ku {

// The menu from which help was asked; the viewer's menu identifiers.
enum class HelpContext : uint8_t { Action = 0, Format = 1, Options = 2, NoMonitor = 3, Main = 4 };

enum class HelpVariant : uint8_t { Viewer, Installer };

// How the help was left: Esc, or in the viewer's contexts 3 and 4 the Left or Right arrow.
enum class HelpExit : uint16_t { Esc = 0, Left = 1, Right = 2 };

enum class HelpBar : uint8_t { Highlighted, Plain };

// What the help asks of the program it runs in; the installer keeps the defaults.
class HelpCaller {
public:
    // Row 0 while the help is open (Highlighted) and before leaving with Right (Plain).
    virtual void DrawHelpBar(HelpBar) {}
    // After a matching version check: the program's own status message, if it has one.
    virtual void ShowStatusAfterHelpCheck() {}

protected:
    ~HelpCaller() = default;
};

struct HelpSetup {
    HelpVariant Variant;
    const char* StartDirectory;
    const char* VersionText;     // " 1.02"
    const char* VersionMessage;  // "Help VERSION does not match KuDir Version 1.02"
    uint16_t* KeepMessage;
    HelpCaller* Caller;
};

// The help window, the fourth pull-down rectangle.
constexpr Rect HelpRect{3, 1, 23, 78};

// Positions in the help text: 0 is a LF put before the file, file byte k is at k + 1.
using HelpPosition = uint32_t;

class HelpFile {
public:
    static constexpr uint16_t BlockParagraphs = 3842;
    static constexpr uint32_t BlockFileBytes = 61440;  // file bytes in each block
    static constexpr uint32_t MaxFileBytes = 3 * BlockFileBytes;
    static constexpr uint8_t MaxTopics = 12;
    static constexpr uint8_t TextRows = 14;
    static constexpr uint8_t TextWidth = 76;

    // Shows the help until the user leaves it. On Left and Right (viewer, contexts 3 and 4) the
    // key the caller is to handle next is left in the toolkit's KeyChar and KeyScan: Alt+O after
    // Left, Esc after Right.
    HelpExit HelpViewer(Toolkit& ui, const HelpSetup& setup, HelpContext context);
    // The program's exit: the three blocks back to DOS.
    void FreeHelp();

private:
    struct HelpTopic {
        char Title[24];
        HelpPosition Position;
    };

    bool Load();
    void ScanTopics();
    HelpPosition OpeningPosition(HelpContext context) const;
    void DrawWindow();
    void DrawTopicList();

    // The help text.
    void ReadRange(HelpPosition from, uint8_t* out, uint16_t count) const;
    uint8_t ByteAt(HelpPosition at) const;
    // The line that starts at `at`: its shown characters into `out` (TextWidth and a NUL);
    // returns where the next line starts.
    HelpPosition LineAt(HelpPosition at, char* out) const;
    // The start of the row before the one at `at`.
    HelpPosition MoveBack(HelpPosition at);
    // The start of the line that holds position `end`.
    HelpPosition LineStartOf(HelpPosition end);

    // The text window.
    void ShowPageAt(HelpPosition at);
    void LineDown();
    void LineUp();
    void WriteTextRow(uint8_t row, const char* text);

    Toolkit* ui_ = nullptr;
    const HelpSetup* setup_ = nullptr;

    uint16_t loaded_ = 0;
    uint16_t blocks_[3] = {};
    uint32_t length_ = 0;  // L: file bytes loaded; the last valid position
    HelpTopic topics_[MaxTopics] = {};
    uint8_t topic_count_ = 0;
    HelpPosition contexts_[5] = {};
    HelpPosition installation_ = 0;  // the installer's opening page; 0 for none
    HelpPosition last_line_ = 1;
    // The last line start found by LineStartOf: positions line_start_ to line_known_ hold no
    // line end; 0 for none yet.
    HelpPosition line_start_ = 0;
    HelpPosition line_known_ = 0;
    bool version_ok_ = false;

    HelpPosition top_ = 1;
    HelpPosition next_ = 1;
    uint8_t lines_shown_ = 0;
};

}  // namespace ku
