// Control IDs that many screens share, declared once. A screen's own controls keep their IDs in the screen's
// class; the dialog's OK and Cancel buttons are ui::IDOK (1) and ui::IDCANCEL (2).
#pragma once

namespace ids {

inline constexpr int IDC_HELP = 9;           // "F12:ﾍﾙﾌﾟ"
inline constexpr int IDC_SAVE = 1022;        // "F2:保存"
inline constexpr int IDC_NEW = 1023;         // "F3:新規" (an add button on some screens)
inline constexpr int IDC_DELETE = 1024;      // "F4:削除"
inline constexpr int IDC_PRINT = 1070;       // "F9：印刷"
inline constexpr int IDC_MENU_USER = 1075;   // logged-in user on the main menu and the user registration
inline constexpr int IDC_LOGIN_USER = 1294;  // "ログインユーザ": the logged-in user's name
inline constexpr int IDC_TERM_ID = 1295;     // "物件ＩＤ": the selected terminal's ID as displayed
inline constexpr int IDC_TERM_NAME = 1296;   // the selected terminal's name

}  // namespace ids
