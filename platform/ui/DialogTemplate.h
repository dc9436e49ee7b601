// Dialog templates as data, laid out like a resource script: each control by ID, kind, text, style and
// rectangle in dialog units. A dialog is made from its template when it is run or created.
#pragma once

#include "platform/ui/Geometry.h"

#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
    Label,    // static text
    Icon,     // a standard icon; the text names it: "error", "warning", "question", "information"
    Picture,  // a framed picture area
    Edit,
    Button,
    CheckBox,
    Radio,
    ComboBox,  // drop-down list (pick only) unless the style says DropDown
    ListBox,
    GroupBox,
    Tree,
    Tab,
    IpAddress,
    ProgressBar,
    Grid,  // CSpreadSheet
};

// Control styles, or-ed together.
namespace style {
inline constexpr unsigned Default = 1u << 0;       // button: the default push button (Enter presses it)
inline constexpr unsigned Hidden = 1u << 1;        // not shown
inline constexpr unsigned Disabled = 1u << 2;      // not enabled
inline constexpr unsigned ReadOnly = 1u << 3;      // edit: read only
inline constexpr unsigned Password = 1u << 4;      // edit: characters masked
inline constexpr unsigned Number = 1u << 5;        // edit: only digits can be typed
inline constexpr unsigned UpperCase = 1u << 6;     // edit: typed letters become capitals
inline constexpr unsigned Sunken = 1u << 7;        // label: sunken frame
inline constexpr unsigned CenterV = 1u << 8;       // label: vertically centred
inline constexpr unsigned Right = 1u << 9;         // label or edit: right aligned
inline constexpr unsigned Center = 1u << 10;       // label or edit: centred
inline constexpr unsigned Group = 1u << 11;        // radio: first button of a group
inline constexpr unsigned DropDown = 1u << 12;     // combo box: editable (otherwise pick only)
inline constexpr unsigned Sort = 1u << 13;         // combo or list box: items kept sorted
inline constexpr unsigned NoTabStop = 1u << 14;    // not reached with Tab
inline constexpr unsigned ImeOn = 1u << 15;        // edit: the input method is on in this field
inline constexpr unsigned TreeLines = 1u << 16;    // tree: lines, buttons and lines at the root
inline constexpr unsigned Transparent = 1u << 17;  // label: no background of its own
}  // namespace style

struct ControlTemplate {
    int id = 0;  // 0 or -1: a control that nothing addresses
    ControlKind kind = ControlKind::Label;
    std::string text;
    int x = 0;  // rectangle in dialog units
    int y = 0;
    int cx = 0;
    int cy = 0;
    unsigned style = 0;
};

// Dialog styles.
namespace dialog_style {
inline constexpr unsigned Popup = 0;          // a window of its own with a caption and a close box
inline constexpr unsigned Child = 1u << 0;    // captionless child placed inside a host window
inline constexpr unsigned Visible = 1u << 1;  // shown as soon as it is created (modeless)
inline constexpr unsigned NoCloseBox = 1u << 2;
}  // namespace dialog_style

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0;  // client size in dialog units
    int cy = 0;
    FontDesc font;
    unsigned style = dialog_style::Popup;
    std::vector<ControlTemplate> controls;
};

}  // namespace ui
