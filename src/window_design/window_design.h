#pragma once
// The design of the tool's one window, written once for its two front ends (the Qt window on Linux, the Win32 window
// on Windows): the texts it shows, its fonts and colours, and every control's parent, place and size in pixels at
// 96 DPI, in the order of creation (a control created later lies on top of an earlier one it overlaps).

#include "maintenance/backup.h"
#include "text/strings.h"

#include <string>
#include <string_view>

namespace window_design {

inline constexpr std::u16string_view WindowName = u"MSSQL";
inline constexpr std::u16string_view WindowClass = u"TMSSQL";
inline constexpr std::u16string_view Caption = u"QuorvelV9.12";
// The window's top-left corner on the screen, and the size of its client area; the user cannot resize it.
inline constexpr int WindowLeft = 536;
inline constexpr int WindowTop = 219;
inline constexpr int ClientWidth = 643;
inline constexpr int ClientHeight = 430;
// Windows' default colour of the right end of an active title bar (clGradientActiveCaption), the background.
inline constexpr unsigned BackgroundRgb = 0xB9D1EA;

// Every font is this face, bold, in the character set GB2312; heights are character heights in pixels.
inline constexpr std::u16string_view FontFace = u"楷体";
inline constexpr int FontPixels = 16;

enum class Kind { Label, Button, CheckList, Panel, RadioButton, Edit, Picture };

// The colour of a label's text: the system's window-text colour unless the design names another.
enum class TextColour { WindowText, Blue, Gray };
inline constexpr unsigned BlueRgb = 0x0000FF;
inline constexpr unsigned GrayRgb = 0x808080;

struct Control {
  std::u16string_view name;
  Kind kind;
  std::u16string_view parent;
  int left;
  int top;
  int width;  // a label sizes itself to its text in the font it resolves to; the design's box stands here
  int height;
  std::u16string_view caption;
  int fontPixels = FontPixels;
  bool underlined = false;
  TextColour colour = TextColour::WindowText;
};

// Lines are separated by CR LF; the text ends with two empty lines, nine lines in all.
inline constexpr std::u16string_view InstructionText =
    u"‘选择数据库’报错时，关掉程序，使用管理员权限运行即可。\r\n"
    u"\r\n"
    u"使用说明：\r\n"
    u"1.点击‘选择数据库’,填写数据源信息,测试成功后确定。\r\n"
    u"2.点击‘连接数据库’,列表中显示数据源中的数据库信息。\r\n"
    u"3.选择需要清理日志的数据库，点击‘清理数据库日志’。\r\n"
    u"4.以上步骤操作完即可。\r\n"
    u"\r\n";

inline constexpr Control Controls[] = {
    {u"lbl5", Kind::Label, WindowName, 159, 31, 476, 144, InstructionText},
    {u"Label3", Kind::Label, WindowName, 159, 209, 374, 16, u"备份功能需要到数据库安装的实体机上方可使用！"},
    {u"btn1", Kind::Button, WindowName, 0, 0, 153, 25, u"选择数据库"},
    {u"连接数据库", Kind::Button, WindowName, 0, 31, 153, 25, u"连接数据库"},
    {u"chklst1", Kind::CheckList, WindowName, 0, 93, 153, 187, u""},
    {u"删除数据库日志", Kind::Button, WindowName, 0, 62, 153, 25, u"清理数据库日志"},
    {u"pnl1", Kind::Panel, WindowName, 0, 286, 153, 139, u""},
    {u"lbl1", Kind::Label, u"pnl1", 5, 112, 43, 16, u"路径:"},
    {u"rb1", Kind::RadioButton, u"pnl1", 31, 63, 113, 17, u"完整备份"},
    {u"rb2", Kind::RadioButton, u"pnl1", 31, 86, 113, 17, u"差异备份"},
    {u"edt1", Kind::Edit, u"pnl1", 54, 109, 91, 24, maintenance::DefaultBackupFolder},
    {u"rb3", Kind::RadioButton, u"pnl1", 31, 36, 113, 17, u"日志备份"},
    // A child of the window, not of pnl1: it lies over the panel's top strip.
    {u"Button1", Kind::Button, WindowName, 22, 290, 113, 25, u"备份数据库"},
    // The vendor panel and its five children.
    {u"Panel1", Kind::Panel, WindowName, 159, 247, 476, 175, u""},
    // The box reaches past the panel's right and bottom edges; the logo itself lies inside the panel.
    {u"img1", Kind::Picture, u"Panel1", 212, 64, 289, 113, u""},
    {u"Label2", Kind::Label, u"Panel1", 346, 9, 126, 19, u"了解更多……", 19, true, TextColour::Blue},
    {u"Label1", Kind::Label, u"Panel1", 10, 8, 357, 38, u"Marveth\r\n专注数据库管理与维护工具。", 19},
    {u"img2", Kind::Picture, u"Panel1", 0, 52, 121, 127, u""},
    // One character a line, the lines one character height apart.
    {u"lbl2", Kind::Label, u"Panel1", 121, 63, 21, 100, u"微\r\n信\r\n服\r\n务\r\n号", 20, false, TextColour::Gray},
};

// The control of that name; the names above are the only ones asked for.
constexpr const Control& control(std::u16string_view name) {
  for (const Control& c : Controls)
    if (c.name == name) return c;
  throw "no control of that name";  // in a constant expression, a compile error
}

// The keyboard's order through the controls that take the focus. Of the radio buttons only the checked one is a tab
// stop: the focus goes from 删除数据库日志 to rb1 or rb2 when one of them is checked, to edt1, then to rb3 when it is.
inline constexpr std::u16string_view TabOrder[] = {u"btn1", u"连接数据库", u"chklst1", u"删除数据库日志", u"rb1",
                                                   u"rb2",  u"edt1",       u"rb3",     u"Button1"};

// The instruction above the folder tree of the backup folder's browser.
inline constexpr std::u16string_view FolderBrowserCaption = u"文件夹";

// The question of the password prompt for a data link that names a login without a saved password.
inline std::u16string passwordQuestion(std::u16string_view login, std::u16string_view server) {
  std::u16string text = u"服务器 ";
  text.append(server).append(u" 上登录名 ").append(login).append(u" 的密码：");
  return text;
}

// The title of the box that shows an error raised while the window is being made, before the message loop runs.
inline constexpr std::u16string_view StartUpErrorTitle = u"Application Error";

// The title of the application's message boxes, from the executable's path (a folder ends at "/" or "\"): the file
// name cut before its first ".", with every character after the first in lower case.
inline std::u16string applicationTitle(std::u16string_view executablePath) {
  const size_t folderEnd = executablePath.find_last_of(u"\\/");
  std::u16string_view name = folderEnd == executablePath.npos ? executablePath : executablePath.substr(folderEnd + 1);
  std::u16string title(name.substr(0, name.find(u'.')));
  for (size_t i = 1; i < title.size(); ++i) title[i] = text::foldCase(title[i]);
  return title;
}

}  // namespace window_design
