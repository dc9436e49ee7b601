// The input fields every screen shares. Each restricts what the operator can type or paste into an edit of a
// dialog template and, for dates, times and numbers, keeps the field in a fixed form. A screen holds them as
// members, attaches them over its template's edits (`m_editDate.Attach(*this, IDC_...)`) and configures them
// in its opening step. The text of the field is the value; the classes keep no data beyond their settings.
//
// Positions count the CP932 bytes of the text from 0 (the full-width colon of a time takes two). Input a
// field does not admit is dropped silently. Enter and ESC are never typed into a field: they belong to the
// dialog.
#pragma once

#include "platform/ui/Edit.h"

#include <string>
#include <string_view>

// What the date and time fields share: a fixed mask text that every change sets whole, digits typed (or
// pasted, digit by digit) at fixed positions, Backspace and Delete that clear positions instead of removing
// them, and an incomplete value dropped when the field is left.
class CMaskEdit : public ui::Edit {
  public:
    bool OnChar(unsigned ch) override;
    bool OnKeyDown(ui::Key key, bool shift, bool ctrl) override;
    bool CheckPaste(std::string_view clipboard) override;
    void OnKillFocus() override;

  protected:
    explicit CMaskEdit(std::string_view mask) : mask_(mask) {}
    // The mask as a text, and its digit positions as bytes ('_' when the text is not of the mask's form).
    std::string_view Mask() const { return mask_; }
    std::string ReadDigits() const;
    void WriteDigits(const std::string& digits, int caret);
    // Sets a four-character value ("_" for empty positions) whose two fields lie within [1|0, max1], [..,
    // max2].
    int SetValue(std::string_view value, int min, int max1, int max2);
    std::string GetValue() const;

    virtual bool TakesDigitAt(int pos) const = 0;
    virtual void InsertDigit(int pos, char digit) = 0;
    virtual void DeleteSelection(bool forward) = 0;

  private:
    std::string_view mask_;
};

// Month and day in the mask "__/__" (always five bytes, "_" in empty digit positions).
class CDateEdit : public CMaskEdit {
  public:
    CDateEdit() : CMaskEdit("__/__") {}
    // Text "__/__", limit 5. Call when the dialog opens, before the first SetDate.
    void InitMask();
    // `value`: four characters from "0123456789_" (month, day). 0 set, -1 refused (text unchanged).
    int SetDate(std::string_view value);
    // The four characters of month and day ("_" for empty positions).
    std::string GetDate() const;

  protected:
    bool TakesDigitAt(int pos) const override { return pos >= 0 && pos <= 4; }
    void InsertDigit(int pos, char digit) override;
    void DeleteSelection(bool forward) override;

  private:
    static void DeleteCharAt(std::string& t, int pos);
};

// Hour and minute in the mask "__：__" (six bytes: the colon is the full-width "：").
class CTimeEdit : public CMaskEdit {
  public:
    CTimeEdit() : CMaskEdit("__：__") {}
    void InitMask();
    // `value`: four characters from "0123456789_" (hour, minute). 0 set, -1 refused (text unchanged).
    int SetTime(std::string_view value);
    std::string GetTime() const;

    bool OnKeyDown(ui::Key key, bool shift, bool ctrl) override;
    void OnSetFocus() override;

  protected:
    bool TakesDigitAt(int pos) const override { return pos == 0 || pos == 1 || pos == 4 || pos == 5; }
    void InsertDigit(int pos, char digit) override;
    void DeleteSelection(bool forward) override;

  private:
    static void DeleteCharAt(std::string& t, int pos);
    void Step(bool up);
};

// A whole number within [min, max], typed in overwrite mode, optionally zero-padded and stepped with Up/Down.
class CNumEdit : public ui::Edit {
  public:
    // A negative minimum or maximum becomes 0; the width (and text limit) is the number of characters of the
    // maximum as given.
    void SetRange(int min, int max, bool arrowKeys);
    // Sets the text when the value lies within the range, else nothing.
    void SetValue(int value);
    // Blank mode 0 removes blanks, 1 underscores, 2 both; the rest must be digits within the range (or
    // empty). Other characters: a box "不正文字列あり" with the leading digits, and the text stays.
    void SetText(std::string_view text, int blankMode);
    // The decimal value of the text; -1 when empty.
    int GetValue() const;
    std::string GetText() const;
    // Non-empty: the value zero-padded to the width; empty: width blanks (mode 1) or underscores (otherwise).
    std::string GetPaddedText(int blankMode) const;
    void SetZeroPad(bool zeroPad);

    bool OnChar(unsigned ch) override;
    bool OnKeyDown(ui::Key key, bool shift, bool ctrl) override;
    bool CheckPaste(std::string_view clipboard) override;

    int m_nWidth = 0;
    int m_nMax = 0;
    int m_nMin = 0;
    int m_bArrowKeys = 0;
    int m_bZeroPad = 0;

  private:
    bool InRange(long long value) const { return value >= m_nMin && value <= m_nMax; }
    void InsertDigit(char digit);
    void Step(bool up);
};

// A number from 0 to 255 (one part of an IP address). m_bChanged turns 1 on every change of the text.
class CDigitEdit : public ui::Edit {
  public:
    bool OnChar(unsigned ch) override;
    bool CheckPaste(std::string_view clipboard) override;

    int m_bChanged = 0;

  protected:
    void OnReflect(ui::Notify code) override;
};

// Digits only (mode 0) or digits and underscores (mode 1); the owner sets m_nMode after construction.
class CDigitUsEdit : public ui::Edit {
  public:
    bool OnChar(unsigned ch) override;
    bool CheckPaste(std::string_view clipboard) override;

    int m_nMode = 0;
};

// Any character of a given set; with the upper-case switch a letter is tested in its capital form.
class CCharSetEdit : public ui::Edit {
  public:
    // Text limit := `byteLimit`; the admitted characters := `charSet`.
    void SetCharSet(int byteLimit, std::string_view charSet);
    // Also gives the field the style that shows typed letters as capitals, which the switch presumes.
    void SetUpperCase(bool upper);

    bool OnChar(unsigned ch) override;
    bool CheckPaste(std::string_view clipboard) override;

    std::string m_strCharSet;
    int m_bUpperCase = 0;

  private:
    bool InSet(char32_t c) const;
};

// A part of an ID that holds either digits or underscores, never both (the first character decides).
class CIdFieldEdit : public ui::Edit {
  public:
    bool OnChar(unsigned ch) override;
};
