#pragma once
// Quorvel.exe as a person meets it: started under Wine on the test's display (DISPLAY and WINEPREFIX come from
// wine.sh), clicked at the design's coordinates and typed at with xdotool, its message boxes read by box_reader.exe,
// and photographed with ImageMagick's import.

#include <QProcess>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace windows_e2e {

// The prefix's drive C on this machine.
std::filesystem::path driveC();
// The data link file of Quorvel.exe, C:\Program Files\Internet Explorer\MSSQL.udl, in the prefix.
std::filesystem::path dataLinkFile();

// What a message box showed: its texts, and whether it had an icon.
struct Box {
  std::vector<std::string> texts;
  bool icon = false;
  bool contains(std::string_view text) const;
};

class QuorvelExe {
 public:
  // Starts the program, with these variables in its environment besides the test's, and waits (up to 30 s) for
  // its window "QuorvelV9.12".
  explicit QuorvelExe(const std::vector<std::pair<std::string, std::string>>& environment = {});
  // Closes the window if it is open, and ends the program.
  ~QuorvelExe();
  QuorvelExe(const QuorvelExe&) = delete;
  QuorvelExe& operator=(const QuorvelExe&) = delete;

  // A click at the middle of the control of that name in the window's design.
  void click(std::u16string_view control);
  // A click in the check list's row (0 the first).
  void clickRow(int row);
  // Keys as xdotool names them ("space", "Down", "Return").
  void key(const std::string& keys);
  // The dialog or message box titled so (up to ten seconds), read and left open.
  Box readBox(const std::string& title);
  // The message box titled so, read, then closed with Enter.
  Box answerBox(const std::string& title);
  // Text typed as a person types it, into what has the focus.
  void type(const std::string& text);
  // Whether a window of that title is shown (within the time given).
  bool shows(const std::string& title, int seconds = 10) const;
  // A picture of the screen's part where the window lies (with room for a box beside it) saved as PNG.
  void photograph(const std::filesystem::path& file) const;
  // Closes the window as its close button does and returns the program's exit code (-1 when it did not end).
  int close();

 private:
  std::unique_ptr<QProcess> process_;
  std::string window_;  // the X window's id
  int clientLeft_ = 0;  // the client area's top-left corner on the screen
  int clientTop_ = 0;
};

// Runs a program of this machine to its end (up to the time given); its standard output. Throws when it fails.
std::string run(const std::string& program, const std::vector<std::string>& arguments, int seconds = 30);

}  // namespace windows_e2e
