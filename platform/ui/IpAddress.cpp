/*
 * Drives an IpAddressWidget through its four field edits: the setters write each byte as decimal
 * text, the getters parse it back, and Wire turns every field's textChanged into a Change
 * notification. Each method looks the widget up again with dynamic_cast and does nothing, or
 * returns zero or null, when it is of another type.
 */
#include "platform/ui/IpAddress.h"

#include "platform/ui/IpAddressWidget.h"

#include <QSignalBlocker>
#include <algorithm>

namespace ui {

namespace {
IpAddressWidget* AddressOf(QWidget* widget) {
    return dynamic_cast<IpAddressWidget*>(widget);
}
}  // namespace

bool IpAddress::Accepts(const QWidget* widget) const {
    return dynamic_cast<const IpAddressWidget*>(widget) != nullptr;
}

void IpAddress::Wire(QWidget* widget) {
    IpAddressWidget* address = AddressOf(widget);
    for (EditWidget* field : address->fields) {
        // The lambda looks the control up through Current on every change; when that yields null
        // the change is dropped.
        QObject::connect(field, &QLineEdit::textChanged, address, [address](const QString&) {
            if (auto* current = Current<IpAddress>(address))
                current->Notify(ui::Notify::Change);
        });
    }
}

void IpAddress::SetAddress(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    IpAddressWidget* w = AddressOf(Widget());
    if (w == nullptr)
        return;
    const std::array<std::uint8_t, 4> bytes{b1, b2, b3, b4};
    for (std::size_t i = 0; i < 4; ++i)
        w->fields[i]->setText(QString::number(bytes[i]));
}

int IpAddress::GetAddress(std::array<std::uint8_t, 4>& bytes) const {
    bytes.fill(0);
    const IpAddressWidget* w = AddressOf(Widget());
    if (w == nullptr)
        return 0;
    // Counts the fields that hold text: for "10", "", "3", "" the bytes are 10, 0, 3, 0 and the
    // result is 2.
    int filled = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const QString t = w->fields[i]->text();
        if (t.isEmpty())
            continue;
        ++filled;
        // Clamped to 255 so a larger value cannot wrap in the uint8 cast; text toInt cannot read
        // gives 0.
        bytes[i] = static_cast<std::uint8_t>(std::min(255, t.toInt()));
    }
    return filled;
}

void IpAddress::ClearAddress() {
    if (IpAddressWidget* w = AddressOf(Widget())) {
        for (EditWidget* field : w->fields)
            field->clear();
    }
}

bool IpAddress::IsBlank() const {
    std::array<std::uint8_t, 4> bytes{};
    return GetAddress(bytes) == 0;
}

QWidget* IpAddress::FieldWidget(int field) const {
    const IpAddressWidget* w = AddressOf(Widget());
    if (w == nullptr || field < 0 || field > 3)
        return nullptr;
    return w->fields[static_cast<std::size_t>(field)];
}

void IpAddress::SetFieldFocus(int field) {
    if (IpAddressWidget* w = AddressOf(Widget()))
        w->FocusField(field);
}

}  // namespace ui
