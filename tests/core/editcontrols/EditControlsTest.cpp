// The shared input fields, driven as an operator drives them: typed characters and keys through the dialog's
// key path, pastes through the clipboard, and the owners' operations.
#include "core/EditControls.h"

#include "platform/text/Text.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWidget>
#include <memory>
#include <string>

// Exercises the date, time, number and filtered edit fields on a dialog with two edits, built
// fresh by the fixture for each test. Each field attaches to the first edit through Bind, which
// also focuses it. Keys then feeds typed characters and arrow or delete keys through the dialog,
// while Paste goes through the system clipboard. Checks read back window text, caret and field
// state. The second edit serves only as a focus target, so that moving focus to it triggers the
// bound field's leaving handler. Leak detection is turned off for AddressSanitizer builds through
// its default-options hook.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using ui::Key;

// The edit that every field under test attaches to; the second control, 1101, only takes focus
// away from it.
constexpr int kEditId = 1100;

// One row of a table run by RunMaskCases: starting text, caret position, keys in Keys notation,
// and the expected text and caret afterwards.
struct MaskCase {
    const char* name;
    const char* start;  // the text before; empty: the mask
    int caret;
    const char* keys;
    const char* text;
    int caretAfter;  // -1: not checked
};

class EditControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        ui::DialogTemplate t;
        t.cx = 200;
        t.cy = 60;
        t.controls = {{kEditId, ui::ControlKind::Edit, "", 5, 5, 80, 12, 0},
                      {1101, ui::ControlKind::Edit, "", 5, 25, 80, 12, 0}};
        // ASSERT_TRUE inside SetUp stops the test before any field is bound if the dialog cannot
        // be created.
        dlg_ = std::make_unique<ui::Dialog>(t);
        ASSERT_TRUE(dlg_->Create());
        dlg_->ShowWindow(true);
        // Focus moves (and the leaving handlers) reach only the active window.
        dlg_->Widget()->activateWindow();
        // activateWindow does not take effect at once, so the event loop is spun until Qt reports
        // the dialog as active.
        ui::test::RunUntil([&] { return QApplication::activeWindow() == dlg_->Widget(); });
    }

    template <class Field>
    void Bind(Field& field) {
        // Focusing after attaching makes the dialog-level presses in Keys reach this field;
        // several tests rebind different fields to the same control in turn.
        ASSERT_TRUE(field.Attach(*dlg_, kEditId));
        field.SetFocus();
    }

    // Typed characters and keys: "<" Backspace, ">" Delete, "^" Up, "v" Down; anything else is typed.
    void Keys(std::string_view keys) {
        // Each character is exactly one press, so '<', '>', '^' and 'v' can never be typed as
        // text; "^^", for example, is two Up presses.
        for (const char c : keys) {
            switch (c) {
                case '<':
                    ui::test::PressKey(*dlg_, Key::Backspace);
                    break;
                case '>':
                    ui::test::PressKey(*dlg_, Key::Delete);
                    break;
                case '^':
                    ui::test::PressKey(*dlg_, Key::Up);
                    break;
                case 'v':
                    ui::test::PressKey(*dlg_, Key::Down);
                    break;
                default:
                    ui::test::TypeText(*dlg_, std::string(1, c));
            }
        }
    }

    // Returns the selection end, which is the caret when the selection is empty and the far end
    // otherwise.
    static int Caret(const ui::Edit& e) {
        int s = 0;
        int end = 0;
        e.GetSel(s, end);
        return end;
    }

    // The clipboard keeps the text after the call, so a later Ctrl+V or Paste sees it unless it is
    // replaced.
    static void Paste(ui::Edit& e, const char* text) {
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        e.Paste();
    }

    // Sends only a key press, straight to the field's widget, bypassing the dialog's key path.
    static void CtrlKey(ui::Edit& e, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(e.Widget(), &press);
    }

    // Each case restarts from InitMask, so no text carries over between rows, and a non-empty
    // start replaces the mask. SCOPED_TRACE tags any failure with the row's name, and a caretAfter
    // of -1 skips the caret check.
    template <class Field, std::size_t N>
    void RunMaskCases(Field& field, const MaskCase (&cases)[N]) {
        for (const MaskCase& c : cases) {
            SCOPED_TRACE(c.name);
            field.InitMask();
            if (*c.start != 0)
                field.SetWindowText(c.start);
            field.SetSel(c.caret, c.caret);
            Keys(c.keys);
            EXPECT_EQ(field.GetWindowText(), c.text);
            if (c.caretAfter >= 0) {
                EXPECT_EQ(Caret(field), c.caretAfter);
            }
        }
    }

    std::unique_ptr<ui::Dialog> dlg_;
};

TEST_F(EditControlsTest, DateTypingAndDeletingKeepTheMask) {
    // Positions follow "MM/DD": month at 0–1, slash at 2, day at 3–4, and the caret skips the
    // slash. A month tens digit above 1, or a day tens digit above 3, is padded to a single-digit
    // value. For example, "2" gives "02/__" with the caret at 3. When Delete removes a tens digit,
    // the units digit moves left only if it can be a tens digit there: "12" becomes "2_", while
    // "05" is cleared.
    const MaskCase cases[] = {
        {"1231 into an empty field", "", 0, "1231", "12/31", 5},
        {"2 first pads the month", "", 0, "2", "02/__", 3},
        {"13 refuses the 3", "", 0, "13", "1_/__", 1},
        {"day 32 refuses the 2", "", 0, "0132", "01/3_", 4},
        {"3 into the day 1_", "01/1_", 3, "3", "01/31", 5},
        {"day 2_ refuses a leading 3", "01/2_", 3, "3", "01/2_", -1},
        {"4 at the day pads it", "01/__", 3, "4", "01/04", 5},
        {"digit at the end is dropped", "01/01", 5, "5", "01/01", 5},
        {"letters are dropped", "", 0, "a/-", "__/__", 0},
        {"Backspace behind the slash clears the month units", "12/31", 3, "<", "1_/31", 1},
        {"Backspace at 0 changes nothing", "12/31", 0, "<", "12/31", 0},
        {"Delete on the slash changes nothing", "12/31", 2, ">", "12/31", 2},
        {"deleting the day tens of 05 clears the day", "01/05", 3, ">", "01/__", 3},
        {"deleting the month tens of 10 leaves 0_", "10/01", 0, ">", "0_/01", 0},
        {"deleting the day tens of 12 moves the 2", "01/12", 3, ">", "01/2_", 3},
    };
    CDateEdit date;
    Bind(date);
    RunMaskCases(date, cases);
    // With the whole text selected, Delete clears every digit but keeps the slash.
    date.SetWindowText("12/31");
    date.SetSel(0, 5);
    Keys(">");
    EXPECT_EQ(date.GetWindowText(), "__/__") << "a selection is deleted position by position";
    date.SetWindowText("12/31");
    // The selected day is replaced by "4", which is padded just like typing 4 at the day tens.
    date.SetSel(3, 5);
    Keys("4");
    EXPECT_EQ(date.GetWindowText(), "12/04") << "a digit replaces the selection";
}

TEST_F(EditControlsTest, TimeTypingDeletingAndStepping) {
    // The full-width colon takes two positions, 2 and 3, so the minute sits at 4–5 and a full time
    // is 6 long, matching the limit checked below. Up in the hour moves to the next whole hour,
    // with 23:59 as the last stop: 23:30 goes to 23:59, then to 00:00. Down mirrors this. Minute
    // steps carry into the hour and wrap at midnight, and no step moves the caret.
    const MaskCase cases[] = {
        {"2 then 4 refuses the 4", "", 0, "24", "2_：__", 1},
        {"7 at the minute tens", "12：__", 4, "7", "12：07", 6},
        {"full time", "", 0, "2359", "23：59", 6},
        {"3 first pads the hour", "", 0, "3", "03：__", 4},
        {"digit on the colon is dropped", "12：__", 2, "5", "12：__", 2},
        {"Up in the hour at 23:30", "23：30", 0, "^", "23：59", 0},
        {"Up twice in the hour at 23:30", "23：30", 1, "^^", "00：00", 1},
        {"Down in the hour at 00:00", "00：00", 0, "v", "23：59", 0},
        {"Up in the hour at 23:00", "23：00", 0, "^", "00：00", 0},
        {"Down in the hour at 00:30", "00：30", 0, "v", "00：00", 0},
        {"Up in the minute at 22:59", "22：59", 5, "^", "23：00", 5},
        {"Up in the minute at 23:59", "23：59", 4, "^", "00：00", 4},
        {"Down in the minute at 00:00", "00：00", 6, "v", "23：59", 6},
        {"Up on the empty mask", "", 0, "^", "00：00", 0},
        {"Down on the empty mask", "", 4, "v", "23：59", 4},
        {"Up with hour incomplete", "__：30", 0, "^", "00：30", 0},
        {"Down with the minute incomplete", "12：__", 4, "v", "12：59", 4},
        {"Up with a single minute digit", "12：5_", 4, "^", "12：05", 4},
        {"Backspace keeps the caret", "12：34", 5, "<", "12：4_", 5},
        {"repeated Backspace clears only the minute tens", "12：34", 5, "<<", "12：__", 5},
        {"Delete on the minute tens of 07 clears the minute", "12：07", 4, ">", "12：__", 4},
        {"Delete on the minute tens of 13 moves the 3", "12：13", 4, ">", "12：3_", 4},
    };
    CTimeEdit time;
    Bind(time);
    RunMaskCases(time, cases);
    // The limit counts positions, not characters: "23：59" is five characters but six positions.
    EXPECT_EQ(time.GetLimitText(), 6);
}

TEST_F(EditControlsTest, DateAndTimeValuesAndPastes) {
    CDateEdit date;
    Bind(date);
    date.InitMask();
    struct {
        const char* value;
        int result;
        const char* text;
    } const dates[] = {{"1231", 0, "12/31"},  {"____", 0, "__/__"},  {"_123", 0, "__/__"},
                       {"1301", -1, "__/__"}, {"0132", -1, "__/__"}, {"0000", -1, "__/__"},
                       {"12a1", -1, "__/__"}, {"123", -1, "__/__"}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.value);
        date.InitMask();
        EXPECT_EQ(date.SetDate(d.value), d.result);
        EXPECT_EQ(date.GetWindowText(), d.text);
    }
    // GetDate gives back the same four digits without the slash.
    date.SetDate("0704");
    EXPECT_EQ(date.GetDate(), "0704");

    date.InitMask();
    date.SetSel(0, 0);
    Paste(date, "1231");
    EXPECT_EQ(date.GetWindowText(), "12/31") << "a pasted date is typed digit by digit";
    date.InitMask();
    date.SetSel(0, 0);
    // A paste is refused whole, leaving the mask unchanged, when it holds a non-digit such as the
    // slash or has more digits than the mask.
    Paste(date, "12/31");
    EXPECT_EQ(date.GetWindowText(), "__/__");
    Paste(date, "12345");
    EXPECT_EQ(date.GetWindowText(), "__/__");

    CTimeEdit time;
    Bind(time);
    time.InitMask();
    EXPECT_EQ(time.SetTime("2359"), 0);
    EXPECT_EQ(time.GetWindowText(), "23：59");
    EXPECT_EQ(time.GetTime(), "2359");
    // A refused SetTime leaves the previous text in place; the mask seen afterwards comes from the
    // "_059" call.
    EXPECT_EQ(time.SetTime("2400"), -1);
    EXPECT_EQ(time.SetTime("1260"), -1);
    EXPECT_EQ(time.GetWindowText(), "23：59");
    EXPECT_EQ(time.SetTime("_059"), 0);
    EXPECT_EQ(time.GetWindowText(), "__：__");
    time.SetSel(0, 0);
    Paste(time, "0930");
    EXPECT_EQ(time.GetWindowText(), "09：30");

    // Leaving an incomplete field empties it to its mask.
    time.SetWindowText("1_：30");
    dlg_->GetDlgItem(1101)->SetFocus();
    EXPECT_EQ(time.GetWindowText(), "__：__");
    // Rebinds the date field to the same control the time field used, focusing it again so the
    // next focus move counts as leaving it.
    Bind(date);
    date.SetWindowText("12/3_");
    dlg_->GetDlgItem(1101)->SetFocus();
    EXPECT_EQ(date.GetWindowText(), "__/__");
    // Focus must return to the field before the complete date is set; otherwise the following move
    // would not be a leave.
    date.SetFocus();
    date.SetWindowText("12/31");
    dlg_->GetDlgItem(1101)->SetFocus();
    EXPECT_EQ(date.GetWindowText(), "12/31");
}

TEST_F(EditControlsTest, NumberTypingSteppingAndReading) {
    CNumEdit num;
    Bind(num);
    // The width comes from the digits of the maximum, so 31 gives 2, which also becomes the limit.
    // The last argument enables the arrow keys.
    num.SetRange(1, 31, false);
    EXPECT_EQ(num.m_nWidth, 2);
    EXPECT_EQ(num.GetLimitText(), 2);
    // The 4 is kept, and the 5 is refused because 45 would exceed 31.
    Keys("45");
    EXPECT_EQ(num.GetWindowText(), "4") << "45 lies above 31";
    num.SetWindowText("15");
    num.SetSel(0, 0);
    Keys("2");
    EXPECT_EQ(num.GetWindowText(), "25") << "overwrite mode";
    EXPECT_EQ(Caret(num), 1);
    num.SetSel(2, 2);
    Keys("7");
    EXPECT_EQ(num.GetWindowText(), "25") << "no digit past the width";
    Keys("^");
    EXPECT_EQ(num.GetWindowText(), "25") << "Up does nothing without the arrow-key switch";

    // Stepping starts from the minimum when the field is empty and stops at the maximum without
    // wrapping. "09" steps to "10" while the caret stays at 1.
    num.SetRange(1, 31, true);
    num.SetWindowText("");
    Keys("^");
    EXPECT_EQ(num.GetWindowText(), "1");
    num.SetWindowText("31");
    Keys("^");
    EXPECT_EQ(num.GetWindowText(), "31");
    num.SetWindowText("09");
    num.SetSel(1, 1);
    Keys("^");
    EXPECT_EQ(num.GetWindowText(), "10");
    EXPECT_EQ(Caret(num), 1);
    num.SetSel(2, 2);
    Keys("<<");
    // Two Backspaces from the end empty the field, and an empty field reads as -1.
    EXPECT_EQ(num.GetValue(), -1) << "Backspace may empty the field";

    // 32 is outside 1–31, so the text stays as it was, here empty after the Backspaces.
    num.SetValue(32);
    EXPECT_EQ(num.GetWindowText(), "");
    num.SetZeroPad(true);
    num.SetValue(5);
    EXPECT_EQ(num.GetWindowText(), "05");
    EXPECT_EQ(num.GetValue(), 5);
    EXPECT_EQ(num.GetPaddedText(0), "05");
    num.SetWindowText("");
    // An empty field pads to the width with spaces when given 1 and with underscores when given 0.
    EXPECT_EQ(num.GetPaddedText(1), "  ");
    EXPECT_EQ(num.GetPaddedText(0), "__");

    // A negative range stores 0 for both bounds, yet the width is taken from the text "-1", which
    // is two characters long.
    num.SetRange(-5, -1, false);
    EXPECT_EQ(num.m_nMin, 0);
    EXPECT_EQ(num.m_nMax, 0);
    EXPECT_EQ(num.m_nWidth, 2) << "the width of the maximum as given";
}

TEST_F(EditControlsTest, NumberSetTextAndPaste) {
    CNumEdit num;
    Bind(num);
    num.SetRange(0, 9999, false);
    // Installing the script captures message boxes, and Calls() lists each one raised after that
    // point.
    ui::test::MessageBoxScript script;
    script.Install();
    // Spaces and underscores are dropped before the value is read, for each second argument tried
    // here.
    num.SetText("1 2", 0);
    EXPECT_EQ(num.GetWindowText(), "12");
    num.SetText("3_4", 1);
    EXPECT_EQ(num.GetWindowText(), "34");
    num.SetText("5 _6", 2);
    EXPECT_EQ(num.GetWindowText(), "56");
    // 99999 exceeds 9999, so the text is kept and no box is raised.
    num.SetText("99999", 0);
    EXPECT_EQ(num.GetWindowText(), "56") << "out of range";
    EXPECT_TRUE(script.Calls().empty());
    // A letter raises exactly one box and leaves the text unchanged.
    num.SetText("1a", 0);
    EXPECT_EQ(num.GetWindowText(), "56");
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "1");
    EXPECT_EQ(script.Calls()[0].caption, "不正文字列あり");

    num.SetWindowText("");
    // A paste is refused whole when it contains a letter or exceeds the maximum, and it is
    // accepted only when it is all digits within range.
    Paste(num, "12a");
    EXPECT_EQ(num.GetWindowText(), "");
    Paste(num, "10000");
    EXPECT_EQ(num.GetWindowText(), "");
    Paste(num, "123");
    EXPECT_EQ(num.GetWindowText(), "123");
}

TEST_F(EditControlsTest, SimpleFiltersAdmitTheirCharactersAndPastes) {
    CDigitEdit digit;
    Bind(digit);
    // Resetting the flag first shows that typing alone sets it to 1.
    digit.m_bChanged = 0;
    // Digits and the dot are admitted, and the letter is dropped.
    Keys("1a.2");
    EXPECT_EQ(digit.GetWindowText(), "1.2");
    EXPECT_EQ(digit.m_bChanged, 1);
    // Each refused paste leaves the field empty, including "256", which exceeds 255.
    for (const char* refused : {"256", "0012", "1x"}) {
        digit.SetWindowText("");
        Paste(digit, refused);
        EXPECT_EQ(digit.GetWindowText(), "") << refused;
    }
    Paste(digit, "255");
    EXPECT_EQ(digit.GetWindowText(), "255");
    digit.SetWindowText("");
    QApplication::clipboard()->setText("7");
    digit.SetSel(0, 0);
    CtrlKey(digit, Qt::Key_V);
    EXPECT_EQ(digit.GetWindowText(), "7");
    // A selection of 0 to -1 selects everything, so any cut would have emptied the field.
    digit.SetSel(0, -1);
    CtrlKey(digit, Qt::Key_X);
    EXPECT_EQ(digit.GetWindowText(), "7") << "Ctrl+X is dropped";

    CDigitUsEdit us;
    Bind(us);
    us.SetWindowText("");
    Keys("1_2");
    EXPECT_EQ(us.GetWindowText(), "12");
    Paste(us, "3_");
    EXPECT_EQ(us.GetWindowText(), "12") << "digits only, also when pasted";
    // Mode 1 admits underscores both when typed and when pasted.
    us.m_nMode = 1;
    Keys("_");
    Paste(us, "3_");
    EXPECT_EQ(us.GetWindowText(), "12_3_");

    CIdFieldEdit id;
    Bind(id);
    id.SetWindowText("");
    // The first admitted character fixes the kind for the rest: an underscore admits only
    // underscores, and a digit admits only digits.
    Keys("_1_");
    EXPECT_EQ(id.GetWindowText(), "__") << "after an underscore only underscores";
    id.SetWindowText("");
    Keys("1_2");
    EXPECT_EQ(id.GetWindowText(), "12") << "after a digit only digits";
    Keys(".");
    EXPECT_EQ(id.GetWindowText(), "12.");

    CCharSetEdit hex;
    Bind(hex);
    hex.SetWindowText("");
    // The first argument sets the length limit, and the character set holds capitals only.
    hex.SetCharSet(8, "1234567890ABCDEF");
    hex.SetUpperCase(true);
    EXPECT_EQ(hex.GetLimitText(), 8);
    // "a" is shown as "A", while "g" and "z" are outside the set and dropped.
    Keys("agz1");
    EXPECT_EQ(hex.GetWindowText(), "A1") << "lower-case a is shown as its capital";
    Paste(hex, "ab12");
    EXPECT_EQ(hex.GetWindowText(), "A1AB12");
    // "xy" has no admitted character, so nothing is inserted.
    Paste(hex, "xy");
    EXPECT_EQ(hex.GetWindowText(), "A1AB12");
    // With upper-casing off, "b" is compared as it is, and a lower-case letter is not in the set.
    hex.SetUpperCase(false);
    Keys("b");
    EXPECT_EQ(hex.GetWindowText(), "A1AB12");
}

}  // namespace

namespace {

// Ctrl+A selects the whole text in every kind of field, whatever characters its filter admits; the selection
// then takes what is typed, as in any field.
TEST_F(EditControlsTest, CtrlASelectsTheWholeTextInEveryKind) {
    CDateEdit date;
    CTimeEdit time;
    CNumEdit number;
    CDigitEdit digit;
    CDigitUsEdit digitUs;
    CCharSetEdit charSet;
    CIdFieldEdit idField;
    // The caret is placed at 1 first so that a select-all can be told apart from the caret alone.
    // The end is measured with Cp932Length because selection positions count in its units, as the
    // full-width colon of the time field shows.
    const auto selectsAll = [&](ui::Edit& field, const char* kind) {
        SCOPED_TRACE(kind);
        const std::string text = field.GetWindowText();
        field.SetFocus();
        field.SetSel(1, 1);
        ui::test::SendCtrlKeyToWindow(*dlg_, 'A');
        int start = -1;
        int end = -1;
        field.GetSel(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, static_cast<int>(text::Cp932Length(text))) << text;
        EXPECT_EQ(field.GetWindowText(), text) << "nothing typed";
    };

    // Before any Bind, the control is a plain edit with no field attached; a reference
    // dynamic_cast throws if it is not a ui::Edit.
    auto& plain = dynamic_cast<ui::Edit&>(*dlg_->GetDlgItem(kEditId));
    plain.SetWindowText("本社ビル");
    selectsAll(plain, "plain");
    // The typed character replaces the whole selected text.
    Keys("x");
    EXPECT_EQ(plain.GetWindowText(), "x");

    Bind(date);
    date.InitMask();
    ASSERT_EQ(date.SetDate("1231"), 0);
    selectsAll(date, "date");
    Bind(time);
    time.InitMask();
    ASSERT_EQ(time.SetTime("2359"), 0);
    selectsAll(time, "time");
    Bind(number);
    number.SetRange(0, 99999, false);
    number.SetValue(1234);
    selectsAll(number, "number");
    // Typing into the selected number replaces "1234" with "5".
    Keys("5");
    EXPECT_EQ(number.GetWindowText(), "5");
    Bind(digit);
    digit.SetWindowText("255");
    selectsAll(digit, "0-255");
    Bind(digitUs);
    digitUs.SetWindowText("123456");
    selectsAll(digitUs, "digits");
    Bind(charSet);
    charSet.SetCharSet(8, "1234567890ABCDEF");
    charSet.SetWindowText("AB12");
    selectsAll(charSet, "character set");
    Bind(idField);
    idField.SetWindowText("0001");
    selectsAll(idField, "ID part");
}

}  // namespace
