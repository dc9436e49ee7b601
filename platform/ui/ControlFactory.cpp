/*
 * Builds, for one template control, the Qt widget inside the dialog's widget and the wrapper class
 * that drives it, then places, flags and binds them. MakeWidget chooses the widget class and the
 * wrapper by the control's kind and applies the kind's own style bits. Make converts the rectangle
 * from dialog units to pixels, applies NoTabStop, Disabled and Hidden, and binds the wrapper to
 * the owner window under its ID. The factory keeps the open radio group between calls, so controls
 * must be made in template order for radio grouping to hold.
 */
#include "platform/ui/ControlFactory.h"

#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/Edit.h"
#include "platform/ui/EditWidget.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/IpAddress.h"
#include "platform/ui/IpAddressWidget.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/SortedItems.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Tree.h"
#include "platform/ui/TreeWidget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

namespace ui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Right wins over Center, and anything else is left-aligned; the text is vertically centred only
// with CenterV, otherwise it sits at the top. For example, Center|CenterV gives
// AlignHCenter|AlignVCenter.
Qt::Alignment TextAlignment(unsigned st) {
    Qt::Alignment a = (st & style::Right) != 0    ? Qt::AlignRight
                      : (st & style::Center) != 0 ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    return a | ((st & style::CenterV) != 0 ? Qt::AlignVCenter : Qt::AlignTop);
}

// Any other name, the empty one included, gives the critical icon.
QStyle::StandardPixmap IconOf(const std::string& name) {
    if (name == "warning")
        return QStyle::SP_MessageBoxWarning;
    if (name == "question")
        return QStyle::SP_MessageBoxQuestion;
    if (name == "information")
        return QStyle::SP_MessageBoxInformation;
    return QStyle::SP_MessageBoxCritical;
}

}  // namespace

ControlFactory::ControlFactory(QWidget* parentWidget, Window* owner, const DialogUnits& units)
    : parentWidget_(parentWidget), owner_(owner), units_(units) {}

std::unique_ptr<Control> ControlFactory::Make(const ControlTemplate& control) {
    std::unique_ptr<Control> wrapper;
    QWidget* widget = MakeWidget(control, wrapper);
    const Rect r = units_.ToPixels(control.x, control.y, control.cx, control.cy);
    // A combo box's template height includes its dropped list; the closed box keeps its own height.
    const int height = control.kind == ControlKind::ComboBox ? widget->sizeHint().height() : r.Height();
    widget->setGeometry(r.left, r.top, r.Width(), height);
    // With click focus only, Tab skips the widget, but a mouse click still focuses it; Dialog's
    // FocusFirstControl and MoveFocus also require Tab focus.
    if ((control.style & style::NoTabStop) != 0)
        widget->setFocusPolicy(Qt::ClickFocus);
    if ((control.style & style::Disabled) != 0)
        widget->setEnabled(false);
    widget->setVisible((control.style & style::Hidden) == 0);
    // An ID of zero or below is bound as 0, which Bind does not register with the owner, so
    // GetDlgItem cannot find such a control.
    wrapper->Bind(widget, owner_, control.id > 0 ? control.id : 0);
    return wrapper;
}

QWidget* ControlFactory::MakeWidget(const ControlTemplate& control, std::unique_ptr<Control>& wrapper) {
    const unsigned st = control.style;
    // Any control that is not a radio button closes the open group, so a later radio button starts
    // a new QButtonGroup even without the Group style.
    if (control.kind != ControlKind::Radio)
        radioGroup_ = nullptr;
    switch (control.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(Q(control.text), parentWidget_);
            label->setAlignment(TextAlignment(st));
            // A vertically centred label stays on one line; any other label wraps.
            label->setWordWrap((st & style::CenterV) == 0);
            if ((st & style::Sunken) != 0)
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            wrapper = std::make_unique<Label>();
            return label;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parentWidget_);
            label->setPixmap(QApplication::style()->standardIcon(IconOf(control.text)).pixmap(32, 32));
            wrapper = std::make_unique<Label>();
            return label;
        }
        case ControlKind::Picture: {
            auto* label = new QLabel(parentWidget_);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            wrapper = std::make_unique<Label>();
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new EditWidget(parentWidget_);
            edit->setText(Q(control.text));
            edit->setReadOnly((st & style::ReadOnly) != 0);
            if ((st & style::Password) != 0)
                edit->setEchoMode(QLineEdit::Password);
            // The Number and UpperCase style bits are copied onto the edit widget's own flags.
            edit->digitsOnly = (st & style::Number) != 0;
            edit->upperCase = (st & style::UpperCase) != 0;
            edit->setAlignment(TextAlignment(st) & Qt::AlignHorizontal_Mask);
            // The input method is enabled only for an ImeOn edit that is not a password field.
            edit->setAttribute(Qt::WA_InputMethodEnabled,
                               (st & style::ImeOn) != 0 && (st & style::Password) == 0);
            wrapper = std::make_unique<Edit>();
            return edit;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(Q(control.text), parentWidget_);
            // Without auto-default, a focused push button does not become the default button;
            // Enter is handled by Dialog::PreTranslateMessage instead.
            button->setAutoDefault(false);
            button->setDefault((st & style::Default) != 0);
            wrapper = std::make_unique<Button>();
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(Q(control.text), parentWidget_);
            wrapper = std::make_unique<Button>();
            return box;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(Q(control.text), parentWidget_);
            // A new exclusive group starts when none is open or when the button carries Group. For
            // example, radios A (Group) and B, then a label, then radio C: A and B share a group,
            // and C starts another.
            if (radioGroup_ == nullptr || (st & style::Group) != 0) {
                radioGroup_ = new QButtonGroup(parentWidget_);
                radioGroup_->setExclusive(true);
            }
            radioGroup_->addButton(radio);
            wrapper = std::make_unique<Button>();
            return radio;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(parentWidget_);
            combo->setEditable((st & style::DropDown) != 0);
            // A Sort combo inserts typed entries alphabetically and is marked sorted, which
            // ComboBox::AddString uses to place items in order.
            if ((st & style::Sort) != 0) {
                combo->setInsertPolicy(QComboBox::InsertAlphabetically);
                MarkSorted(combo);
            }
            // Only an editable combo shows the template text; a drop-down list ignores it.
            if (combo->isEditable())
                combo->setEditText(Q(control.text));
            wrapper = std::make_unique<ComboBox>();
            return combo;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(parentWidget_);
            if ((st & style::Sort) != 0)
                MarkSorted(list);
            wrapper = std::make_unique<ListBox>();
            return list;
        }
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(Q(control.text), parentWidget_);
            group->setFocusPolicy(Qt::NoFocus);
            wrapper = std::make_unique<GroupBox>();
            return group;
        }
        case ControlKind::Tree: {
            auto* tree = new TreeWidget(parentWidget_);
            tree->setRootIsDecorated((st & style::TreeLines) != 0);
            // TreeLines drives both the root decoration and the widget's own lines flag.
            tree->lines = (st & style::TreeLines) != 0;
            wrapper = std::make_unique<Tree>();
            return tree;
        }
        case ControlKind::Tab: {
            auto* tabs = new QTabWidget(parentWidget_);
            wrapper = std::make_unique<TabControl>();
            return tabs;
        }
        case ControlKind::IpAddress: {
            auto* address = new IpAddressWidget(parentWidget_);
            wrapper = std::make_unique<IpAddress>();
            return address;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parentWidget_);
            // The bar always starts empty, on a fixed range of 0 to 100, with no percentage text.
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            wrapper = std::make_unique<ProgressBar>();
            return bar;
        }
        // A grid leaves the switch for MakeGrid, and so does any kind value that no case matches.
        case ControlKind::Grid:
            break;
    }
    return MakeGrid(control, wrapper);
}

// Every grid is a GridView widget driven by a CSpreadSheet wrapper; the template's fields are not
// read here.
QWidget* ControlFactory::MakeGrid(const ControlTemplate& /*control*/, std::unique_ptr<Control>& wrapper) {
    auto* grid = new GridView(parentWidget_);
    wrapper = std::make_unique<CSpreadSheet>();
    return grid;
}

}  // namespace ui
