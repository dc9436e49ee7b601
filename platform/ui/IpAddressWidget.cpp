/*
 * Builds the four-field address editor and moves the focus between fields as the operator types:
 * each IpFieldWidget knows its index and asks its frame to focus a neighbour. FocusField ignores
 * indices outside 0 to 3, so stepping past either end stays put.
 */
#include "platform/ui/IpAddressWidget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace ui {

IpAddressWidget::IpAddressWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new IpFieldWidget(this, this, i);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->byteLimit = 3;
        field->digitsOnly = true;
        fields[static_cast<std::size_t>(i)] = field;
        layout->addWidget(field, 1);
    }
    // Focusing the frame puts the caret in the first field.
    setFocusProxy(fields[0]);
}

void IpAddressWidget::FocusField(int field) {
    if (field < 0 || field > 3)
        return;
    EditWidget* edit = fields[static_cast<std::size_t>(field)];
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

IpFieldWidget::IpFieldWidget(QWidget* parent, IpAddressWidget* address, int index)
    : EditWidget(parent), address_(address), index_(index) {}

void IpFieldWidget::DefaultChar(unsigned ch, QKeyEvent* event) {
    if (ch == '.' || ch == ' ') {
        // A dot or space is never inserted; it advances only when the field has text and nothing
        // is selected.
        if (!text().isEmpty() && !hasSelectedText())
            address_->FocusField(index_ + 1);
        return;
    }
    // Backspace (8) at the start of an unselected field moves to the previous field instead of
    // deleting.
    if (ch == 8 && cursorPosition() == 0 && !hasSelectedText()) {
        address_->FocusField(index_ - 1);
        return;
    }
    EditWidget::DefaultChar(ch, event);
    if (ch >= '0' && ch <= '9') {
        // Typing 3 after "25" gives 253; typing 9 after "26" gives 269, which becomes 255.
        if (text().toInt() > 255)
            setText(QStringLiteral("255"));
        if (text().size() == 3 && cursorPosition() == 3)
            address_->FocusField(index_ + 1);
    }
}

}  // namespace ui
