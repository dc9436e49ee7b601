// What every screen that runs a session with the selected terminal needs: its caption and terminal fields,
// its dial number checked before any session, a session prepared for it, and the report of a failed session.
#pragma once

#include <memory>
#include <optional>
#include <string>

class CCommStatusDlg;
namespace ui {
class Window;
}

// "<nn>:<title>", and " (<mode name>)" after it while a terminal is selected.
std::string OperationCaption(int screenNo, const char* title);
// That caption, and the logged-in user, the selected terminal's display ID and name in the shared statics.
void ShowSelectedTerminal(ui::Window& screen, int screenNo, const char* title);

// The TELNO of the selected terminal, blanks trimmed and every "_" removed.
std::string ReadTermDialNumber();
// The dial number of a remote operation, checked before any session: nothing, after the message, when it is
// missing ("接続回線番号が設定されていません。") or holds what a modem must not be sent.
std::optional<std::string> CheckDialNumber(ui::Window* owner, const std::string& dial);

// A session for the selected terminal with the connection form of the settings; `timeScale` is the pacing in
// percent of the real one (tests run faster).
std::unique_ptr<CCommStatusDlg> NewTermSession(int operation, int timeScale);

// The detail line of the error dialog for a failed result; null for success, and for the FTP results unless
// the operation runs on the LAN line (`withFtp`).
const char* SessionFailureDetail(int result, bool withFtp = false);
// A failed result in the error dialog with `failureMessage` and its detail (`cancelDetail` in place of the
// usual one for a cancel, where a screen spells it its own way); true when it was one.
bool ShowSessionFailure(ui::Window* owner, int result, const char* failureMessage, bool withFtp = false,
                        const char* cancelDetail = nullptr);
