// A control a screen drives by its ID, as the class that drives it: a member `ui::Bound<ui::Edit>
// name_{*this, IDC_NAME};` registers with its dialog, which checks every such binding right after it made its
// controls (ID present, control of that class) and fails with the dialog's and the control's names instead of
// letting an event handler find out later.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Dialog.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace ui {

class BoundBase {
  public:
    BoundBase(Dialog& dialog, int id) : dialog_(dialog), id_(id) { dialog.RegisterBinding(this); }
    virtual ~BoundBase() { dialog_.UnregisterBinding(this); }
    BoundBase(const BoundBase&) = delete;
    BoundBase& operator=(const BoundBase&) = delete;

    int Id() const { return id_; }
    // Empty when the dialog has the control as the right class, else what is wrong.
    virtual std::string Problem() const = 0;

  protected:
    Control* Find() const { return dialog_.GetDlgItem(id_); }
    static std::string Describe(const std::type_info& type);
    [[noreturn]] void Fail() const;

  private:
    Dialog& dialog_;
    int id_;
};

template <class T>
class Bound : public BoundBase {
  public:
    Bound(Dialog& dialog, int id) : BoundBase(dialog, id) {}

    T* Get() const { return dynamic_cast<T*>(Find()); }
    T& operator*() const {
        T* control = Get();
        if (control == nullptr)
            Fail();
        return *control;
    }
    T* operator->() const { return &**this; }

    std::string Problem() const override {
        const Control* control = Find();
        if (control == nullptr)
            return "control " + std::to_string(Id()) + " is not in the template (" + Describe(typeid(T)) +
                   ")";
        if (dynamic_cast<const T*>(control) == nullptr) {
            return "control " + std::to_string(Id()) + " is a " + Describe(typeid(*control)) + ", not a " +
                   Describe(typeid(T));
        }
        return {};
    }
};

}  // namespace ui
