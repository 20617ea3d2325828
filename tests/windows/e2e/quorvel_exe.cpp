#include "quorvel_exe.h"

#include "window_design/window_design.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace windows_e2e {

namespace {

constexpr const char* Wine = "/usr/lib/wine/wine64";

QStringList toArguments(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  return list;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value)
    throw std::runtime_error(std::string(name) + " is not set: run the test through wine.sh display");
  return value;
}

// Where a control's middle lies in the window's client area, from the design's boxes of it and its parents.
std::pair<int, int> designMiddle(std::u16string_view name) {
  const window_design::Control* control = nullptr;
  for (const window_design::Control& c : window_design::Controls)
    if (c.name == name) control = &c;
  if (!control) throw std::logic_error("no control of that name in the design");
  int left = control->left + control->width / 2;
  int top = control->top + control->height / 2;
  for (std::u16string_view parent = control->parent; parent != window_design::WindowName;) {
    for (const window_design::Control& c : window_design::Controls) {
      if (c.name != parent) continue;
      left += c.left;
      top += c.top;
      parent = c.parent;
      break;
    }
  }
  return {left, top};
}

}  // namespace

std::filesystem::path driveC() { return std::filesystem::path(environment("WINEPREFIX")) / "drive_c"; }

std::filesystem::path dataLinkFile() { return driveC() / "Program Files" / "Internet Explorer" / "MSSQL.udl"; }

bool Box::contains(std::string_view text) const {
  for (const std::string& line : texts)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string run(const std::string& program, const std::vector<std::string>& arguments, int seconds) {
  QProcess process;
  process.start(QString::fromStdString(program), toArguments(arguments));
  if (!process.waitForFinished(seconds * 1000)) {
    process.kill();
    process.waitForFinished();
    throw std::runtime_error(program + " did not end in time");
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    throw std::runtime_error(program + " failed: " + process.readAllStandardError().toStdString());
  return process.readAllStandardOutput().toStdString();
}

QuorvelExe::QuorvelExe(const std::vector<std::pair<std::string, std::string>>& environment)
    : process_(std::make_unique<QProcess>()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) env.insert(QString::fromStdString(name), QString::fromStdString(value));
  env.insert("WINEDEBUG", "-all");
  env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
  process_->setProcessEnvironment(env);
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_->start(Wine, {QStringLiteral(WINDOWS_BUILD_DIR "/Quorvel.exe")});
  if (!process_->waitForStarted(10000)) throw std::runtime_error("Quorvel.exe did not start");

  QElapsedTimer waited;
  waited.start();
  while (window_.empty()) {
    if (waited.elapsed() > 30000 || process_->state() == QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished();
      throw std::runtime_error("the window QuorvelV9.12 did not appear");
    }
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^QuorvelV9\\.12$"});
    search.waitForFinished(5000);
    std::istringstream found(search.readAllStandardOutput().toStdString());
    found >> window_;
    if (window_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The window's outer box; Wine draws its frame and title bar inside it, the client area at the bottom, centred.
  std::istringstream geometry(run("xdotool", {"getwindowgeometry", "--shell", window_}));
  int x = 0, y = 0, width = 0, height = 0;
  for (std::string line; std::getline(geometry, line);) {
    const auto value = [&](const char* name) { return std::stoi(line.substr(std::string(name).size())); };
    if (line.rfind("X=", 0) == 0) x = value("X=");
    if (line.rfind("Y=", 0) == 0) y = value("Y=");
    if (line.rfind("WIDTH=", 0) == 0) width = value("WIDTH=");
    if (line.rfind("HEIGHT=", 0) == 0) height = value("HEIGHT=");
  }
  const int border = (width - window_design::ClientWidth) / 2;
  clientLeft_ = x + border;
  clientTop_ = y + height - border - window_design::ClientHeight;
}

QuorvelExe::~QuorvelExe() {
  if (process_->state() == QProcess::NotRunning) return;
  try {
    close();
  } catch (const std::exception&) {
    process_->kill();
    process_->waitForFinished();
  }
}

void QuorvelExe::click(std::u16string_view control) {
  const auto [left, top] = designMiddle(control);
  run("xdotool", {"mousemove", std::to_string(clientLeft_ + left), std::to_string(clientTop_ + top), "click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void QuorvelExe::clickRow(int row) {
  const window_design::Control& list = window_design::control(u"chklst1");
  // The rows of the list view, under its two-pixel frame, are one font line and a few pixels apart: 20 pixels at
  // the design's size. The click is on the row's text, right of its check box.
  const int top = list.top + 2 + row * 20 + 10;
  run("xdotool",
      {"mousemove", std::to_string(clientLeft_ + list.left + 80), std::to_string(clientTop_ + top), "click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void QuorvelExe::key(const std::string& keys) {
  std::vector<std::string> arguments{"key", "--delay", "80"};
  std::istringstream each(keys);
  for (std::string k; each >> k;) arguments.push_back(k);
  run("xdotool", arguments);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

Box QuorvelExe::readBox(const std::string& title) {
  std::istringstream lines(run(Wine, {WINDOWS_BUILD_DIR "/box_reader.exe", title}, 60));
  Box box;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("text: ", 0) == 0) box.texts.push_back(line.substr(6));
    if (line == "icon: yes") box.icon = true;
  }
  return box;
}

Box QuorvelExe::answerBox(const std::string& title) {
  const Box box = readBox(title);
  key("Return");
  return box;
}

void QuorvelExe::type(const std::string& text) {
  run("xdotool", {"type", "--delay", "50", text});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

bool QuorvelExe::shows(const std::string& title, int seconds) const {
  for (int tries = 0; tries < seconds * 5; ++tries) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", QString::fromStdString("^" + title + "$")});
    search.waitForFinished(5000);
    if (!search.readAllStandardOutput().trimmed().isEmpty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

void QuorvelExe::photograph(const std::filesystem::path& file) const {
  std::filesystem::create_directories(file.parent_path());
  // The window with its title bar, and room on the left and below for a box or browser the system places there.
  const int left = std::max(0, clientLeft_ - 200);
  const int top = std::max(0, clientTop_ - 40);
  run("import",
      {"-window", "root", "-crop",
       std::to_string(window_design::ClientWidth + 260) + "x" + std::to_string(window_design::ClientHeight + 200) +
           "+" + std::to_string(left) + "+" + std::to_string(top),
       "+repage", file.string()});
}

int QuorvelExe::close() {
  // Alt+F4 on the window, as a person closes it: no window manager runs here that could be asked to close it. A
  // click on the title bar first makes the window the active one again, which a program the shell started may
  // still hold for a moment: up to three tries.
  for (int tries = 0; tries < 3 && process_->state() != QProcess::NotRunning; ++tries) {
    run("xdotool", {"mousemove", std::to_string(clientLeft_ + 200), std::to_string(clientTop_ - 10), "click", "1"});
    key("alt+F4");
    process_->waitForFinished(5000);
  }
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished();
    return -1;
  }
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

}  // namespace windows_e2e
