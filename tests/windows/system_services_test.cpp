// The services as Windows provides them: the message boxes, the shell's folder browser and the shell's "open",
// each driven as a person would answer it.

#include "window_fixture.h"

#include "windows/password_dialog.h"
#include "windows/shell_services.h"
#include "windows/text.h"

#include "text/unicode.h"

#include <shlobj.h>

#include <algorithm>
#include <future>
#include <thread>

namespace {

// What a person saw of the modal dialog that the calling thread opens next, and how they answered: act reads
// the dialog and answers it, on a thread of its own, while the caller's modal loop runs.
template <typename Result>
std::future<Result> answerNextDialog(std::function<Result(HWND dialog)> act) {
  const DWORD owner = GetCurrentThreadId();
  return std::async(std::launch::async, [owner, act] {
    HWND dialog = nullptr;
    for (int tries = 0; tries < 500 && !dialog; ++tries) {
      Sleep(10);
      EnumThreadWindows(
          owner,
          [](HWND window, LPARAM found) {
            wchar_t name[16];
            GetClassNameW(window, name, 16);
            if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&dialog));
    }
    if (!dialog) throw std::runtime_error("no dialog appeared");
    return act(dialog);
  });
}

struct SeenBox {
  std::u16string title;
  std::u16string text;
  bool icon;
};

SeenBox readAndClose(HWND box) {
  HWND icon = GetDlgItem(box, 0x440);  // the static that shows the box's icon
  SeenBox seen{controlText(box), controlText(GetDlgItem(box, 0xFFFF)),
               icon && IsWindowVisible(icon) && SendMessageW(icon, STM_GETICON, 0, 0) != 0};
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return seen;
}

TEST(SystemMessages, ThePlainMessageHasNoIconAndTheErrorTheErrorIcon) {
  win32::SystemMessages messages(u"Quorvel");
  std::future<SeenBox> plain = answerNextDialog<SeenBox>(readAndClose);
  messages.showMessage(u"删除日志成功！！");
  const SeenBox message = plain.get();
  EXPECT_EQ(message.title, u"Quorvel");
  EXPECT_EQ(message.text, u"删除日志成功！！");
  EXPECT_FALSE(message.icon);

  std::future<SeenBox> failed = answerNextDialog<SeenBox>(readAndClose);
  messages.showError(u"Cannot create file \"C:\\Program Files\\Internet Explorer\\MSSQL.udl\". 拒绝访问。");
  const SeenBox error = failed.get();
  EXPECT_EQ(error.title, u"Quorvel");
  EXPECT_EQ(error.text, u"Cannot create file \"C:\\Program Files\\Internet Explorer\\MSSQL.udl\". 拒绝访问。");
  EXPECT_TRUE(error.icon);
}

struct SeenBrowser {
  std::u16string instruction;
  bool resizable;
  bool newFolderButton;
  bool editBox;
};

// The browser's controls, by the identifiers the shell gives them.
constexpr int BrowserInstruction = 14146;
constexpr int BrowserEditBox = 14149;
constexpr int BrowserNewFolder = 14150;

SeenBrowser readBrowser(HWND browser) {
  const auto shown = [&](int id) { return IsWindowVisible(GetDlgItem(browser, id)) != FALSE; };
  return {controlText(GetDlgItem(browser, BrowserInstruction)), (GetWindowLongPtrW(browser, GWL_STYLE) & WS_THICKFRAME) != 0,
          shown(BrowserNewFolder), shown(BrowserEditBox)};
}

TEST(ShellFolderBrowser, ShowsTheCaptionInItsNewStyleAndGivesNothingOnCancel) {
  win32::ShellFolderBrowser browser;
  std::future<SeenBrowser> seen = answerNextDialog<SeenBrowser>([](HWND dialog) {
    const SeenBrowser what = readBrowser(dialog);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return what;
  });
  EXPECT_EQ(browser.chooseFolder(u"文件夹"), std::nullopt);
  const SeenBrowser what = seen.get();
  EXPECT_EQ(what.instruction, u"文件夹");
  EXPECT_TRUE(what.resizable) << "the new, resizable style";
  EXPECT_FALSE(what.newFolderButton);
  EXPECT_FALSE(what.editBox);
}

TEST(ShellFolderBrowser, GivesTheChosenFolderWithoutAFinalBackslashExceptAtARoot) {
  for (const auto& [chosen, expected] : {std::pair{L"C:\\users\\", u"C:\\users"}, {L"C:\\", u"C:\\"}}) {
    win32::ShellFolderBrowser browser;
    std::future<bool> answered = answerNextDialog<bool>([folder = chosen](HWND dialog) {
      SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return true;
    });
    EXPECT_EQ(browser.chooseFolder(u"文件夹"), std::optional<std::u16string>(expected));
    answered.get();
  }
}

struct SeenPrompt {
  std::u16string title;
  std::u16string question;
  bool hidesWhatIsTyped;
};

// Reads the prompt, types into its field and answers it with the button given.
std::function<SeenPrompt(HWND)> answerPrompt(const wchar_t* typed, int button) {
  return [typed, button](HWND dialog) {
    HWND field = GetDlgItem(dialog, win32::PasswordFieldId);
    SeenPrompt seen{controlText(dialog), controlText(GetDlgItem(dialog, win32::PasswordQuestionId)),
                    (GetWindowLongPtrW(field, GWL_STYLE) & ES_PASSWORD) != 0};
    SetWindowTextW(field, typed);
    PostMessageW(dialog, WM_COMMAND, button, 0);
    return seen;
  };
}

TEST(PasswordDialog, AsksForTheLoginsPasswordWithoutShowingIt) {
  std::future<SeenPrompt> seen = answerNextDialog<SeenPrompt>(answerPrompt(L"s3cret 密码", IDOK));
  EXPECT_EQ(win32::askPassword(nullptr, u"Quorvel", u"sa", u"db01,1433"),
            std::optional<std::u16string>(u"s3cret 密码"));
  const SeenPrompt prompt = seen.get();
  EXPECT_EQ(prompt.title, u"Quorvel");
  EXPECT_EQ(prompt.question, u"服务器 db01,1433 上登录名 sa 的密码：");
  EXPECT_TRUE(prompt.hidesWhatIsTyped);
}

TEST(PasswordDialog, GivesNothingOnCancelAndAnEmptyPasswordOnOk) {
  std::future<SeenPrompt> cancelled = answerNextDialog<SeenPrompt>(answerPrompt(L"typed", IDCANCEL));
  EXPECT_EQ(win32::askPassword(nullptr, u"Quorvel", u"sa", u"db01"), std::nullopt);
  cancelled.get();
  std::future<SeenPrompt> empty = answerNextDialog<SeenPrompt>(answerPrompt(L"", IDOK));
  EXPECT_EQ(win32::askPassword(nullptr, u"Quorvel", u"sa", u"db01"), std::optional<std::u16string>(u""));
  empty.get();
}

// The shell's handlers for the data link file and for web addresses replaced by the recorder, for this test only.
class ShellOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring recorder(self);
    recorder.replace(recorder.find_last_of(L'\\') + 1, std::wstring::npos, L"shell_recorder.exe");
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    record_ = std::wstring(temporary) + L"quorvel-shell-record.txt";
    DeleteFileW(record_.c_str());
    SetEnvironmentVariableW(L"QUORVEL_SHELL_RECORD", record_.c_str());
    const std::wstring command = L"\"" + recorder + L"\" \"%1\"";
    setValue(L"Software\\Classes\\.udl", L"QuorvelTest.udl");
    for (const wchar_t* key : {L"Software\\Classes\\QuorvelTest.udl\\shell\\open\\command",
                               L"Software\\Classes\\https\\shell\\open\\command"})
      setValue(key, command);
  }
  void TearDown() override {
    for (const wchar_t* key :
         {L"Software\\Classes\\.udl", L"Software\\Classes\\QuorvelTest.udl", L"Software\\Classes\\https"})
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
    DeleteFileW(record_.c_str());
  }

  static void setValue(const wchar_t* key, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  // The recorder's lines once it has written them; the shell starts it and does not wait.
  std::string recorded(size_t lines) {
    std::string content;
    for (int tries = 0; tries < 500; ++tries) {
      content.clear();
      HANDLE file = CreateFileW(record_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) content.append(buffer, read);
        CloseHandle(file);
      }
      if (size_t(std::count(content.begin(), content.end(), '\n')) >= lines) break;
      Sleep(10);
    }
    return content;
  }

  std::wstring record_;
};

TEST_F(ShellOpenTest, TheDataLinkFileOpensInItsRegisteredEditor) {
  // The file in a folder of the test's own; the shell opens only a file that is there.
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const std::wstring file = std::wstring(temporary) + L"数据 链接.udl";
  CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  win32::shellOpen(nullptr, win32::utf16(file));
  const std::string seen = recorded(1);
  DeleteFileW(file.c_str());
  EXPECT_NE(seen.find(text::toUtf8(u"\"" + win32::utf16(file) + u"\"")), std::string::npos) << seen;
}

TEST_F(ShellOpenTest, TheVendorsAddressOpensInTheDefaultBrowser) {
  win32::ShellWebBrowser browser;
  browser.openUrl(u"https://marveth.example/");
  EXPECT_NE(recorded(1).find("\"https://marveth.example/\""), std::string::npos) << recorded(1);
}

}  // namespace
