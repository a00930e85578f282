#pragma once
// The message-line texts that the long commands (copying, deleting, BAT files) share.

namespace ku::viewer::texts {

constexpr const char* Working = "Working....   Press ESC to terminate operation";
constexpr const char* WorkingShort = "Working....";
constexpr const char* Terminated = "Terminated per your request!  Press a key to continue";
constexpr const char* Done = "Done!  Press a key to continue";
constexpr const char* DoneWithError = "Done; however, an error was detected during copying!  Press a key to continue";
constexpr const char* NothingFound = "Cannot find a file in your directory";

}  // namespace ku::viewer::texts
